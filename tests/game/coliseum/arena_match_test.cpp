// Whole Coliseum rounds on the real scene, headless, with bots in every seat.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {
namespace {

struct Arena {
    SceneTree tree;
    ArenaMatch* scene = nullptr;
    std::vector<int> winners;

    explicit Arena(int cars, std::string surface = "earth", std::uint64_t seed = 7, int model = 1) {
        auto made = std::make_unique<ArenaMatch>();
        made->render_enabled = false;
        made->test_quiet = true;
        made->auto_player = true;
        made->count = cars;
        made->surface = std::move(surface);
        made->selected_model = model;
        made->match_seed = seed;
        scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
        scene->finished.connect([this](int w) { winners.push_back(w); });
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    // Steps until the round is finished or `seconds` of simulated time passed.
    bool run(double seconds) {
        const int limit = static_cast<int>(seconds * 60);
        for (int i = 0; i < limit && scene->phase != "finished"; ++i) step();
        return scene->phase == "finished";
    }
};

TEST(ArenaMatch, SixCarRoundPlaysToAWinner) {
    Arena arena(6);
    ASSERT_EQ(arena.scene->cars.size(), 6u);
    EXPECT_EQ(arena.scene->phase, "countdown");
    arena.step(200);
    EXPECT_EQ(arena.scene->phase, "racing");
    ASSERT_TRUE(arena.run(130));
    EXPECT_EQ(arena.winners.size(), 1u);
    const Combat& combat = arena.scene->combat;
    EXPECT_NE(combat.winner, Combat::RUNNING);
    EXPECT_FALSE(combat.finish_reason.empty());
    EXPECT_LE(arena.scene->elapsed_seconds, 120.0 + 1e-9);
    EXPECT_EQ(arena.scene->series.results.size(), 1u);
    double dealt = 0.0;
    for (double d : combat.dealt) dealt += d;
    EXPECT_GT(dealt, 0.0);  // the bots fought
}

}  // namespace
}  // namespace velkstra::game
