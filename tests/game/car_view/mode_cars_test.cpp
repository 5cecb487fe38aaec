// The Coliseum's arena cars and the Fugitif pursuers wear their pilots' looks where the round is
// drawn, and nothing of it headless.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/core/scene_tree.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/car_view/pilot_dress.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_looks.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {
namespace {

// Visits the node itself, then its children in order. everything() relies on that fixed order to
// compare two snapshots of the same car.
void each_mesh(Node& n, const std::function<void(MeshInstance3D&)>& f) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(&n)) f(*m);
    for (const auto& c : n.children()) each_mesh(*c, f);
}

// The body paint's shader parameters of the first painted surface, empty when none is shaded.
std::map<std::string, ShaderValue> body_paint(Node3D& body) {
    std::map<std::string, ShaderValue> out;
    each_mesh(body, [&](MeshInstance3D& m) {
        // The walk cannot be stopped early, so once a paint has been found the remaining meshes
        // are passed over here.
        if (!out.empty() || !m.mesh) return;
        for (int s = 0; s < m.mesh->surface_count(); ++s)
            if (auto* paint = dynamic_cast<ShaderMaterial*>(m.get_active_material(s).get());
                paint && paint->name == cartoon_models::PAINT_MATERIAL) {
                out = paint->parameters();
                return;
            }
    });
    return out;
}

// Every surface's active material as drawn: the shader with its parameters, or the material itself.
using Worn = std::vector<std::pair<const Material*, std::map<std::string, ShaderValue>>>;
Worn everything(Node3D& body) {
    Worn out;
    each_mesh(body, [&](MeshInstance3D& m) {
        if (!m.mesh) return;
        for (int s = 0; s < m.mesh->surface_count(); ++s) {
            const MaterialRef active = m.get_active_material(s);
            // A shader material is recorded by its parameters with a null pointer, so a new
            // material with equal values compares equal. Any other material is recorded by address
            // and must be the very same object.
            if (auto* shader = dynamic_cast<ShaderMaterial*>(active.get())) out.emplace_back(nullptr, shader->parameters());
            else out.emplace_back(active.get(), std::map<std::string, ShaderValue>{});
        }
    });
    return out;
}

Record meta_of(Node3D& body, const char* key) {
    auto* visual = body.find_child_as<Node3D>(cartoon_models::VISUAL_ROOT, false);
    // A missing model and a missing key give the same default Record, so comparing with a real
    // value fails in both cases.
    return visual ? visual->get_meta(key, Record()) : Record();
}

struct Arena {
    SceneTree tree;
    ArenaMatch* scene = nullptr;
    // Setup and dressing are attached before the match enters the tree, and the match starts last,
    // when ArenaDress is already its child.
    Arena(bool draws, const Record& roster) {
        auto made = std::make_unique<ArenaMatch>();
        ArenaSetup setup;
        setup.match_seed = 11;
        setup.online_roster = roster;
        made->set_up(std::move(setup));
        // What the round's view does when it is drawn.
        if (draws) made->add(std::make_unique<ArenaDress>(*made));
        // The tree takes ownership of the match; scene is a plain pointer that stays valid only as
        // long as that tree holds it.
        scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
        // An empty roster still asks for 6, and a roster of eight would ask for 8. EXPECT is used
        // because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(scene->start_match(static_cast<int>(std::max<std::size_t>(6, roster.size())), 1));
    }
};

TEST(ModeCars, ArenaCarsWearTheirPilotsPaintLiveryAndMarking) {
    // Any catalogue livery would do here, so the first is taken and no id is written into the
    // test.
    const std::string wrap(livery_catalog::ITEMS.front().id);
    // member is the raw look as a peer would send it; the other fields are what the car must show
    // once it has been cleaned.
    struct Case {
        Record member;
        std::string paint;  // the colour the body paint carries
        int pattern;  // -1: a catalogue wrap
        bool wrap;
        std::string marking;
        int number;
    };
    // Numbers cover the edges: a missing one becomes 1, 150 becomes 1 rather than being cut to 99,
    // the text "12" is read as 12, and 99 is kept. An unknown paint turns orange, and a livery
    // that is no known name, or not text at all, gives pattern 0.
    const std::vector<Case> cases = {
        {{{"paint", "blue"}, {"livery", "stripes"}, {"marking", "number"}, {"number", 7}}, "blue", 1, false, "number", 7},
        {{{"paint", "red"}, {"livery", "checks"}, {"marking", "none"}}, "red", 2, false, "none", 1},
        {{{"paint", "green"}, {"sticker", "flame"}, {"marking", "sticker"}, {"number", 4}}, "green", 0, false, "sticker", 4},
        // A peer's unknown or malformed values are cleaned, never passed on.
        {{{"paint", "chrome"}, {"livery", "../x"}, {"marking", "number"}, {"number", 150}}, "orange", 0, false, "number", 1},
        {{{"paint", "yellow"}, {"livery", wrap}, {"marking", "number"}, {"number", "12"}}, "yellow", -1, true, "number", 12},
        {{{"paint", "purple"}, {"livery", 5}, {"marking", "number"}, {"number", 99}}, "purple", 0, false, "number", 99},
    };
    Record roster = Record::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Record member = cases[i].member;
        member["name"] = "Membre" + std::to_string(i);
        // The vehicles run from 0 to 4 and the sixth member is back at 0, so the looks are tried
        // on five models.
        member["vehicle"] = static_cast<int>(i % 5);
        roster.push_back(member);
    }
    Arena drawn(true, roster);
    // Cars are matched to cases by index below, so a different count has to stop the test here.
    ASSERT_EQ(drawn.scene->cars().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const Case& c = cases[i];
        VehicleBody& body = *drawn.scene->cars()[i];
        const auto paint = body_paint(body);
        ASSERT_FALSE(paint.empty()) << "the car's paint is shaded";
        EXPECT_EQ(std::get<Color>(paint.at("paint")), car_paint::color(Record(c.paint)));
        EXPECT_EQ(std::get<int>(paint.at("pattern")), c.pattern);
        // A wrap shows where its picture is generated (the build makes it; a bare tree may not).
        EXPECT_EQ(std::get<bool>(paint.at("has_wrap")), c.wrap && livery_catalog::texture(wrap) != nullptr);
        EXPECT_EQ(meta_of(body, "marking_mode"), Record(c.marking));
        EXPECT_EQ(meta_of(body, "marking_number"), Record(c.number));
    }

    // Dressed again in another pilot's looks and back, a car is exactly as dressed once.
    VehicleBody& first = *drawn.scene->cars()[0];
    // The snapshot holds copies of the shader parameters, so dressing the car again cannot change
    // it.
    const Worn once = everything(first);
    // Slot 4 differs in paint, wrap and number. Going there and back shows that nothing of it,
    // such as has_wrap, stays behind on the car.
    pilot_dress::apply(first, roster[4]);
    EXPECT_NE(everything(first), once);
    pilot_dress::apply(first, roster[0]);
    EXPECT_EQ(everything(first), once);
    // The label pads the number to two digits, so 7 reads "07".
    EXPECT_EQ(first.find_child_as<Label3D>("RaceNumber", false)->text, "07");

    // Headless, the same round builds no model and dresses nothing.
    Arena headless(false, roster);
    // The roster is the same as above, so the missing models come from leaving out ArenaDress and
    // not from the looks.
    for (VehicleBody* body : headless.scene->cars()) {
        EXPECT_EQ(body->find_child(std::string(cartoon_models::VISUAL_ROOT), false), nullptr);
        EXPECT_TRUE(body_paint(*body).empty());
    }
}

TEST(ModeCars, OfflineArenaBotsWearTheirDrawnLooks) {
    Arena drawn(true, Record::array());
    int shaded = 0;
    // Slot 0 is left out; only the cars after it are checked as bots.
    for (std::size_t i = 1; i < drawn.scene->cars().size(); ++i) {
        SCOPED_TRACE("bot " + std::to_string(i));
        const Record& look = drawn.scene->pilot_roster()[i];
        VehicleBody& body = *drawn.scene->cars()[i];
        EXPECT_EQ(meta_of(body, "marking_mode"), look["marking"]);
        EXPECT_EQ(meta_of(body, "marking_number"), look["number"]);
        // A bot's drawn look may leave its car without a shaded paint, so cars are counted here
        // and just one is required in all.
        shaded += !body_paint(body).empty();
    }
    EXPECT_GT(shaded, 0);
}

struct Chase {
    SceneTree tree;
    // The initialiser uses tree, so tree must stay declared above root. The tree owns the root
    // node, and the root will own the match.
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;
    Chase(bool draws, bool duel) {
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        if (draws) setup.course_looks = std::make_shared<DrawnWorld>();
        setup.duel = duel;
        // The ids are fixed, so two chases built with the same flags start from the same setup,
        // which the duel comparison below depends on.
        setup.session_id = "dress-round";
        setup.series_id = "series-a";
        made->configure(std::move(setup));
        match = root->add(std::move(made));
        // What the round's view does when it is drawn.
        if (draws) fugitif_looks::dress(*match);
    }
};

TEST(ModeCars, PursuersWearTheirLooksWhereDrawnAndShareThemInADuel) {
    Chase solo(true, false);
    // Without this check an empty pack would pass the loop below with nothing tested.
    ASSERT_FALSE(solo.match->pursuer_bodies().empty());
    for (std::size_t i = 0; i < solo.match->pursuer_bodies().size(); ++i) {
        SCOPED_TRACE("pursuer " + std::to_string(i));
        VehicleBody& body = *solo.match->pursuer_bodies()[i];
        // The look is stored on the body itself, apart from the model, so it can be read whether
        // or not the pursuer is drawn. The model's own metadata is then compared with it.
        const Record look = body.get_meta("pilot_visual", Record());
        ASSERT_TRUE(look.is_object());
        EXPECT_EQ(look["vehicle"], body.get_meta("model_id", Record()));
        EXPECT_EQ(meta_of(body, "marking_mode"), look["marking"]);
        EXPECT_EQ(meta_of(body, "marking_number"), look["number"]);
        const auto paint = body_paint(body);
        // A pursuer with no shaded paint has no colour to compare, so only the painted ones are
        // checked.
        if (!paint.empty()) { EXPECT_EQ(std::get<Color>(paint.at("paint")), car_paint::color(look["paint"])); }
        auto* name = body.find_child_as<Label3D>("PursuerLabel", false);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(Record(name->text), look["name"]);
    }

    // Both phones of a duel draw the same pack from the seed; headless, nobody is dressed.
    Chase one(false, true), other(false, true);
    ASSERT_EQ(one.match->pursuer_bodies().size(), other.match->pursuer_bodies().size());
    for (std::size_t i = 0; i < one.match->pursuer_bodies().size(); ++i) {
        VehicleBody& body = *one.match->pursuer_bodies()[i];
        // The looks are compared although neither match is drawn: choosing them belongs to the
        // match, while the model and the name label come only with dressing.
        EXPECT_EQ(body.get_meta("pilot_visual", Record()), other.match->pursuer_bodies()[i]->get_meta("pilot_visual", Record()));
        EXPECT_EQ(body.find_child(std::string(cartoon_models::VISUAL_ROOT), false), nullptr);
        EXPECT_EQ(body.find_child("PursuerLabel", false), nullptr);
    }
}

}  // namespace
}  // namespace velkstra::game
