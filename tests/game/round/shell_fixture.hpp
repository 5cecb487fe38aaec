// A King main scene in a headless scene tree, stepped one fixed step at a time (the fake clock),
// with the per-user data directory in a fresh temporary directory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/scene/game_shell.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {

// Runs a script at the start of every fixed step, before the scene's own step.
class StepScript : public Node {
public:
    explicit StepScript(std::function<void()> script) : Node("StepScript"), script_(std::move(script)) {
        set_physics_process_priority(-100);
        set_physics_process(true);
    }

protected:
    void physics_process(double) override {
        if (script_) script_();
    }

private:
    std::function<void()> script_;
};

struct ShellFixture {
    TempDir data;
    SceneTree tree;
    game::GameShell* scene = nullptr;
    std::vector<std::string> lines;

    // `args` are the program's command line, read into the scene's run profile.
    explicit ShellFixture(std::vector<std::string> args = {}) {
        auto made = std::make_unique<game::GameShell>();
        const auto run = game::RunProfile::from_args(args, true);
        EXPECT_TRUE(run.ok()) << run.reason();
        if (run.ok()) made->run_profile = run.value();
        made->status_output = [this](const std::string& line) { lines.push_back(line); };
        scene = static_cast<game::GameShell*>(tree.set_current_scene_now(std::move(made)));
    }

    // Keeps `body` standing on the middle of the deck, moving with the trailer.
    void pin_on_deck(RigidBody3D* body) {
        tree.root()->add(std::make_unique<StepScript>([this, body] {
            if (!pinned || !body->is_inside_tree()) return;
            const Transform3D trailer = scene->round().trailer_transform();
            const Vector3 ahead = scene->round().trailer_velocity() * float(SceneTree::PHYSICS_DELTA);
            const Vector3 spot = trailer.xform(Vector3(0.0f, float(game::KingRound::DECK_TOP) + 0.5f, 0.0f)) + ahead;
            body->set_global_transform(Transform3D(trailer.basis, spot));
            body->set_linear_velocity(scene->round().trailer_velocity());
            body->set_angular_velocity(Vector3());
        }));
    }
    bool pinned = true;

    void step(int count = 1) {
        for (int i = 0; i < count && !tree.quit_requested(); ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    // Steps until `done` holds or `limit` steps passed; true when it held.
    template <typename F>
    bool step_until(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    static Record profile(int participants = 6, int track = 0) {
        return Record{{"name", "Testeur"}, {"vehicle", 1}, {"track", track}, {"participants", participants}};
    }
};

}  // namespace velkstra::test_support
