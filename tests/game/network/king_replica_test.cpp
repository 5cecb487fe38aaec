// A room guest's mirror of a King round: it draws the moment of its render clock between the two
// snapshots around it (not the older one alone), takes the second pose across a jump or a
// recovery, and says so when the host falls silent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <memory>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/network/king_replica.hpp"
#include "game/online/wire_codec.hpp"
#include "game/round/king_snapshot.hpp"
#include "engine/ui/label.hpp"
#include "game/audio/game_audio.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/room/traffic_metrics.hpp"
#include "game/round/hold_state.hpp"
#include "game/scene/game_shell.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr std::uint64_t SEED = 20261231;

// A guest's replica as both guests keep it: it reads the room's form and the packed one.
KingGuestReplica guest_replica() {
    KingGuestReplica replica;
    replica.form = &KingReplica::packed_form();
    return replica;
}

struct Match {
    test_support::TempDir data;
    SceneTree tree;
    GameShell* scene = nullptr;

    explicit Match(int participants = 3, bool presented = false, bool counted = false) {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = presented ? RunProfile::Display::Window : RunProfile::Display::Headless;
        made->round().set_match_seed(SEED);
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        EXPECT_TRUE(scene->round().start_game(Record{{"name", "Invité"}, {"vehicle", 1}, {"track", 0}, {"participants", participants}}, !counted, false));
    }
    Vector3 car(std::size_t slot) const { return scene->round().competitors()[slot]->global_position(); }
    KingGuestReplica replica = guest_replica();
};

bool replica_receive(Match& m, const Record& message, double stamp) { return m.replica.receive(message, stamp); }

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
    const Record base = host.scene->round().to_record();
    const float x0 = float(base["cars"][0]["pose"][9].get<double>());
    const float z1 = float(base["cars"][1]["pose"][11].get<double>());

    KingGuestReplica replica = guest_replica();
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
        if (!replica.render(guest.scene->round(), frame, now, false)) continue;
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
    EXPECT_FALSE(guest.scene->round().has_meta(KingSnapshot::NETWORK_NOTICE_META));
}

TEST(KingReplica, ASilentHostStopsTheDrawingAndSaysSo) {
    Match host, guest;
    const Record base = host.scene->round().to_record();
    KingGuestReplica replica = guest_replica();
    TrafficMetrics metrics(true);
    replica.snapshot_age = [&metrics](double age_ms) { metrics.sample("snapshot_age_ms", age_ms); };
    ASSERT_TRUE(replica.receive(message(base, 0, true), 0.0));
    ASSERT_TRUE(replica.receive(message(base, 2, false), 0.03));
    EXPECT_TRUE(replica.render(guest.scene->round(), 0.1, 0.1, false));
    EXPECT_FALSE(guest.scene->round().has_meta(KingSnapshot::NETWORK_NOTICE_META));
    // Each drawn frame tells the metrics how old the newest snapshot is: 70 ms here.
    EXPECT_NEAR(metrics.report()["samples"]["snapshot_age_ms"]["max"].get<double>(), 70.0, 1e-6);

    // A paused host sends nothing on purpose: no stall line however long the pause.
    replica.render(guest.scene->round(), 0.5, 0.6, true);
    replica.render(guest.scene->round(), 0.5, 2.0, true);
    EXPECT_FALSE(guest.scene->round().has_meta(KingSnapshot::NETWORK_NOTICE_META));

    // Racing again and nothing for more than half a second: nothing drawn, the stall line shown.
    const int before = replica.rendered_count;
    EXPECT_FALSE(replica.render(guest.scene->round(), 0.3, 2.3, false));
    EXPECT_FALSE(guest.scene->round().has_meta(KingSnapshot::NETWORK_NOTICE_META)) << "0.3 s is not a stall";
    EXPECT_FALSE(replica.render(guest.scene->round(), 0.3, 2.6, false));
    EXPECT_EQ(guest.scene->round().get_meta(KingSnapshot::NETWORK_NOTICE_META, Record("")), "Connexion interrompue · attente de l’hôte…");
    EXPECT_EQ(replica.rendered_count, before);

    // The next snapshot ends it.
    ASSERT_TRUE(replica.receive(message(base, 4, false), 2.65));
    replica.render(guest.scene->round(), 0.02, 2.67, false);
    EXPECT_FALSE(guest.scene->round().has_meta(KingSnapshot::NETWORK_NOTICE_META));
}

TEST(KingReplica, TheHostSendsEachSeatsRecoveryCount) {
    Match host;
    const Record sent = KingReplica::snapshot(host.scene->round(), 1, 0, false);
    ASSERT_TRUE(sent["corrections"].is_array());
    EXPECT_EQ(sent["corrections"].size(), host.scene->round().competitors().size());
    for (const Record& count : sent["corrections"]) EXPECT_EQ(count, 0);
}

// A seeded six-car round after a few seconds of racing, as the online host has it.
struct Racing : Match {
    Racing() : Match(6) {
        for (int i = 0; i < 4 * 60; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
};

TEST(KingReplica, APackedSnapshotReadsBackWithinItsSteps) {
    Racing host;
    const Record sent = KingReplica::snapshot(host.scene->round(), 3, 120, false);
    const Record packed = KingReplica::packed(sent);
    ASSERT_TRUE(packed.contains("packed"));
    EXPECT_FALSE(packed.contains("state"));
    EXPECT_EQ(packed["epoch"], 3);
    EXPECT_EQ(packed["tick"], 120);

    // What crosses the link: rounded, encoded, received.
    const Record wire = wire_codec::rounded(packed);
    const Record back = KingReplica::unpacked(wire_codec::receive(wire_codec::encode(wire, records::to_json(wire))));
    ASSERT_TRUE(back.contains("state"));
    EXPECT_EQ(back["corrections"], sent["corrections"]);
    EXPECT_EQ(back["state"]["rows"].size(), sent["state"]["rows"].size());
    EXPECT_EQ(back["state"]["clock"]["steps"], sent["state"]["clock"]["steps"]);
    EXPECT_TRUE(KingSnapshot::from_record([&] {
        Record full = back["state"];
        full["match"] = host.scene->round().match_info().to_record();
        return full;
    }()).ok());

    auto transform = [](const Record& pose) {
        Transform3D t;
        for (int r = 0; r < 3; ++r)
            t.basis.rows[r] = Vector3(float(pose[r * 3].get<double>()), float(pose[r * 3 + 1].get<double>()), float(pose[r * 3 + 2].get<double>()));
        t.origin = Vector3(float(pose[9].get<double>()), float(pose[10].get<double>()), float(pose[11].get<double>()));
        return t;
    };
    auto close_pose = [&](const Record& a, const Record& b, const std::string& what) {
        const Transform3D x = transform(a), y = transform(b);
        EXPECT_LT((x.origin - y.origin).length(), 0.01f) << what;
        for (int r = 0; r < 3; ++r) EXPECT_LT((x.basis.rows[r] - y.basis.rows[r]).length(), 0.005f) << what << " row " << r;
    };
    const Record &cars = sent["state"]["cars"], &read = back["state"]["cars"];
    ASSERT_EQ(read.size(), cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        close_pose(read[i]["pose"], cars[i]["pose"], "car " + std::to_string(i));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(read[i]["velocity"][axis].get<double>(), cars[i]["velocity"][axis].get<double>(), 0.051) << i;
        EXPECT_NEAR(read[i]["steering"].get<double>(), cars[i]["steering"].get<double>(), 0.0051) << i;
    }
    close_pose(back["state"]["truck"]["tractor"], sent["state"]["truck"]["tractor"], "tractor");
    close_pose(back["state"]["truck"]["trailer"], sent["state"]["truck"]["trailer"], "trailer");
    EXPECT_NEAR(back["state"]["truck"]["station"].get<double>(), sent["state"]["truck"]["station"].get<double>(), 0.0051);

    // Only realtime snapshots pack: a full one (match state) and other messages pass unchanged,
    // and so does anything unpacked on the way in (the LAN form).
    const Record full = KingReplica::snapshot(host.scene->round(), 3, 120, true);
    EXPECT_EQ(KingReplica::packed(full), full);
    const Record aux = KingReplica::auxiliary(host.scene->round(), 3, 120);
    EXPECT_EQ(KingReplica::packed(aux), aux);
    EXPECT_EQ(KingReplica::unpacked(sent), sent);
}

// The host packs its realtime snapshots straight from the round's state; the text must be the
// one its ordinary form packs to, tick after tick of a raced round, and where that form cannot
// pack (a car out of range) the same unpacked snapshot.
TEST(KingReplica, SnapshotsPackedStraightFromTheRoundAreTheOrdinaryFormPacked) {
    Racing host;
    KingRound& round = host.scene->round();
    auto both = [&](std::int64_t tick) {
        return std::make_pair(records::to_json(KingReplica::packed_snapshot(round, 2, tick)),
                              records::to_json(KingReplica::packed(KingReplica::snapshot(round, 2, tick, false))));
    };
    int packed = 0;
    for (int step = 0; step < 6 * 60; ++step) {
        host.tree.iteration(SceneTree::PHYSICS_DELTA);
        if (step % 7 != 0) continue;
        const auto [direct, ordinary] = both(240 + step);
        ASSERT_EQ(direct, ordinary) << "step " << step;
        packed += direct.find("\"packed\"") != std::string::npos;
    }
    EXPECT_GT(packed, 0);
    round.competitors()[2]->set_global_position(Vector3(2.0e5f, 0.0f, 0.0f));
    const auto [direct, ordinary] = both(999);
    EXPECT_EQ(direct, ordinary);
    EXPECT_EQ(direct.find("\"packed\""), std::string::npos) << "out of range: the ordinary form, unpacked";
}

TEST(KingReplica, AMalformedPackedSnapshotIsRefusedWhole) {
    Racing host;
    const Record good = KingReplica::packed(KingReplica::snapshot(host.scene->round(), 1, 2, false));
    ASSERT_TRUE(good.contains("packed"));
    const std::size_t count = good["packed"].size();
    const std::size_t first_car = 2 + 7 + 28;  // after the head, the clock and the truck
    struct Case {
        const char* what;
        std::function<void(Record&)> spoil;
    };
    const std::vector<Case> cases = {
        {"not a list", [](Record& m) { m["packed"] = Record::object(); }},
        {"one number short", [](Record& m) { m["packed"].erase(m["packed"].size() - 1); }},
        {"one number more", [](Record& m) { m["packed"].push_back(0); }},
        {"more cars than it holds", [](Record& m) { m["packed"][1] = 7; }},
        {"a car count past any room", [](Record& m) { m["packed"][1] = 1000000; }},
        {"a fraction", [count](Record& m) { m["packed"][count - 3] = 0.5; }},
        {"a text", [first_car](Record& m) { m["packed"][first_car] = "12"; }},
        {"a huge number", [first_car](Record& m) { m["packed"][first_car] = 1e15; }},
        {"a flag that is not 0 or 1", [](Record& m) { m["packed"][2 + 5] = 2; }},
        {"no rotation", [first_car](Record& m) {
             for (std::size_t i = 3; i < 7; ++i) m["packed"][first_car + i] = 0;
         }},
        {"beside a state of its own", [](Record& m) { m["state"] = Record::object(); }},
    };
    for (const Case& c : cases) {
        Record bad = good;
        c.spoil(bad);
        EXPECT_TRUE(KingReplica::unpacked(bad).empty()) << c.what;
        KingGuestReplica replica = guest_replica();
        EXPECT_FALSE(replica.receive(bad, 0.0)) << c.what;
        EXPECT_EQ(replica.refused, 1) << c.what;
        EXPECT_TRUE(replica.snapshots.empty()) << c.what;
    }
}

TEST(KingReplica, AGuestDrawsFromPackedSnapshots) {
    Racing host;
    Match guest(6);
    KingGuestReplica replica = guest_replica();
    ASSERT_TRUE(replica.receive(KingReplica::snapshot(host.scene->round(), 1, 240, true), 0.0));
    for (int step = 1; step <= 6; ++step) {
        for (int i = 0; i < 2; ++i) host.tree.iteration(SceneTree::PHYSICS_DELTA);
        const Record wire = wire_codec::rounded(KingReplica::packed(KingReplica::snapshot(host.scene->round(), 1, 240 + 2 * step, false)));
        ASSERT_TRUE(replica.receive(wire, step / 30.0)) << step;
    }
    ASSERT_TRUE(replica.render(guest.scene->round(), 0.2, 0.2 + 1.0 / 60.0, false));
    EXPECT_EQ(replica.refused, 0);
    ASSERT_TRUE(replica.snap_latest(guest.scene->round()));
    for (std::size_t slot = 0; slot < 6; ++slot)
        EXPECT_LT((guest.car(slot) - host.car(slot)).length(), 0.01f) << "car " << slot << " drawn where the host has it";
}

// A guest on seat 1 of a host's racing round: what its host sends of that car shows on its screen
// (the recovery countdown, then the return to the road, the slipstream streaks and the host's hold
// states), and it hears the impact its host heard on that car, once and only after the baseline.
TEST(KingReplica, AGuestShowsItsSeatsRecoveryAndSlipstreamAndHearsItsHostsCue) {
    Racing host;
    Match guest(6, true);
    ASSERT_NE(guest.scene->presentation, nullptr);
    auto* mixer = dynamic_cast<GameAudio*>(guest.scene->impact_audio);
    ASSERT_NE(mixer, nullptr);
    KingRound& round = guest.scene->round();
    guest.scene->presentation->followed_seat = [] { return 1; };
    KingGuestReplica::prepare_mirror(round, SEED);
    KingGuestReplica::finish_mirror(round, host.scene->round().match_info().to_record());
    round.set_menu_open(false);
    guest.tree.iteration(SceneTree::PHYSICS_DELTA);  // the mixer learns its seat

    const Record cue{{"id", 5}, {"driver", 1}, {"cue", "impact_light_02"}};
    const Record other_seat{{"id", 6}, {"driver", 2}, {"cue", "impact_medium_01"}};
    // As the host's snapshot writes them: seat 1 overturned for 1.2 s and drafting.
    auto sent = [&](std::int64_t tick, bool full, Record cues, double idle, double outside) {
        Record m = KingReplica::snapshot(host.scene->round(), 1, tick, full, cues);
        Record& car = m["state"]["cars"][1];
        car["recovery_idle"] = idle;
        car["outside_time"] = outside;
        car["draft_boost"] = 0.9;
        m["hold_states"] = Record::array({0, 3, 0, 0, 0, 0});
        return m;
    };
    ASSERT_TRUE(replica_receive(guest, sent(240, true, Record::array({cue}), 1.2, 0.0), 0.0));
    ASSERT_TRUE(guest.replica.render(round, 1.0 / 60.0, 1.0 / 60.0, false));
    guest.tree.iteration(SceneTree::PHYSICS_DELTA);
    Label* line = guest.scene->presentation->hud().recovery_label();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Redressement dans 2…");
    VehicleBody* seat = guest.scene->round().match_car(round.competitors()[1])->body;
    EXPECT_DOUBLE_EQ(seat->play.slipstream_boost, 0.9);
    const Node3D* streaks = dynamic_cast<const Node3D*>(seat->find_child("SlipstreamStreaks", false));
    ASSERT_NE(streaks, nullptr) << "the streaks are drawn on the guest's car";
    EXPECT_TRUE(streaks->is_visible());
    EXPECT_EQ(round.remote_hold_states(), (std::vector<int>{0, hold_state::SUSPENDED, 0, 0, 0, 0}));
    const auto heard = [&] { return std::count(mixer->played.begin(), mixer->played.end(), "impact_light_02"); };
    EXPECT_EQ(heard(), 0) << "the first snapshot's cues only set the baseline";

    // The host's next auxiliary record relays the same cue, a new one on this seat and one on
    // another seat; then a snapshot below the canyon road.
    const Record fresh{{"id", 7}, {"driver", 1}, {"cue", "impact_light_02"}};
    ASSERT_TRUE(guest.replica.receive_aux(KingReplica::auxiliary(host.scene->round(), 1, 242, Record::array({cue, other_seat, fresh}))));
    ASSERT_TRUE(replica_receive(guest, sent(242, false, Record(), 0.0, 0.5), 0.03));
    ASSERT_TRUE(guest.replica.render(round, 0.1, 0.13, false));
    guest.tree.iteration(SceneTree::PHYSICS_DELTA);
    EXPECT_EQ(heard(), 1) << "a new cue of this phone's seat is heard once";
    EXPECT_EQ(std::count(mixer->played.begin(), mixer->played.end(), "impact_medium_01"), 0) << "another seat's is not";
    EXPECT_EQ(line->text(), "Retour sur la piste dans 2…");
}

// A guest's engine, road and hold sounds are its own seat's, not those of the host's car 0: here
// seat 1 races along the deck holding it while car 0 stands still off it.
TEST(KingReplica, AGuestsDrivingSoundsFollowItsOwnSeatsCar) {
    Racing host;
    Match guest(6, true);
    auto* mixer = dynamic_cast<GameAudio*>(guest.scene->impact_audio);
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->follow);
    KingRound& round = guest.scene->round();
    int seat = 1;
    guest.scene->presentation->followed_seat = [&seat] { return seat; };
    KingGuestReplica::prepare_mirror(round, SEED);
    KingGuestReplica::finish_mirror(round, host.scene->round().match_info().to_record());

    Record m = KingReplica::snapshot(host.scene->round(), 1, 240, true);
    Record& cars = m["state"]["cars"];
    cars[0]["velocity"] = Record::array({0.0, 0.0, 0.0});
    cars[0]["speed"] = 0.0;
    cars[0]["on_trailer"] = false;
    cars[0]["road_contact"] = true;
    cars[1]["velocity"] = Record::array({14.0, 0.0, 0.0});
    cars[1]["speed"] = 9.0;
    cars[1]["on_trailer"] = true;
    Record& rows = m["state"]["rows"];
    rows[0]["hold"] = 0.0;
    rows[1]["hold"] = 2.5;
    ASSERT_TRUE(guest.replica.receive(m, 0.0));
    ASSERT_TRUE(guest.replica.snap_latest(round));

    const AudioFrame mine = mixer->follow();
    EXPECT_EQ(mine.car, round.car()->instance_id().value) << "the round's identity stays car 0's";
    EXPECT_NEAR(mine.speed, 14.0, 1e-3) << "the engine follows seat 1's car";
    EXPECT_NEAR(mine.forward_speed, 9.0, 1e-3) << "and its drive";
    EXPECT_TRUE(mine.on_trailer) << "the road loop rolls on the deck with it";
    EXPECT_DOUBLE_EQ(mine.hold, 2.5) << "the hold cues are seat 1's";
    ASSERT_EQ(mine.rival_holds.size(), 5u);
    EXPECT_DOUBLE_EQ(mine.rival_holds[0], 0.0) << "car 0 is a rival";
    EXPECT_EQ(mine.car_key, std::to_string(round.competitors()[1]->instance_id().value));
    EXPECT_EQ(mine.session.local_slot, 1);

    // A seat the round does not field falls back to car 0 rather than to nothing.
    for (int other : {0, 9}) {
        seat = other;
        const AudioFrame f = mixer->follow();
        EXPECT_NEAR(f.speed, 0.0, 1e-3) << other;
        EXPECT_FALSE(f.on_trailer) << other;
        EXPECT_DOUBLE_EQ(f.hold, 0.0) << other;
        EXPECT_EQ(f.car_key, std::to_string(round.car()->instance_id().value)) << other;
    }
}

// A guest's countdown follows its host's: the digit and the round caption on the speed line while
// it runs, and nothing left of the last digit once the race is on.
TEST(KingReplica, AGuestsCountdownShowsTheRoundAndLeavesNoDigitBehind) {
    Match host(3, false, true);
    Match guest(3, true);
    ASSERT_NE(guest.scene->presentation, nullptr);
    KingRound& round = guest.scene->round();
    KingGuestReplica::prepare_mirror(round, SEED);
    KingGuestReplica::finish_mirror(round, host.scene->round().match_info().to_record());
    round.set_menu_open(false);
    KingHud& hud = guest.scene->presentation->hud();

    ASSERT_GT(host.scene->round().countdown(), 1.0);
    ASSERT_TRUE(replica_receive(guest, KingReplica::snapshot(host.scene->round(), 1, 1, true), 0.0));
    ASSERT_TRUE(guest.replica.render(round, 1.0 / 60.0, 1.0 / 60.0, false));
    EXPECT_EQ(hud.countdown_label()->text(), std::to_string(int(std::ceil(host.scene->round().countdown()))));
    EXPECT_EQ(hud.speed_line()->text(), "NOUVELLE PARTIE · MANCHE 1 SUR " + std::to_string(round.match_info().target_wins));

    while (host.scene->round().countdown() > 0.0) host.tree.iteration(SceneTree::PHYSICS_DELTA);
    for (int i = 0; i < 30; ++i) host.tree.iteration(SceneTree::PHYSICS_DELTA);
    ASSERT_TRUE(replica_receive(guest, KingReplica::snapshot(host.scene->round(), 1, 400, true), 0.1));
    ASSERT_TRUE(guest.replica.render(round, 0.1, 0.2, false));
    EXPECT_EQ(hud.countdown_label()->text(), "");
    EXPECT_NE(hud.speed_line()->text().find("km/h"), std::string::npos) << hud.speed_line()->text();
}

// The lists beside a snapshot's state, and an auxiliary record's award events, are checked whole:
// a malformed one drops the record and keeps nothing of it.
TEST(KingReplica, MalformedHoldStatesEventsAndCuesAreRefused) {
    Racing host;
    const Record good = KingReplica::snapshot(host.scene->round(), 1, 10, true);
    const Record event{{"driver", 0}, {"kind", "Roi du plateau"}, {"points", 4.0}, {"time", 1.0}, {"metric", "1.0 s"}, {"shared", false}};
    struct Case {
        const char* what;
        std::function<void(Record&)> spoil;
    };
    const std::vector<Case> snapshots = {
        {"a hold state past 3", [](Record& m) { m["hold_states"][0] = 4; }},
        {"a hold state of a fraction", [](Record& m) { m["hold_states"][0] = 1.5; }},
        {"hold states for five seats", [](Record& m) { m["hold_states"].erase(0); }},
        {"hold states not a list", [](Record& m) { m["hold_states"] = 2; }},
        {"an event of a seat that is not", [&](Record& m) {
             Record e = event;
             e["driver"] = 6;
             m["state"]["events"] = Record::array({e});
         }},
        {"events not a list", [](Record& m) { m["state"]["events"] = "Roi du plateau"; }},
    };
    for (const Case& c : snapshots) {
        Record bad = good;
        c.spoil(bad);
        KingGuestReplica replica = guest_replica();
        EXPECT_FALSE(replica.receive(bad, 0.0)) << c.what;
        EXPECT_TRUE(replica.snapshots.empty()) << c.what;
        EXPECT_TRUE(replica.cues.empty()) << c.what;
    }
    const std::vector<Case> auxiliaries = {
        {"an award of no known kind", [&](Record& m) {
             Record e = event;
             e["kind"] = "Roi";
             m["events"] = Record::array({e});
         }},
        {"a metric with a line break", [&](Record& m) {
             Record e = event;
             e["metric"] = "1\n2";
             m["events"] = Record::array({e});
         }},
        {"negative points", [&](Record& m) {
             Record e = event;
             e["points"] = -1.0;
             m["events"] = Record::array({e});
         }},
        {"a match state that is not a record", [](Record& m) { m["match"] = Record::array({1, 2}); }},
    };
    for (const Case& c : auxiliaries) {
        Record bad = KingReplica::auxiliary(host.scene->round(), 1, 10);
        c.spoil(bad);
        KingGuestReplica replica = guest_replica();
        EXPECT_FALSE(replica.receive_aux(bad)) << c.what;
        EXPECT_EQ(replica.auxiliary_tick, -1) << c.what;
        EXPECT_TRUE(replica.events.is_null()) << c.what;
    }
    // Relayed cues are read defensively: a list longer than the host's ring is not taken, the
    // snapshot is.
    Record long_cues = good;
    long_cues["audio_events"] = Record::array();
    for (int i = 0; i < 33; ++i) long_cues["audio_events"].push_back(Record{{"id", i + 1}, {"driver", 0}, {"cue", "impact_light_01"}});
    KingGuestReplica replica = guest_replica();
    EXPECT_TRUE(replica.receive(long_cues, 0.0));
    EXPECT_TRUE(replica.cues.empty());
}

// Online, race_aux carries the match state, the award events and the relayed cues when they
// changed and in the record after (a lost record costs no change); a guest keeps what it was
// given last, so every record of the round leaves it holding the host's current ones.
TEST(KingReplica, AGuestHoldsWhatTheAuxiliaryRecordsLeaveOutAsUnchanged) {
    Racing host;
    KingGuestReplica guest = guest_replica();
    Record sent = Record::object();
    const Record cue{{"id", 5}, {"driver", 1}, {"cue", "impact_light_02"}};
    const Record match = host.scene->round().match_info().to_record();
    const auto aux = [&](std::int64_t tick, const Record& cues) { return KingReplica::auxiliary(host.scene->round(), 1, tick, cues); };

    const Record first = KingReplica::auxiliary_change(aux(10, Record::array({cue})), sent);
    for (const char* name : {"match", "events", "audio_events"}) EXPECT_TRUE(first.contains(name)) << "a round's first record: " << name;
    ASSERT_TRUE(guest.receive_aux(first));
    EXPECT_EQ(KingReplica::auxiliary_change(aux(15, Record::array({cue})), sent), aux(15, Record::array({cue})))
        << "the record after a change carries it again";

    const Record same = KingReplica::auxiliary_change(aux(20, Record::array({cue})), sent);
    EXPECT_EQ(same, (Record{{"type", "race_aux"}, {"epoch", 1}, {"tick", 20}})) << "nothing changed: only the record's place";
    ASSERT_TRUE(guest.receive_aux(same));
    EXPECT_EQ(guest.match, match);
    EXPECT_EQ(guest.events, first["events"]);
    EXPECT_EQ(guest.cues.size(), 1u) << "no cue list, nothing queued again";
    EXPECT_EQ(guest.auxiliary_tick, 20);

    // The match state moves on (a round won) and a cue comes: those two travel, twice, the events not.
    Record later = aux(30, Record::array({cue, Record{{"id", 6}, {"driver", 2}, {"cue", "impact_medium_01"}}}));
    later["match"]["round_winner"] = 2;
    for (const std::int64_t tick : {30, 35}) {
        later["tick"] = tick;
        const Record changed = KingReplica::auxiliary_change(later, sent);
        EXPECT_TRUE(changed.contains("match")) << tick;
        EXPECT_TRUE(changed.contains("audio_events")) << tick;
        EXPECT_FALSE(changed.contains("events")) << tick;
        ASSERT_TRUE(guest.receive_aux(changed));
    }
    EXPECT_EQ(guest.match, later["match"]);
    EXPECT_EQ(guest.cues.size(), 3u) << "each list that came is queued (the scene plays a cue once by its id)";
    later["tick"] = 40;
    EXPECT_FALSE(KingReplica::auxiliary_change(later, sent).contains("match")) << "two copies, then none";

    // A new round empties what was sent: its first record carries everything again.
    sent = Record::object();
    EXPECT_EQ(KingReplica::auxiliary_change(later, sent), later);
}

// The downstream a King online client receives: realtime snapshots 30 a second and the auxiliary
// record 5 a second, as the link sends them (rounded, then through the wire codec). Bytes, not
// time: the figure per second is bench_online_codec's.
TEST(KingReplica, APackedSixCarDownstreamStaysWithinSixteenKilobytesASecond) {
    Racing host;
    auto sent_bytes = [](const Record& message) {
        const Record wire = wire_codec::rounded(message);
        return wire_codec::encode(wire, records::to_json(wire)).size();
    };
    const std::size_t snapshot = sent_bytes(KingReplica::packed(KingReplica::snapshot(host.scene->round(), 1, 120, false)));
    const std::size_t aux = sent_bytes(KingReplica::auxiliary(host.scene->round(), 1, 120));
    EXPECT_LE(snapshot * 30 + aux * 5, 16000u) << "snapshot " << snapshot << " B, auxiliary " << aux << " B";
}

}  // namespace
}  // namespace velkstra::game
