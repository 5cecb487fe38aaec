// The looks a drawn Coliseum round wears over the match's colliders: a dressed round plays
// exactly as a bare one, its cars' models turn their wheels, its effects follow the round.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/world_view/surface_effects.hpp"

namespace velkstra::game {
namespace {

enum class Dress { none, before_entering, after_the_start };

// A seeded bot round; the dress, if any, added before the match enters the tree or once its
// round has started (a view attached to a running round).
struct Round {
    SceneTree tree;
    ArenaMatch* match = nullptr;
    ArenaDress* dress = nullptr;

    explicit Round(Dress when, std::string surface = "earth") {
        auto made = std::make_unique<ArenaMatch>();
        ArenaSetup setup;
        setup.auto_player = true;
        setup.count = 6;
        setup.surface = std::move(surface);
        setup.match_seed = 5;
        made->set_up(std::move(setup));
        if (when == Dress::before_entering) dress = made->add(std::make_unique<ArenaDress>(*made));
        match = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
        if (when == Dress::after_the_start) dress = match->add(std::make_unique<ArenaDress>(*match));
        // Over the field, as the view's chase camera would be: the effects skip far cars.
        if (dress) dress->camera()->set_global_transform(Transform3D::looking_at({0, 25, 20}, {0, 0, 0}));
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
};

TEST(ArenaDress, ADressedRoundPlaysExactlyAsABareOne) {
    for (const char* surface : {"earth", "dune", "promontoire"}) {
        SCOPED_TRACE(surface);
        Round bare(Dress::none, surface), early(Dress::before_entering, surface), late(Dress::after_the_start, surface);
        for (Round* r : {&bare, &early, &late}) r->step(420);
        const std::string state = records::canonical_sha256(bare.match->to_record());
        EXPECT_EQ(records::canonical_sha256(early.match->to_record()), state);
        EXPECT_EQ(records::canonical_sha256(late.match->to_record()), state);
        EXPECT_EQ(ArenaDress::of(*bare.match), nullptr);
        EXPECT_EQ(bare.match->find_child("SurfaceEffects", true), nullptr) << "nothing drawn without a dress";
    }
}

TEST(ArenaDress, EveryCarWearsItsModelAndTheModelsWheelsRoll) {
    for (Dress when : {Dress::before_entering, Dress::after_the_start}) {
        SCOPED_TRACE(when == Dress::before_entering ? "dressed first" : "dressed late");
        Round round(when);
        ASSERT_EQ(ArenaDress::of(*round.match), round.dress);
        ASSERT_NE(round.dress->camera(), nullptr);
        ASSERT_NE(round.dress->effects(), nullptr);
        std::vector<Basis> rolls;
        for (std::size_t i = 0; i < round.match->cars().size(); ++i) {
            VehicleBody& body = *round.match->cars()[i];
            EXPECT_NE(body.find_child(std::string(cartoon_models::VISUAL_ROOT), false), nullptr) << i;
            const VehicleDrive& drive = *round.match->drives[i];
            ASSERT_FALSE(drive.wheels.empty());
            // The drive turns the model's wheels, not the bare pivots the match made.
            for (Node3D* wheel : drive.wheels) EXPECT_NE(wheel->parent(), &body) << i;
            rolls.push_back(drive_rules::roll_child(*drive.wheels[0])->basis());
        }
        round.step(360);  // the countdown, then three seconds of fighting
        int rolled = 0;
        for (std::size_t i = 0; i < rolls.size(); ++i)
            rolled += !drive_rules::roll_child(*round.match->drives[i]->wheels[0])->basis().is_equal_approx(rolls[i]);
        EXPECT_GT(rolled, 0);
        EXPECT_GT(round.dress->effects()->mark_count(), 0) << "the cars leave tracks";
    }
}

int effects_under(const ArenaMatch& match) {
    int n = 0;
    for (const auto& child : match.children()) n += dynamic_cast<const SurfaceEffects*>(child.get()) ? 1 : 0;
    return n;
}

bool any_spray(const Round& round) {
    for (VehicleBody* car : round.match->cars())
        if (CPUParticles3D* spray = round.dress->effects()->spray_of(car->instance_id()); spray && spray->is_emitting()) return true;
    return false;
}

TEST(ArenaDress, ANewRoundGetsFreshEffectsAndTheRoundsEndStopsTheSprays) {
    Round round(Dress::before_entering);
    const SurfaceEffects* first = round.dress->effects();
    round.step(480);
    ASSERT_TRUE(any_spray(round)) << "the cars throw up the arena's earth";
    // The round closed (here as a guest's is, by its host's result): the sprays stop.
    round.match->close_from_host(round.match->combat(), 1, 1, {});
    EXPECT_FALSE(any_spray(round));

    ASSERT_TRUE(round.match->start_match(6, round.match->selected_model()));
    round.step(1);
    ASSERT_NE(round.dress->effects(), nullptr);
    EXPECT_NE(round.dress->effects(), first);
    EXPECT_EQ(effects_under(*round.match), 1) << "the last round's effects are gone";
    for (std::size_t i = 0; i < round.match->cars().size(); ++i)
        EXPECT_NE(round.match->cars()[i]->find_child(std::string(cartoon_models::VISUAL_ROOT), false), nullptr) << i;
}

}  // namespace
}  // namespace velkstra::game
