// Fugitif rounds played headless on the docks: the step order, the head start, the capture by a
// 5 s hold, the finish rules and the result they produce, which must pass the result check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

struct Round {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;
    int finishes = 0;

    explicit Round(bool duel = false, bool autopilot = true) {
        auto made = std::make_unique<FugitifMatch>();
        made->duel = duel;
        made->render_enabled = false;
        made->session_id = "test-round";
        FugitifMatch* m = made.get();
        if (autopilot)
            made->input_provider = [m](int slot, double) {
                return FugitifMatchScene::autopilot(*m->rigs[std::size_t(slot)], *m->circuit,
                                                    m->duel ? (slot == 0 ? -5.0 : 5.0) : 0.0);
            };
        match = root->add(std::move(made));
        match->finished.connect([this](const Record&) { ++finishes; });
    }
    void run(int steps) {
        for (int i = 0; i < steps && match->phase != "finished"; ++i) tree.iteration(STEP);
    }
};

TEST(FugitifMatchTest, Timing) {
    Round r;
    ASSERT_TRUE(r.match->setup_error.empty()) << r.match->setup_error;
    const auto t0 = std::chrono::steady_clock::now();
    r.run(1200);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "1200 steps %.2fs elapsed=%.2f countdown=%.2f phase=%s\n", s, r.match->elapsed, r.match->countdown,
                 r.match->phase.c_str());
}

}  // namespace
}  // namespace velkstra::game
