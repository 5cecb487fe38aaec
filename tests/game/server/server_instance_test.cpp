// A match-server instance in a headless tree: what its tree holds, how its seats are driven
// through the link, what it sends, and how it ends.
#include "game/server/server_instance.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/ui/control.hpp"
#include "game/audio/server_audio.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/round/king_round.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr int STEPS_PER_SECOND = 60;

// Two people (seats 0 and 3) and four bots on the docks, each seat in a vehicle of its own.
Record king_job(int rounds = 1, int seats = 6) {
    Record players = Record::array();
    for (int slot = 0; slot < seats; ++slot) {
        const bool person = slot == 0 || slot == 3;
        players.push_back(Record{{"pid", "pid-" + std::to_string(slot)},
                                 {"bot", !person},
                                 {"name", (person ? "Joueur " : "Robot ") + std::to_string(slot)},
                                 {"vehicle", slot + 1},
                                 {"number", 20 + slot}});
    }
    return Record{{"id", "session-7"},         {"mode", "king"},        {"build", "b"}, {"rules", "r"},
                  {"match_id", "match-7"},      {"worker_token", "tok"},
                  {"options", Record{{"track", 0}, {"participants", seats}, {"rounds", rounds}, {"duration", 60}, {"seed", 7}}},
                  {"players", players}};
}

struct ServerRun {
    test_support::TempDir data;
    SceneTree tree;
    ServerInstance* server = nullptr;
    RelayStandInLink* link = nullptr;

    explicit ServerRun(const Record& record) {
        Result<WorkerJob> job = WorkerJob::from_record(record);
        EXPECT_TRUE(job.ok()) << job.reason();
        if (!job.ok()) return;
        auto made = std::make_unique<RelayStandInLink>();
        link = made.get();
        server = static_cast<ServerInstance*>(
            tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(job.value()), std::move(made), ServerAudio::attach)));
    }
    // `each` runs before every step (the players' inputs arriving).
    void step(int count, const std::function<void()>& each = {}) {
        for (int i = 0; i < count && !tree.quit_requested(); ++i) {
            if (each) each();
            tree.iteration(SceneTree::PHYSICS_DELTA);
        }
    }
};

// What a tree holds that only a screen or a speaker would need.
struct DrawnNodes {
    int controls = 0, geometry = 0, textured = 0, scenery = 0;
};

void count_drawn(const Node& node, DrawnNodes& out) {
    if (dynamic_cast<const Control*>(&node)) ++out.controls;
    if (const auto* g = dynamic_cast<const GeometryInstance3D*>(&node)) {
        ++out.geometry;
        if (g->material_override) ++out.textured;
    }
    if (dynamic_cast<const Camera3D*>(&node) || dynamic_cast<const Light3D*>(&node) || dynamic_cast<const WorldEnvironment*>(&node))
        ++out.scenery;
    for (const auto& child : node.children()) count_drawn(*child, out);
}

SlotInput pedals(bool gas, bool brake) {
    SlotInput input;
    input.drive.gas = gas;
    input.drive.brake = brake;
    return input;
}

TEST(ServerInstance, AKingJobPlaysItsSeatsWithNothingDrawn) {
    ServerRun run(king_job());
    ASSERT_NE(run.server, nullptr);
    KingRound* match = run.server->match();
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(run.link->opened);

    // Seat 0's player pushes the gas, seat 3's holds the brake (in reverse once stopped); the
    // bots drive themselves.
    const auto players = [&] {
        run.link->deliver("pid-0", pedals(true, false));
        run.link->deliver("pid-3", pedals(false, true));
        run.link->deliver("pid-1", pedals(false, true));  // a bot seat's pid drives nothing
    };
    run.step(int(5.0 * STEPS_PER_SECOND), players);  // the countdown
    ASSERT_EQ(match->match_info.phase, MatchPhase::Racing);
    const auto& cars = match->competitors();
    ASSERT_EQ(cars.size(), 6u);
    std::vector<Transform3D> start;
    for (const RigidBody3D* body : cars) start.push_back(body->global_transform());
    // How far a car went along the way it faced on the grid (forward is -z).
    auto ahead = [&](std::size_t slot) {
        return (cars[slot]->global_position() - start[slot].origin).dot(-start[slot].basis.z());
    };
    run.step(3 * STEPS_PER_SECOND, players);

    DrawnNodes drawn;
    count_drawn(*run.tree.root(), drawn);
    EXPECT_EQ(drawn.controls, 0);
    EXPECT_EQ(drawn.geometry, 0) << "no mesh, label or particle system: nothing carries a material or texture";
    EXPECT_EQ(drawn.textured, 0);
    EXPECT_EQ(drawn.scenery, 0) << "no camera, light or environment";
    EXPECT_EQ(match->effects, nullptr) << "no spray, marks or sparks to simulate";
    EXPECT_EQ(match->find_child("GameAudio", false), nullptr);

    // The cars are the seats': names and vehicles from the job.
    const std::vector<std::string> names = match->driver_names();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Joueur 0");
    EXPECT_EQ(names[3], "Joueur 3");
    EXPECT_EQ(names[5], "Robot 5");
    for (std::size_t slot = 0; slot < cars.size(); ++slot)
        EXPECT_EQ(vehicle_metas::integer(cars[slot]->meta(), vehicle_metas::MODEL_ID, -1), int(slot) + 1) << "slot " << slot;

    // The seats' cars go where their drivers send them.
    EXPECT_GT(ahead(0), 5.0f);
    EXPECT_LT(ahead(3), 0.0f) << "seat 3 backs away: its person's brake drives it, not its bot";
    EXPECT_GT(ahead(1), 5.0f) << "a bot seat ignores the brake sent under its pid";

    // Snapshots went out at 30 per second, each with the impact cues of the silent audio.
    EXPECT_GE(run.link->snapshots_sent, std::uint64_t(8 * 30 - 2));
    EXPECT_EQ(run.link->last_snapshot.value("type", ""), "snapshot");
    ASSERT_TRUE(run.link->last_snapshot.contains("audio_events"));
    EXPECT_TRUE(run.link->last_snapshot["audio_events"].is_array());
    EXPECT_EQ(run.link->last_snapshot["state"]["cars"].size(), 6u);
    EXPECT_NE(match->find_child_as<ServerAudio>("ServerAudio", false), nullptr) << "the silent audio listens to the match";

    // A person who goes quiet is driven by the seat's bot until they come back.
    const Vector3 backing = cars[3]->global_position();
    run.step(3 * STEPS_PER_SECOND, [&] { run.link->deliver("pid-0", pedals(true, false)); });
    EXPECT_GT((cars[3]->global_position() - backing).length(), 5.0f) << "seat 3's bot took over";

    EXPECT_TRUE(std::filesystem::is_empty(run.data.path())) << "no pilot, ledger or setting is read into being";
    EXPECT_TRUE(run.server->report().empty());
    run.server->stop();
    EXPECT_TRUE(run.tree.quit_requested());
    EXPECT_EQ(run.tree.exit_code(), 0);
    EXPECT_EQ(run.server->report()["reason"], "stopped");
    EXPECT_TRUE(run.link->closed);
}

TEST(ServerInstance, OneJobPlaysTheSameMatchOnEveryInstance) {
    // The job's seed, not the machine, decides the grid, the bots and the truck.
    ServerRun a(king_job(1, 3)), b(king_job(1, 3));
    ASSERT_NE(a.server, nullptr);
    ASSERT_NE(b.server, nullptr);
    a.step(6 * STEPS_PER_SECOND);
    b.step(6 * STEPS_PER_SECOND);
    Record left = a.server->match()->to_record(), right = b.server->match()->to_record();
    EXPECT_EQ(records::canonical_json(left), records::canonical_json(right));
}

TEST(ServerInstance, ACompleteMatchSendsItsResultAndReportsIt) {
    Record job = king_job(1, 2);
    ServerRun run(job);
    ASSERT_NE(run.server, nullptr);
    // One round of 60 s (or won sooner), after a 5 s countdown.
    run.step(120 * STEPS_PER_SECOND);
    ASSERT_TRUE(run.tree.quit_requested());
    EXPECT_EQ(run.tree.exit_code(), 0);
    const Record& report = run.server->report();
    EXPECT_EQ(report["ok"], true) << report.dump();
    EXPECT_EQ(report["job"], "session-7");
    EXPECT_EQ(report["result"]["type"], "result");
    EXPECT_EQ(report["result"]["names"], Record::array({"Joueur 0", "Robot 1"}));
    EXPECT_EQ(run.link->result, report["result"]);
    EXPECT_TRUE(run.server->match()->match_info.is_complete());
}

TEST(ServerInstance, JobsItCannotHostEndAtOnceWithTheirReason) {
    Record coliseum = king_job();
    coliseum["mode"] = "coliseum";
    ServerRun run(coliseum);
    ASSERT_NE(run.server, nullptr);
    EXPECT_TRUE(run.tree.quit_requested());
    EXPECT_EQ(run.tree.exit_code(), 2);
    EXPECT_EQ(run.server->report()["reason"], "mode_not_hosted");
    EXPECT_EQ(run.server->report()["mode"], "coliseum");
    EXPECT_EQ(run.server->match(), nullptr) << "nothing is built for a job that is not hosted";
}

}  // namespace
}  // namespace velkstra::game
#include "tests/game/round/shell_fixture.hpp"
TEST(DbgProbe, ClientIdleCar) {
    velkstra::test_support::ShellFixture r;
    ASSERT_TRUE(r.scene->start_game(velkstra::test_support::ShellFixture::profile(6), true, false));
    const velkstra::Vector3 s = r.scene->car->global_position();
    r.step(180);
    std::fprintf(stderr, "DBGC moved %f\n", (r.scene->car->global_position() - s).length());
}
