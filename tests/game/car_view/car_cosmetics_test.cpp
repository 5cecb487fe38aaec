// Dressing a built car model: which surfaces take the paint shader and with what, the number
// rule, and that dressing again always starts from the factory materials.
#include "game/car_view/car_cosmetics.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/collision_object3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/car_view/cosmetic_materials.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra::game {
namespace {

// Visits a node before its children, at every depth. The callback must not add or remove children,
// because the loop is walking the live child list.
void each_mesh(Node& n, const std::function<void(MeshInstance3D&)>& f) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(&n)) f(*m);
    for (const auto& c : n.children()) each_mesh(*c, f);
}

// One mesh surface as it stood when collected. The active material is a snapshot, so surfaces have
// to be gathered again after each dressing; the mesh pointer is borrowed from the body.
struct Surface {
    MeshInstance3D* mesh;
    int index;
    MaterialRef factory;
    MaterialRef active;
};

// Installs the dressing before each test and empties the dresser slot afterwards, so that other
// tests which attach a model get it undressed. The bodies live until the fixture goes, which keeps
// the references from build() valid.
class DressedCar : public ::testing::Test {
protected:
    void SetUp() override { car_cosmetics::install(); }
    void TearDown() override { cartoon_models::set_dresser({}); }

    // The cartoon step has to be set before car_model runs, since that call passes the body
    // through it. The vector holds pointers, so building a second car does not move the first one.
    StaticBody3D& build(int model) {
        factory_.cartoon_step = cartoon_models::attach;
        bodies_.push_back(std::make_unique<StaticBody3D>("Car"));
        factory_.car_model(*bodies_.back(), Color::hex("#258BDB"), model, 1, 7);
        EXPECT_NE(bodies_.back()->find_child("CartoonVisuals", false), nullptr);
        return *bodies_.back();
    }

    // The remembered factory list decides how many surfaces are reported, and the active material
    // is read from the mesh at the time of the call.
    static std::vector<Surface> surfaces(Node3D& body) {
        std::vector<Surface> out;
        each_mesh(body, [&](MeshInstance3D& m) {
            const auto& factory = cosmetic_materials::originals(m);
            for (int s = 0; s < static_cast<int>(factory.size()); ++s)
                out.push_back({&m, s, factory[static_cast<std::size_t>(s)], m.get_active_material(s)});
        });
        return out;
    }

    // Matches on the factory name, not the active material, so a surface is still found once
    // dressing has replaced what it wears. Surfaces without a factory material are skipped.
    static std::vector<Surface> named(Node3D& body, const std::string& material) {
        std::vector<Surface> out;
        for (const Surface& s : surfaces(body))
            if (s.factory && s.factory->name == material) out.push_back(s);
        return out;
    }

    // Reads a shader parameter whose stored type must be exactly T: an int asked for as a float
    // fails the check. On a missing shader, name or type it records the failure and returns a
    // default value, so the test can go on without touching a null pointer.
    template <typename T>
    static T param(const MaterialRef& m, const std::string& name) {
        const auto* shader = dynamic_cast<const ShaderMaterial*>(m.get());
        EXPECT_NE(shader, nullptr);
        if (!shader) return T{};
        const auto v = shader->get_shader_parameter(name);
        EXPECT_TRUE(v && std::holds_alternative<T>(*v)) << name;
        return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : T{};
    }

    ModelFactory factory_;
    std::vector<std::unique_ptr<StaticBody3D>> bodies_;
};

TEST_F(DressedCar, EveryModelIsBuiltWearingItsNumberOnItsPaint) {
    for (int model = 0; model < cartoon_models::COUNT; ++model) {
        SCOPED_TRACE("vehicle " + std::to_string(model));
        StaticBody3D& body = build(model);
        EXPECT_FALSE(body.find_child_as<Label3D>("RaceNumber", false)->is_visible());
        const auto paint = named(body, "Carrosserie");
        ASSERT_FALSE(paint.empty());
        int with_number = 0;
        for (const Surface& s : paint) {
            ASSERT_EQ(s.active->name, "Carrosserie");
            EXPECT_EQ(param<Color>(s.active, "paint"), Color::hex("#258BDB"));
            EXPECT_EQ(param<int>(s.active, "pattern"), 0);
            // A bool adds 0 or 1. One painted surface with the decal is enough, as not every panel
            // has to carry the number.
            with_number += param<bool>(s.active, "has_sticker");
        }
        EXPECT_GT(with_number, 0) << "the number shows as a decal";
        each_mesh(body, [](MeshInstance3D& m) {
            if (m.name() == "Plaque_numero") {
                EXPECT_FALSE(m.is_visible());
            }
        });
    }
}

TEST_F(DressedCar, PatternsWrapsAndTheReturnToFactoryMaterials) {
    StaticBody3D& body = build(0);
    car_cosmetics::apply(body, "stripes", "none", false, "number");
    for (const Surface& s : named(body, "Carrosserie")) EXPECT_EQ(param<int>(s.active, "pattern"), 1);
    for (const Surface& s : named(body, "Livree")) {
        // Livery panels do not take the body's pattern number. They keep 0 and mark the stripes
        // through the overlay flag and the count of bands already drawn on the model.
        EXPECT_EQ(param<int>(s.active, "pattern"), 0);
        EXPECT_TRUE(param<bool>(s.active, "panel_overlay"));
        EXPECT_EQ(param<int>(s.active, "authored_band_count"), 2) << "PUCE has two bands";
    }

    // Applied straight over the stripes with no reset between, so anything left from the last
    // dressing would show in these values. A livery image sets the pattern to -1 and turns the
    // wrap on for the body paint.
    car_cosmetics::apply(body, "livery01_magma", "grip_gecko", false, "sticker");
    for (const Surface& s : named(body, "Carrosserie")) {
        EXPECT_EQ(param<int>(s.active, "pattern"), -1);
        EXPECT_TRUE(param<bool>(s.active, "has_wrap"));
        EXPECT_NEAR(param<float>(s.active, "wrap_scale"), 0.56, 1e-6);
    }
    for (const Surface& s : named(body, "Livree")) {
        EXPECT_FALSE(param<bool>(s.active, "has_wrap"));
        EXPECT_NEAR(param<float>(s.active, "wrap_roughness"), 0.58, 1e-6);
    }

    // With no pattern, sticker or number there is nothing to draw, so each surface must hold the
    // very same factory material object again, not an equal copy.
    car_cosmetics::apply(body, "plain", "none", false, "none");
    for (const Surface& s : surfaces(body)) EXPECT_EQ(s.active, s.factory) << s.mesh->name();

    // The same panels reported two bands under stripes. The count is 0 here, so it follows the
    // chosen pattern and not just the model.
    car_cosmetics::apply(body, "plain", "none", false, "number");
    for (const Surface& s : named(body, "Livree")) EXPECT_EQ(param<int>(s.active, "authored_band_count"), 0);
}

TEST_F(DressedCar, OnlyTheCustomisableHoodOfMantaShowsTheSticker) {
    StaticBody3D& body = build(12);
    car_cosmetics::apply(body, "plain", "flame", false, "sticker");
    int on_hood = 0;
    for (const Surface& s : surfaces(body)) {
        // Surfaces still wearing an ordinary material have no shader parameters, and param() would
        // report a failure for them.
        if (!dynamic_cast<ShaderMaterial*>(s.active.get())) continue;
        const bool shows = param<bool>(s.active, "has_sticker");
        if (s.mesh->name() == "Capot_personnalisable") on_hood += shows;
        else EXPECT_FALSE(shows) << s.mesh->name();
    }
    EXPECT_GT(on_hood, 0);
}

TEST_F(DressedCar, UnknownIdsAreCleanedAndABodyWithoutVisualsIsLeftAlone) {
    StaticBody3D& body = build(1);
    // Neither id is usable. The unknown pattern falls back to 0, the value a plain car has, and
    // the sticker leaves its flag off.
    car_cosmetics::apply(body, "../../secret", "hw26a_sticker_bat", false, "sticker");
    for (const Surface& s : named(body, "Carrosserie")) {
        EXPECT_EQ(param<int>(s.active, "pattern"), 0);
        EXPECT_FALSE(param<bool>(s.active, "has_sticker")) << "a sticker without catalogue art shows nothing";
    }

    // This body has no CartoonVisuals child. Dressing must return without hiding the label, which
    // a car with a drawn model has hidden in favour of the decal.
    StaticBody3D bare("Bare");
    auto* label = bare.emplace_child<Label3D>("RaceNumber");
    label->text = "05";
    car_cosmetics::apply(bare, "stripes", "flame", false, "number");
    EXPECT_TRUE(label->is_visible());
}

}  // namespace
}  // namespace velkstra::game
