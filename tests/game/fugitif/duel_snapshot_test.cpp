// The duel snapshot: a guest built like the host mirrors it from the host's snapshots, and a
// snapshot with any value no real host could send is dropped whole.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// One complete simulation with its own scene tree, so a host and a guest can live in the same test
// without sharing nodes. `tree` must be declared before `root`, whose initializer uses it. `root`
// and `match` are plain pointers into nodes that the tree owns, valid only as long as this object.
struct Side {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;

    explicit Side(bool host) {
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = true;
        // The authority flag is the only setting that differs between the two sides; the session
        // id and the duel mode are the same for both.
        setup.authority = host;
        setup.session_id = "0123456789abcdef01234567";
        made->configure(std::move(setup));
        // The raw pointer is taken before ownership moves to the scene, as `made` is empty after
        // the `add` below.
        FugitifMatch* m = made.get();
        autopilot_trucks(*m);
        match = root->add(std::move(made));
    }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) tree.iteration(STEP);
    }
};

TEST(DuelSnapshotTest, ValidSerials) {
    struct Row {
        Record value;
        bool ok;
    };
    // A serial is a whole number from 0 up to 999999999999. 12.0 passes because its value is whole
    // even though it is stored as a double, while text, booleans, fractions and infinity are
    // refused.
    const Row rows[] = {{Record(0), true},      {Record(12.0), true},  {Record(999999999999.0), true}, {Record(1e12), false},
                        {Record(-1), false},   {Record(1.5), false},  {Record("3"), false},            {Record(true), false},
                        {Record(std::numeric_limits<double>::infinity()), false}};
    for (const Row& r : rows) EXPECT_EQ(DuelSnapshot::valid_serial(r.value), r.ok) << r.value.dump();
}

// The snapshot's text on the wire, pinned: guests and the game server's peers read its keys in
// this order, whole numbers as whole. A change of the simulation moves it too, as it moves the
// duel's own pin.
TEST(DuelSnapshotTest, TheWireTextIsPinned) {
    Side host(true);
    host.run(300 + 240);
    DuelSnapshot sender(host.match);
    const Record s = sender.snapshot();
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    // Checked apart from the digest because a failure here names the key that moved, whereas a
    // changed digest only says that something in the text differs.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "ruleset", "match", "seq", "actors", "contact_impacts", "resources", "elapsed",
                                              "countdown", "paused", "phase", "distances", "holds", "ejections", "hud_defenses",
                                              "bot_holds", "brakes"}));
    // The digest covers every character of the text, so the run must be deterministic down to the
    // last printed digit.
    EXPECT_EQ(hash::sha256_hex(s.dump()), "286bca083783cf390db4f863b0dd1f65cf7ef4a050a11f877ba3b7c41bcd0483");
}

TEST(DuelSnapshotTest, GuestMirrorsTheHost) {
    Side host(true), guest(false);
    host.run(300 + 240);
    DuelSnapshot sender(host.match), receiver(guest.match);
    const Record first = sender.snapshot();
    EXPECT_EQ(first["seq"], 1);
    EXPECT_EQ(first["actors"].size(), 8u + 4u);
    ASSERT_TRUE(receiver.accept_snapshot(first));
    // The first snapshot places every body exactly (to the codec's centimetre).
    const auto hb = host.match->all_bodies(), gb = guest.match->all_bodies();
    // Bodies are paired by index, so both matches must list them in the same order.
    for (std::size_t i = 0; i < hb.size(); ++i)
        EXPECT_LT(hb[i]->global_position().distance_to(gb[i]->global_position()), 0.01f) << i;
    EXPECT_DOUBLE_EQ(guest.match->elapsed(), host.match->elapsed());
    // The guest has not been stepped at all: its phase and elapsed time come from the snapshot
    // alone.
    EXPECT_EQ(guest.match->phase(), MatchPhase::Racing);
    EXPECT_EQ(guest.match->frame(), 1);
    EXPECT_EQ(guest.match->rigs()[0]->resources.energy, host.match->rigs()[0]->resources.energy);
    EXPECT_TRUE(guest.match->rigs()[0]->resources.boost_supported);

    // Later ones blend toward the state; a repeat is dropped silently.
    host.run(30);
    const Record second = sender.snapshot();
    ASSERT_TRUE(receiver.accept_snapshot(second));
    // Measured after the second snapshot is accepted but before any blending, so the drop in
    // distance below is the work of `interpolate`.
    const float before = gb.back()->global_position().distance_to(hb.back()->global_position());
    // The weight comes to about 0.34, so one call closes part of the gap and does not jump to the
    // host's state.
    receiver.interpolate(1.0 - std::exp(-25.0 / 60.0));
    EXPECT_LT(gb.back()->global_position().distance_to(hb.back()->global_position()), before);
    // Neither sequence number is newer than the last one accepted: the first call repeats it and
    // the second goes back to an earlier one.
    EXPECT_FALSE(receiver.accept_snapshot(second));
    EXPECT_FALSE(receiver.accept_snapshot(first));

    // After a result no snapshot is applied.
    host.run(1);
    // A fresh snapshot, so its number would be acceptable and the refusal below can only come from
    // the match having ended.
    const Record third = sender.snapshot();
    guest.match->abort("host_lost");
    EXPECT_FALSE(receiver.accept_snapshot(third));
}

TEST(DuelSnapshotTest, ImplausibleSnapshotsAreDroppedWhole) {
    Side host(true), guest(false);
    host.run(300 + 120);
    // Both sides start from two ejections, so the unedited snapshot agrees with the guest and the
    // case that sends 1 falls below what the guest already has.
    host.match->rigs()[0]->ejections = 2;
    guest.match->rigs()[0]->ejections = 2;
    DuelSnapshot sender(host.match);
    const Record good = sender.snapshot();
    using Edit = std::function<void(Record&)>;
    struct Case {
        const char* label;
        Edit edit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each edit spoils one thing in a snapshot that is otherwise valid, so a refusal points to
    // that one check. Several sit just past a limit, such as 120.01 s elapsed. The quaternion case
    // zeroes values 3 to 6 of a body row, leaving a rotation of length zero that cannot be
    // normalized.
    const Case cases[] = {
        {"pursuer hold of 6.5 s", [](Record& s) { s["bot_holds"][0] = 6.5; }},
        {"energy of 101", [](Record& s) { s["resources"][1]["energy"] = 101; }},
        {"ejections below the guest's", [](Record& s) { s["ejections"][0] = 1; }},
        {"elapsed past the round", [](Record& s) { s["elapsed"] = 120.01; }},
        {"countdown above 5 s", [](Record& s) { s["countdown"] = 5.5; }},
        {"elapsed not a number", [&](Record& s) { s["elapsed"] = nan; }},
        {"a body row short", [](Record& s) { s["actors"][3].erase(12); }},
        {"a body row out of range", [](Record& s) { s["actors"][0][0] = 100001; }},
        {"a degenerate quaternion", [](Record& s) { for (int k = 3; k <= 6; ++k) s["actors"][0][std::size_t(k)] = 0; }},
        {"one body missing", [](Record& s) { s["actors"].erase(0); }},
        {"unknown defence", [](Record& s) { s["resources"][0]["action"] = "shield"; }},
        {"unknown phase", [](Record& s) { s["phase"] = "paused"; }},
        {"brake light as a number", [](Record& s) { s["brakes"][0] = 1; }},
        {"hud defences of one truck", [](Record& s) { s["hud_defenses"] = Record::array({0}); }},
        {"pause as text", [](Record& s) { s["paused"] = "no"; }},
        {"negative distance", [](Record& s) { s["distances"][1] = -1; }},
        {"a fraction of a seq", [](Record& s) { s["seq"] = 1.5; }},
        {"the idle phase", [](Record& s) { s["phase"] = "idle"; }},
        {"ejections as text", [](Record& s) { s["ejections"][1] = "3"; }},
        {"a gauge missing", [](Record& s) { s["resources"].erase(1); }},
        {"a hold without end", [](Record& s) { s["holds"][0] = std::numeric_limits<double>::infinity(); }},
        {"hud defences past any round", [](Record& s) { s["hud_defenses"][0] = 1000001; }},
        {"contact packets of one body fewer", [](Record& s) { s["contact_impacts"].erase(0); }},
        {"a pursuer hold missing", [](Record& s) { s["bot_holds"].erase(0); }},
        {"no brakes", [](Record& s) { s.erase("brakes"); }},
    };
    for (const Case& c : cases) {
        // A new receiver for each case has accepted nothing yet, so an old sequence number can
        // never be the reason for a refusal.
        DuelSnapshot receiver(guest.match);
        Record bad = good;
        c.edit(bad);
        const Vector3 before = guest.match->all_bodies()[0]->global_position();
        EXPECT_FALSE(receiver.accept_snapshot(bad)) << c.label;
        // A refused snapshot must not use up its sequence number, and the exact position check
        // below shows that nothing was applied before the bad value was found.
        EXPECT_EQ(receiver.last_snapshot, -1) << c.label;
        EXPECT_EQ(guest.match->all_bodies()[0]->global_position(), before) << c.label;
    }
    // The same guest match still accepts the unedited snapshot, which shows that the edits caused
    // the refusals above.
    DuelSnapshot receiver(guest.match);
    EXPECT_TRUE(receiver.accept_snapshot(good));
    EXPECT_EQ(guest.match->defense_count(0), good["hud_defenses"][0].get<int>()) << "the HUD counts the host's";

    // An older host sends no impacts, no HUD counts and no boost flag: its snapshot is taken.
    Record older = sender.snapshot();
    older.erase("contact_impacts");
    older.erase("hud_defenses");
    for (Record& gauge : older["resources"]) gauge.erase("boost_used");
    ASSERT_TRUE(receiver.accept_snapshot(older));
    EXPECT_FALSE(guest.match->rigs()[0]->resources.boost_supported);
    // The count copied from `good` a moment ago must not linger: when the field is absent it is
    // replaced by -1, which cannot be mistaken for a real count of zero.
    EXPECT_EQ(guest.match->defense_count(0), -1) << "an older host's HUD counts are unknown";
}

}  // namespace
}  // namespace velkstra::game
