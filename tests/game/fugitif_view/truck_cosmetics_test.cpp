// Dressing the Fugitif truck models: which surfaces take which material for each marking, the
// number never on the cab roof, id cleaning, and that dressing again starts from the model's own
// materials.
#include "game/fugitif_view/truck_cosmetics.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/car_view/cosmetic_materials.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::game {
namespace {

// Pairs the material a surface has in the model with the one it shows now. The mesh pointer owns
// nothing and is valid only while the truck lives.
struct Surface {
    MeshInstance3D* mesh;
    bool on_trailer;
    MaterialRef own;
    MaterialRef active;
};

// Visits a node before its children and the children in order. Two trucks built alike are
// therefore listed in the same order, which the comparison of two dressings relies on.
void each_mesh(Node& n, const std::function<void(MeshInstance3D&)>& f) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(&n)) f(*m);
    for (const auto& c : n.children()) each_mesh(*c, f);
}

// Reads one shader parameter, and the type must match exactly: a float is not found as a double.
// On a wrong material or a missing name it records a failure and returns a default value, so the
// caller carries on. ASSERT macros cannot be used here, because they need a function that returns
// void.
template <class T>
T param(const MaterialRef& m, const std::string& name) {
    const auto* shader = dynamic_cast<const ShaderMaterial*>(m.get());
    if (!shader) {
        ADD_FAILURE() << "not a shader material: " << name;
        return T{};
    }
    const auto v = shader->get_shader_parameter(name);
    if (!v || !std::holds_alternative<T>(*v)) {
        ADD_FAILURE() << "missing parameter " << name;
        return T{};
    }
    return std::get<T>(*v);
}

// Gives an empty string for a null material or one that is not a shader, so callers can compare or
// test it without checking the type first.
std::string shader_of(const MaterialRef& m) {
    const auto* shader = dynamic_cast<const ShaderMaterial*>(m.get());
    return shader ? shader->shader : std::string();
}

// Each test gets its own tractor and trailer with the models attached. The attachment is done in
// SetUp rather than a constructor because ASSERT can stop a test only from there.
class DressedTruck : public ::testing::Test {
protected:
    void SetUp() override {
        const cartoon_models::RigParts rig = cartoon_models::attach_rig(tractor, trailer, {});
        ASSERT_TRUE(rig.ok) << rig.reason;
    }

    // Takes a snapshot of both bodies, so it must be called after the dressing under test. The
    // model's materials come from the originals kept for the mesh, since the active ones may have
    // been replaced.
    std::vector<Surface> surfaces() {
        std::vector<Surface> out;
        for (Node3D* body : {&tractor, &trailer})
            each_mesh(*body, [&](MeshInstance3D& m) {
                const auto& own = cosmetic_materials::originals(m);
                for (int s = 0; s < static_cast<int>(own.size()); ++s)
                    out.push_back({&m, body == &trailer, own[std::size_t(s)], m.get_active_material(s)});
            });
        return out;
    }
    // Filters by the name of the model's own material. That name still identifies the surface once
    // another material covers it.
    std::vector<Surface> named(const std::string& material, bool on_trailer) {
        std::vector<Surface> out;
        for (const Surface& s : surfaces())
            if (s.own && s.own->name == material && s.on_trailer == on_trailer) out.push_back(s);
        return out;
    }
    // The material name alone could match other parts of the trailer, so the mesh must carry the
    // same name too. When none matches, the result holds null pointers and a failure is recorded.
    Surface headboard() {
        for (const Surface& s : named("Acier_sombre", true))
            if (s.mesh->name() == "Acier_sombre") return s;
        ADD_FAILURE() << "no headboard";
        return {};
    }

    Node3D tractor{"Tractor"};
    Node3D trailer{"Trailer"};
};

TEST_F(DressedTruck, EachMarkingDressesRoofHeadboardAndDecals) {
    struct Case {
        const char* label;
        Record card;
        bool roof_decal;
        bool headboard_painted;
        bool headboard_decal;
        bool overlay;
    };
    // The rows fix how the marking is chosen. A stated marking wins, so "none" hides the flame
    // sticker. Without one, a sticker in the card is used, and failing that the number. A sticker
    // with no picture still paints the headboard but puts no decal on it.
    const Case cases[] = {
        {"number", {{"marking", "number"}, {"number", 7}}, false, true, true, true},
        {"sticker with its picture", {{"marking", "sticker"}, {"sticker", "lightning"}}, true, true, true, true},
        {"an unknown sticker: no picture", {{"marking", "sticker"}, {"sticker", "no_such_sticker"}}, false, true, false, false},
        {"none", {{"marking", "none"}, {"sticker", "flame"}}, false, false, false, false},
        {"no marking, a sticker: the sticker", {{"sticker", "flame"}}, true, true, true, true},
        {"no marking, no sticker: the number", Record::object(), false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The card is copied so that the paint can be added without changing the table.
        Record card = c.card;
        card["paint"] = "blue";
        truck_cosmetics::apply(&tractor, &trailer, card);

        for (const char* material : {"Cabine_graphite", "Accent_orange"})
            for (const bool on_trailer : {false, true})
                for (const Surface& s : named(material, on_trailer)) {
                    // This check stops the test, because the parameters read next exist only on
                    // the paint shader.
                    ASSERT_EQ(shader_of(s.active), truck_cosmetics::PAINT_SHADER) << s.mesh->name();
                    EXPECT_EQ(param<Color>(s.active, "paint"), car_paint::color(Record("blue")));
                    // Only the cab roof can carry a decal on the tractor; the trailer's paint none.
                    EXPECT_EQ(param<bool>(s.active, "has_sticker"), !on_trailer && c.roof_decal) << s.mesh->name();
                }

        // The headboard is looked up again after each dressing, as the snapshot from the previous
        // row would hold old materials.
        const Surface board = headboard();
        if (c.headboard_painted) {
            ASSERT_EQ(shader_of(board.active), truck_cosmetics::PAINT_SHADER);
            const auto* own = dynamic_cast<const StandardMaterial3D*>(board.own.get());
            EXPECT_EQ(param<Color>(board.active, "paint"), own->albedo_color) << "the headboard keeps its own colour";
            EXPECT_EQ(param<int>(board.active, "pattern"), 0);
            EXPECT_EQ(param<bool>(board.active, "has_sticker"), c.headboard_decal);
        } else {
            // This compares pointers: an undressed headboard must show the model's very material,
            // not a copy that looks the same.
            EXPECT_EQ(board.active, board.own);
        }

        for (const char* material : {"Marquage_securite", "Signature_Velkstra"}) {
            // Only some surfaces of these two materials take the overlay. The count therefore asks
            // for at least one when a decal is due and for none otherwise, while the remaining
            // surfaces must keep their own material.
            int overlays = 0;
            for (const Surface& s : named(material, true)) {
                const bool is_overlay = shader_of(s.active) == truck_cosmetics::OVERLAY_SHADER;
                overlays += is_overlay;
                if (!is_overlay) { EXPECT_EQ(s.active, s.own) << s.mesh->name() << " keeps its own material"; }
            }
            EXPECT_EQ(overlays > 0, c.overlay) << material;
        }
    }
}

TEST_F(DressedTruck, TheNumberIsNeverOnTheCabRoofWhateverThePaintOrLivery) {
    // The first entry of the catalogue serves as the wrap, so the catalogue must not be empty.
    const LiveryDesign& wrap = livery_catalog::ITEMS.front();
    for (const char* paint : {"orange", "black", "white"})
        for (const std::string& livery : {std::string("plain"), std::string("checks"), std::string(wrap.id)}) {
            truck_cosmetics::apply(&tractor, &trailer, Record{{"paint", paint}, {"livery", livery}, {"marking", "number"}});
            for (const Surface& s : surfaces())
                if (!s.on_trailer && !shader_of(s.active).empty()) {
                    EXPECT_FALSE(param<bool>(s.active, "has_sticker")) << paint << " " << livery << " " << s.mesh->name();
                }
        }
}

TEST_F(DressedTruck, LiveriesPaintTheirPatternAndAWrapReachesEveryPaintMaterial) {
    struct Case {
        std::string livery;
        int pattern;
    };
    const LiveryDesign& wrap = livery_catalog::ITEMS.front();
    // A pattern of -1 marks a wrap, which is drawn from a picture instead of a built-in pattern.
    // An unknown id and one shaped like a path both fall back to pattern 0, the plain one.
    const Case cases[] = {{"plain", 0}, {"stripes", 1}, {"checks", 2}, {"no_such_livery", 0}, {"../../etc", 0}, {std::string(wrap.id), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.livery);
        truck_cosmetics::apply(&tractor, &trailer, Record{{"livery", c.livery}});
        const auto paints = named("Cabine_graphite", false);
        // Without this check, the loop below would pass by testing nothing.
        ASSERT_FALSE(paints.empty());
        for (const Surface& s : paints) {
            EXPECT_EQ(param<int>(s.active, "pattern"), c.pattern);
            EXPECT_EQ(param<bool>(s.active, "has_wrap"), c.pattern == -1);
        }
        const Surface board = headboard();
        EXPECT_FALSE(param<bool>(board.active, "has_wrap")) << "the headboard never takes the wrap";
        if (c.pattern == -1) {
            // The headboard carries the wrap's scale at 0.7 of its value even though it does not
            // show the wrap. The parameter is a float, hence the small tolerance.
            EXPECT_NEAR(param<float>(board.active, "wrap_scale"), 0.7 * wrap.scale, 1e-6);
            EXPECT_NEAR(param<float>(paints.front().active, "wrap_metallic"), wrap.metallic, 1e-6);
        }
    }
}

TEST_F(DressedTruck, DressingAgainWithTheDefaultsEqualsDressingOnceWithThem) {
    // A second truck, dressed once with an empty card, is the reference for the one that is
    // dressed twice.
    Node3D fresh_tractor("Tractor"), fresh_trailer("Trailer");
    ASSERT_TRUE(cartoon_models::attach_rig(fresh_tractor, fresh_trailer, {}).ok);
    truck_cosmetics::apply(&fresh_tractor, &fresh_trailer, Record::object());

    const LiveryDesign& wrap = livery_catalog::ITEMS.front();
    // The first dressing changes paint, livery, sticker and marking together, so anything the
    // second one fails to reset shows up as a difference from the reference.
    truck_cosmetics::apply(&tractor, &trailer,
                           Record{{"paint", "green"}, {"livery", std::string(wrap.id)}, {"sticker", "flame"}, {"marking", "sticker"}});
    truck_cosmetics::apply(&tractor, &trailer, Record::object());

    std::vector<MaterialRef> fresh;
    for (Node3D* body : {&fresh_tractor, &fresh_trailer})
        each_mesh(*body, [&](MeshInstance3D& m) {
            for (int s = 0; s < m.mesh->surface_count(); ++s) fresh.push_back(m.get_active_material(s));
        });
    const std::vector<Surface> again = surfaces();
    // The two lists are compared by index, so they must have the same length before the loop
    // starts.
    ASSERT_EQ(again.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const auto* a = dynamic_cast<const ShaderMaterial*>(again[i].active.get());
        const auto* b = dynamic_cast<const ShaderMaterial*>(fresh[i].get());
        // Both surfaces must be of the same kind: shader on both trucks or on neither.
        ASSERT_EQ(a == nullptr, b == nullptr) << again[i].mesh->name();
        if (!a) {
            // A surface without a shader is compared with its own truck's model material, so it
            // has to be handed back and not replaced by an equal one.
            EXPECT_EQ(again[i].active, again[i].own) << again[i].mesh->name() << " back to its model material";
            continue;
        }
        // Each dressing may build new material objects, so shaded surfaces are compared by shader
        // and parameters rather than by pointer.
        EXPECT_EQ(a->shader, b->shader);
        EXPECT_TRUE(a->parameters() == b->parameters()) << again[i].mesh->name();
    }
}

TEST_F(DressedTruck, ABodyWithoutItsVisualIsSkippedAndTheOtherStillDressed) {
    Node3D bare("Bare");
    // The container is there but empty, so the dressing finds the name it may look for and no mesh
    // below it.
    bare.emplace_child<Node3D>("CartoonVisuals");
    truck_cosmetics::apply(&bare, &trailer, Record{{"paint", "blue"}});
    EXPECT_EQ(shader_of(headboard().active), truck_cosmetics::PAINT_SHADER);
    // The attached tractor was not given to this call, so its surfaces must still show the model's
    // materials.
    for (const Surface& s : named("Cabine_graphite", false)) EXPECT_EQ(s.active, s.own) << "the tractor was not passed";

    // The other way round: a null trailer must not keep the tractor from being dressed.
    truck_cosmetics::apply(&tractor, nullptr, Record{{"paint", "blue"}});
    for (const Surface& s : named("Cabine_graphite", false)) EXPECT_EQ(shader_of(s.active), truck_cosmetics::PAINT_SHADER);
}

}  // namespace
}  // namespace velkstra::game
