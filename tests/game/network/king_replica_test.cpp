// A room guest's mirror of a King round: it draws the moment of its render clock between the two
// snapshots around it (not the older one alone), takes the second pose across a jump or a
// recovery, and says so when the host falls silent.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/network/king_replica.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/scene/game_shell.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr std::uint64_t SEED = 20261231;

struct Match {
    test_support::TempDir data;
    SceneTree tree;
    GameShell* scene = nullptr;

    Match() {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = RunProfile::Display::Headless;
        made->match_seed = SEED;
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        EXPECT_TRUE(scene->start_game(Record{{"name", "Invité"}, {"vehicle", 1}, {"track", 0}, {"participants", 3}}, true, false));
    }
    Vector3 car(std::size_t slot) const { return scene->competitors()[slot]->global_position(); }
};

// The host's car 0 drives +x at 6 m/s (0.1 m a tick) and is put 20 m further at JUMP; car 1 is
// recovered 3 m aside at RECOVERY (its count rises: no sweep either, though the step is short).
constexpr std::int64_t JUMP = 40, RECOVERY = 70, LAST = 100;

Record state_at(const Record& base, std::int64_t tick) {
    Record state = base;
    Record& pose0 = state["cars"][0]["pose"];
    pose0[9] = pose0[9].get<double>() + 0.1 * double(tick) + (tick >= JUMP ? 20.0 : 0.0);
    Record& pose1 = state["cars"][1]["pose"];
    pose1[11] = pose1[11].get<double>() + (tick >= RECOVERY ? 3.0 : 0.0);
    return state;
}

Record message(const Record& base, std::int64_t tick, bool full) {
    Record state = state_at(base, tick);
    if (!full) state.erase("match");
    return Record{{"type", "snapshot"}, {"epoch", 1}, {"tick", tick}, {"state", state},
                  {"corrections", Record::array({0, tick >= RECOVERY ? 1 : 0, 0})}};
}

TEST(KingReplica, DrawsBetweenSnapshotsAndNeverSweepsAJumpOrARecovery) {
    Match host, guest;
    const Record base = host.scene->to_record();
    const float x0 = float(base["cars"][0]["pose"][9].get<double>());
    const float z1 = float(base["cars"][1]["pose"][11].get<double>());

    KingReplica replica;
    RandomGenerator jitter(7);
    std::int64_t next = 0;
    double next_at = 0.05;
    int fractional = 0, drawn = 0;
    const double frame = 1.0 / 60.0;
    for (int f = 0; f < 125; ++f) {  // ends before the host's silence counts
        const double now = f * frame;
        // 30 Hz from the host, each 0 to 25 ms late.
        while (next <= LAST && next_at <= now) {
            ASSERT_TRUE(replica.receive(message(base, next, next == 0), next_at)) << next;
            next += 2;
            next_at = std::max(next_at, next / 60.0 + 0.05 + jitter.randf_range(0.0, 0.025));
        }
        if (!replica.render(*guest.scene, frame, now, false)) continue;
        ++drawn;
        const double moment = replica.applied_cursor;
        if (moment != std::floor(moment)) ++fractional;
        // Car 0: on its line before the jump's pair; past it, the jumped line only.
        const bool jumped = moment > JUMP - 2;
        const float expect_x = x0 + float(0.1 * moment) + (jumped ? 20.0f : 0.0f);
        const float x = guest.car(0).x;
        if (jumped && moment < JUMP) {
            EXPECT_NEAR(x, x0 + float(0.1 * JUMP) + 20.0f, 2e-3) << "across a jump the second pose, at " << moment;
        } else {
            EXPECT_NEAR(x, expect_x, 2e-3) << "between its two snapshots, at " << moment;
        }
        // Car 1: either side of its recovery, never between.
        const float z = guest.car(1).z;
        EXPECT_NEAR(z, z1 + (moment > RECOVERY - 2 ? 3.0f : 0.0f), 2e-3) << "a recovery is not swept, at " << moment;
    }
    EXPECT_GT(drawn, 60);
    EXPECT_GT(fractional, drawn / 2) << "the clock's moments fall between snapshots, and are drawn there";
    EXPECT_FALSE(guest.scene->has_meta(KingSnapshot::NETWORK_NOTICE_META));
}

TEST(KingReplica, ASilentHostStopsTheDrawingAndSaysSo) {
    Match host, guest;
    const Record base = host.scene->to_record();
    KingReplica replica;
    ASSERT_TRUE(replica.receive(message(base, 0, true), 0.0));
    ASSERT_TRUE(replica.receive(message(base, 2, false), 0.03));
    EXPECT_TRUE(replica.render(*guest.scene, 0.1, 0.1, false));
    EXPECT_FALSE(guest.scene->has_meta(KingSnapshot::NETWORK_NOTICE_META));

    // A paused host sends nothing on purpose: no stall line however long the pause.
    replica.render(*guest.scene, 0.5, 0.6, true);
    replica.render(*guest.scene, 0.5, 2.0, true);
    EXPECT_FALSE(guest.scene->has_meta(KingSnapshot::NETWORK_NOTICE_META));

    // Racing again and nothing for more than half a second: nothing drawn, the stall line shown.
    const int before = replica.rendered_count;
    EXPECT_FALSE(replica.render(*guest.scene, 0.3, 2.3, false));
    EXPECT_FALSE(guest.scene->has_meta(KingSnapshot::NETWORK_NOTICE_META)) << "0.3 s is not a stall";
    EXPECT_FALSE(replica.render(*guest.scene, 0.3, 2.6, false));
    EXPECT_EQ(guest.scene->get_meta(KingSnapshot::NETWORK_NOTICE_META, Record("")), "Connexion interrompue · attente de l’hôte…");
    EXPECT_EQ(replica.rendered_count, before);

    // The next snapshot ends it.
    ASSERT_TRUE(replica.receive(message(base, 4, false), 2.65));
    replica.render(*guest.scene, 0.02, 2.67, false);
    EXPECT_FALSE(guest.scene->has_meta(KingSnapshot::NETWORK_NOTICE_META));
}

TEST(KingReplica, TheHostSendsEachSeatsRecoveryCount) {
    Match host;
    const Record sent = KingReplica::snapshot(*host.scene, 1, 0, false);
    ASSERT_TRUE(sent["corrections"].is_array());
    EXPECT_EQ(sent["corrections"].size(), host.scene->competitors().size());
    for (const Record& count : sent["corrections"]) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace velkstra::game
