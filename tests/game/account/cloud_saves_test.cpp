// Cloud saves against the local game server: the three-way merge of a ledger changed on both
// sides, two devices of one account, rename / delete / restored copies, the lease of the pilot's
// lock, bounded server text, and a sync cut short at every write point losing nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/random.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/pilot_cloud_edit.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/core/numbers.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/ledger_json.hpp"
#include "game/progression/ledger_merge.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/account/statistics_backup.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/server_statistics.hpp"
#include "game/services/privacy_request.hpp"

namespace velkstra::test_support {
namespace {

// Builds one won King round as the writer receives it. The match stamp depends on useful alone, so
// two rounds with the same value share it; what tells rounds apart in these tests is the event id
// given to commit, and repeated values under new ids are each expected to count.
Record king_round(int useful) {
    return Record{{"rounds", 1},
                  {"round_wins", 1},
                  {"parties", 0},
                  {"vehicle", 0},
                  {"useful_boardings", useful},
                  {"distance", 120.5},
                  {"_career", career_result::stamp("match-" + std::to_string(useful), "1", false,
                                                   Record{{"track", "0"}, {"ruleset", "king-5s-points-1"}, {"difficulty", 1}})},
                  {"_season", Record::object()}};
}

// A missing total reads as 0, but the ledger must have an object under xp, since value() is called
// on it.
std::int64_t xp_of(const Record& ledger) { return numbers::int_or(ledger["xp"].value("total", Record(0)), 0); }

// Returned as a set, so comparisons ignore the order in which the journal holds its events.
std::set<std::string> event_ids(const Record& ledger) {
    std::set<std::string> out;
    const Record events = records::get_record(ledger, "local_events");
    for (const auto& [id, unused] : events.items()) out.insert(id);
    return out;
}

// Signs in against the local server and turns operations that answer through a callback into plain
// return values by running frames until the callback fires. A test can also read and replace the
// server's state and read its request log, which is how it plays the part of another phone without
// running one.
class CloudSavesTest : public GoogleAccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        privacy_request::reset();
        // A fatal assertion in a called function returns from that function alone; the wrapper is
        // what makes SetUp stop too.
        ASSERT_NO_FATAL_FAILURE(start_google_service());
    }
    // Runs even when a test left early on a fatal assertion, so it undoes whatever may still be in
    // place: the fault hook, which captures locals of the test that set it, and the user data
    // folder, which use_device may have pointed at another phone. Both are put back before the
    // base class cleans up.
    void TearDown() override {
        profiles::set_fault_hook(nullptr);
        AccountService::set_pilot_sync(nullptr);
        AccountService::set_statistics_backup(nullptr);
        AccountService::set_statistics_resolution(nullptr);
        privacy_request::reset();
        files::set_user_data_dir(dir.path());
        AccountTest::TearDown();
    }
    // Another phone: its own data folder, the same account signed in there.
    void use_device(const std::filesystem::path& folder, const std::string& sub) {
        // Signing out comes before the folder changes, so anything it writes lands in the folder
        // of the phone being left.
        sign_out();
        std::filesystem::create_directories(folder);
        files::set_user_data_dir(folder);
        // The pilot state in memory belongs to the previous folder and must be dropped before
        // prepare_installation looks at the new one. Going back to a folder used earlier finds its
        // pilots again.
        profiles::reset_state();
        age_access::reset();
        ASSERT_TRUE(ok(profiles::prepare_installation()));
        // The same sub signs in to the same account. Tests rely on this sign-in syncing the
        // roster: after it, a name changed or a pilot deleted on another phone shows here with no
        // explicit sync.
        google_login(sub);
    }
    // Runs one pilot sync to its end. If the callback does not come in time the expectation fails
    // and an empty Record is returned, so a caller that reads value("ok", false) sees a failure.
    Record sync(const std::string& profile) {
        std::optional<Record> result;
        pilot_cloud_sync::sync(*svc, profile, [&](Record r) { result = std::move(r); });
        EXPECT_TRUE(run_until([&] { return result.has_value(); }));
        return result.value_or(Record::object());
    }
    // The same wait for any operation with a completion callback: op receives the callback and
    // must pass it to the call under test, as in wait([&](auto done) { svc->restore_copy(pilot,
    // done); }).
    template <typename Op>
    Record wait(Op op) {
        std::optional<Record> result;
        op([&](Record r) { result = std::move(r); });
        EXPECT_TRUE(run_until([&] { return result.has_value(); }));
        return result.value_or(Record::object());
    }
    // Several actions go through this one RPC, so the requests are told apart by the action inside
    // their JSON body; a body that does not parse is passed over. The log goes back to the last
    // reset_log, which is why tests reset it just before the sync whose saves they count.
    std::vector<Record> sent(const std::string& action) {
        std::vector<Record> out;
        for (const auto& r : server.requests("/v2/rpc/qz_online")) {
            const auto payload = records::parse_json(r["body"].get<std::string>(), 1 << 22);
            if (payload && payload->value("action", "") == action) out.push_back(*payload);
        }
        return out;
    }
    // Reads the server's state anew on each call and returns a copy, so a Record taken before a
    // sync can be compared with one taken after it. A pilot the server does not hold gives a value
    // that is no object.
    Record server_copy(const std::string& uid, const std::string& pilot) {
        return server.state()["modules"]["online"][uid]["pilots"][pilot];
    }
    // Retries while another statistics flow of the pilot (the backup after a sync) holds its lock.
    template <typename Op>
    Record when_free(Op op) {
        // Busy can appear in two places: as the reason of the result itself, or inside its
        // statistics_backup part when the outer operation went through. The op is started again on
        // each try, so it must be one that can be repeated. After 200 tries the last result is
        // returned as it is and the caller's own check reports it.
        Record result;
        for (int tries = 0; tries < 200; ++tries) {
            result = wait(op);
            if (result.value("reason", "") != "busy" &&
                result.value("statistics_backup", Record::object()).value("reason", "") != "busy")
                break;
            run_frames(5);
        }
        return result;
    }
    // The id is what makes a round unique: a new one gives "committed", one already counted gives
    // "duplicate".
    Record commit(const std::string& profile, const std::string& id, int useful) {
        return shared_writer::commit(profile, "ramp", id, king_round(useful));
    }
};

// base {e1}, local {e1, e2}, server {e1, e3}: one save carrying all three, e2 credited once.
TEST_F(CloudSavesTest, BothSidesMovedAreMergedByReplayAndTheNextSyncSendsNothing) {
    const auto uid = google_login("g-merge");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    // This round and the sync after it make the common base: from here both sides hold m:1, and
    // later changes are measured against it.
    ASSERT_EQ(commit(profile, "m:1", 1)["status"], "committed");
    ASSERT_EQ(sync(profile).value("ok", false), true);
    const Record base = achievements::data(profile);
    ASSERT_EQ(event_ids(server_copy(uid, pilot)["ledger"]), (std::set<std::string>{"m:1"}));

    // Nothing changed: no save is sent, only the binding is written.
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    ASSERT_EQ(sync(profile).value("ok", false), true);
    EXPECT_TRUE(sent("save").empty());

    // Another phone credited e3 on the server's copy; this one plays e2 offline.
    const Record e3{{"id", "m:3"}, {"mode", "ramp"}, {"source", "solo"}, {"payload", king_round(3)},
                    {"ordinal", 1},  {"at", "2026-12-30T10:00:00"}};
    Record with_e3 = e3;
    with_e3["payload"]["earned_at"] = e3["at"];
    // The other phone's ledger is built with the real crediting function and not by hand, so that
    // its XP and its journal agree.
    const Record theirs = shared_writer::apply_event(server_copy(uid, pilot)["ledger"], with_e3, profile);
    ASSERT_EQ(theirs.value("ok", false), true) << theirs.dump();
    // Name and pilot text are sent back unchanged, so the ledger is the one thing that moved on
    // the server.
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                      {"pilots", Record::array({Record{{"id", pilot}, {"name", profiles::title(profile)},
                                                                       {"profile", server_copy(uid, pilot)["profile"]},
                                                                       {"ledger", theirs["ledger"]}}})}}));
    ASSERT_EQ(commit(profile, "m:2", 2)["status"], "committed");
    // Read back from the journal to get the event as commit stored it, which is the form the merge
    // will replay.
    const Record e2 = achievements::data(profile)["local_events"]["m:2"];
    // What crediting e2 once on the server's ledger gives (badges reached on the way included).
    const auto expected = xp_of(shared_writer::apply_event(theirs["ledger"], e2, profile)["ledger"]);
    // Guards for the comparison below: if either side's extra round were worth nothing, equal
    // totals would not prove that it had been credited.
    ASSERT_GT(expected, xp_of(theirs["ledger"]));
    ASSERT_GT(xp_of(theirs["ledger"]), xp_of(base));

    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    const auto result = sync(profile);
    ASSERT_EQ(result.value("ok", false), true) << result.dump();
    const auto saves = sent("save");
    // One save is enough for a merge: the joined ledger goes up once, without a first attempt
    // holding a part of it.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(event_ids(saves[0]["ledger"]), (std::set<std::string>{"m:1", "m:2", "m:3"}));
    EXPECT_EQ(xp_of(saves[0]["ledger"]), expected) << "each round's XP once";
    EXPECT_EQ(xp_of(achievements::data(profile)), xp_of(saves[0]["ledger"]));
    // The binding now names the version the server gave this save, which ties the device to the
    // merged copy before the next sync.
    EXPECT_EQ(cloud_binding::state(profile).value("version", ""), server_copy(uid, pilot)["version"]);

    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    ASSERT_EQ(sync(profile).value("ok", false), true);
    EXPECT_TRUE(sent("save").empty()) << "in step: nothing to send";
}

// A career ledger saves over an older server copy; a server copy of another career, or a copy
// whose career is not well formed, is never taken: both copies stay as they are.
TEST_F(CloudSavesTest, ACareerLedgerReplacesAnOlderServerCopyAndNeverTakesAnotherCareer) {
    const auto uid = google_login("g-career");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    ASSERT_EQ(commit(profile, "m:1", 1)["status"], "committed");
    ASSERT_EQ(sync(profile).value("ok", false), true);
    // Guard for the starting point: the server holds the older kind of ledger, without a
    // generation.
    ASSERT_FALSE(server_copy(uid, pilot)["ledger"].contains("generation"));

    // Replaces the device's ledger with a new career tied to this pilot id and started from an
    // empty record. The round m:1 is therefore no longer in it, and the sync below has to replace
    // the server's copy, not merge with it.
    ASSERT_TRUE(ok(ledger_merge::apply_ledger(profile, career_generation::initialize(Record::object(), pilot)["ledger"])));
    Record round = king_round(2);
    // Widens the stamped context from three keys to six by adding the vehicle and the numbers of
    // humans and bots.
    round["_career"]["context"] = Record{{"track", "0"}, {"ruleset", "king-5s-points-1"}, {"difficulty", 1},
                                         {"vehicle", 0},  {"humans", 1},                   {"bots", 3}};
    ASSERT_EQ(shared_writer::commit(profile, "ramp", "m:2", round)["status"], "committed");
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    const auto replaced = sync(profile);
    ASSERT_EQ(replaced.value("ok", false), true) << replaced.dump();
    ASSERT_EQ(sent("save").size(), 1u);
    EXPECT_TRUE(career_generation::valid(server_copy(uid, pilot)["ledger"]));
    // An empty base and version are passed on purpose: even without knowing the last synced state,
    // decide finds nothing to do between the two ledgers.
    EXPECT_TRUE(ledger_merge::decide(Record::object(), "", achievements::data(profile), server_copy(uid, pilot)["ledger"]) ==
                ledger_merge::Decision::Nothing);

    const Record local = achievements::data(profile);
    Record stranger = local;
    // The id has the usual shape but is another pilot's. The rest of the ledger equals the local
    // one, so the owner of the career is the sole ground for the refusal.
    stranger["career"]["pilot_id"] = "p_" + std::string(32, 'b');
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                      {"pilots", Record::array({Record{{"id", pilot}, {"name", profiles::title(profile)},
                                                                       {"profile", server_copy(uid, pilot)["profile"]},
                                                                       {"ledger", stranger}}})}}));
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    const auto refused = sync(profile);
    EXPECT_EQ(refused.value("reason", ""), "generation");
    EXPECT_EQ(refused.value("message", ""),
              "Sauvegarde incompatible. Les deux copies sont conservées ; aucun ancien résultat n’est importé.");
    EXPECT_TRUE(sent("save").empty());
    // The device's side of the refusal: its ledger is compared whole with the one read before the
    // sync.
    EXPECT_EQ(achievements::data(profile), local);

    // A restored copy whose career is not well formed creates no pilot.
    Record broken = local;
    // The other fields of the career stay as they were; changing this single number is enough for
    // the restore to turn the copy down.
    broken["xp"]["total"] = 1;
    // No pilot on the device has this id, so a successful restore would have added one. The count
    // taken before the call shows that none was added.
    const std::string other = "p_" + std::string(32, 'c');
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                      {"pilots", Record::array({Record{{"id", other}, {"name", "Bison"},
                                                                       {"profile", pilot_text("Bison")},
                                                                       {"ledger", broken}}})}}));
    const auto count = profiles::ids().size();
    const auto restored = wait([&](auto done) { svc->restore_copy(other, done); });
    EXPECT_EQ(restored.value("reason", ""), "invalid_career") << restored.dump();
    EXPECT_EQ(profiles::ids().size(), count);
}

TEST_F(CloudSavesTest, AMergeThatCannotExplainTheLocalLedgerIsAConflictThatWritesNothing) {
    const auto uid = google_login("g-untracked");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    ASSERT_EQ(commit(profile, "m:1", 1)["status"], "committed");
    ASSERT_EQ(sync(profile).value("ok", false), true);
    // One way of spoiling the local ledger: a label for failure messages, the edit itself, and the
    // cause the sync must report for it.
    struct Case {
        const char* what;
        std::function<void(Record&)> edit;
        const char* cause;
    };
    const Case cases[] = {
        {"a statistic edited outside the journal", [](Record& l) { l["stats"]["rounds"] = 99; }, "untracked_changes"},
        {"a journal entry that is no record", [](Record& l) { l["local_events"]["m:9"] = "x"; }, "invalid_event"},
    };
    for (const auto& c : cases) {
        // The first case's edit is still on the device, because its sync wrote nothing. The second
        // case therefore carries rounds = 99 as well, and its invalid_event shows that a malformed
        // entry is reported ahead of untracked changes.
        Record mine = achievements::data(profile);
        c.edit(mine);
        // Saved directly, not through the shared writer, so no journal event accounts for the
        // change.
        ASSERT_TRUE(ok(achievements::save(profile, mine)));
        Record other = server_copy(uid, pilot)["ledger"];
        // The server's side must differ too, or there would be nothing to merge. Five more XP
        // makes its ledger differ from the last synced one.
        other["xp"]["total"] = xp_of(other) + 5;
        ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                          {"pilots", Record::array({Record{{"id", pilot}, {"name", profiles::title(profile)},
                                                                           {"profile", server_copy(uid, pilot)["profile"]},
                                                                           {"ledger", other}}})}}));
        // Three snapshots cover what a sync could write: the binding, the ledger file and the
        // server's version. The file is compared byte by byte, so even rewriting the same content
        // in another form would show.
        const auto before_binding = cloud_binding::state(profile);
        const auto before_ledger = files::read_file(files::user_path(achievements::path(profile))).bytes;
        const auto version = server_copy(uid, pilot)["version"];
        const auto result = sync(profile);
        EXPECT_EQ(result.value("reason", ""), "conflict") << c.what;
        EXPECT_EQ(result.value("cause", ""), c.cause) << c.what;
        // A conflict is still an answer about a known pilot: the result says that the identity was
        // verified and which cloud pilot it concerns.
        EXPECT_EQ(result.value("identity_verified", false), true) << c.what;
        EXPECT_EQ(result.value("pilot", ""), pilot) << c.what;
        EXPECT_EQ(cloud_binding::state(profile), before_binding) << c.what;
        EXPECT_EQ(files::read_file(files::user_path(achievements::path(profile))).bytes, before_ledger) << c.what;
        EXPECT_EQ(server_copy(uid, pilot)["version"], version) << c.what;
    }
}

TEST_F(CloudSavesTest, TheMergeReplaysNewEventsByOrdinalAndSkipsWhatTheServerAlreadyHolds) {
    const auto uid = google_login("g-ordinal");
    const auto profile = profiles::ids().at(0);
    ASSERT_EQ(sync(profile).value("ok", false), true);
    // Synced before any round is played, so both events below are new against this base.
    const Record base = achievements::data(profile);
    // The ids sort against the order of play: "a:second" comes before "z:first" by name but was
    // committed after it. A replay in key order would finish on z:first, and the check on the last
    // event below would catch it.
    ASSERT_EQ(commit(profile, "z:first", 1)["status"], "committed");
    ASSERT_EQ(commit(profile, "a:second", 2)["status"], "committed");
    const Record local = achievements::data(profile);
    // The server already holds the first event (a save whose answer was lost) and one of its own.
    const Record first = local["local_events"]["z:first"];
    Record remote = shared_writer::apply_event(base, first, profile)["ledger"];
    Record own{{"id", "o:1"}, {"mode", "ramp"}, {"source", "solo"}, {"payload", king_round(4)}, {"ordinal", 0},
               {"at", "2026-12-30T10:00:00"}};
    remote = shared_writer::apply_event(remote, own, profile)["ledger"];
    // Called directly on four values, without a sync, so the merge rule is tested apart from the
    // network and the files.
    const auto merged = ledger_merge::merge_local(base, local, remote, profile);
    ASSERT_EQ(merged.value("ok", false), true) << merged.dump();
    EXPECT_EQ(event_ids(merged["ledger"]), (std::set<std::string>{"z:first", "a:second", "o:1"}));
    const auto second = local["local_events"]["a:second"];
    // Expected is the server's ledger plus the second event alone. Crediting z:first again would
    // give a higher total.
    EXPECT_EQ(xp_of(merged["ledger"]), xp_of(shared_writer::apply_event(remote, second, profile)["ledger"]))
        << "the first event, already on the server, is not credited again";
    EXPECT_EQ(merged["ledger"]["xp"]["last"].value("event_id", ""), "a:second") << "replayed in ordinal order";

    // The same id with other content on the server is a conflict; no base is untracked.
    Record clash = remote;
    // The id stays a:second while the entry under it becomes another round, so the two sides
    // disagree about what that event was.
    clash["local_events"]["a:second"] = own;
    EXPECT_EQ(ledger_merge::merge_local(base, local, clash, profile).value("reason", ""), "event_conflict");
    EXPECT_EQ(ledger_merge::merge_local(Record::object(), local, remote, profile).value("reason", ""), "untracked_changes");
    (void)uid;
}

// Two phones of one account, each playing offline: both end with both rounds, counted once.
TEST_F(CloudSavesTest, TwoDevicesOfOneAccountEndWithBothRoundsOnceThenRenameDeleteAndARestoredCopy) {
    const auto uid = google_login("g-two");
    const auto a = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    // Phone A uses the fixture's root folder and the others use folders below it. Which phone is
    // current depends on the user data folder alone, so a ledger must be read while its own phone
    // is the current one.
    const auto folder_a = dir.path();
    const auto folder_b = dir.path() / "device-b";
    const auto folder_c = dir.path() / "device-c";
    use_device(folder_b, "g-two");
    ASSERT_EQ(profiles::ids().size(), 1u);
    const auto b = profiles::ids().at(0);
    ASSERT_EQ(cloud_binding::state(b).value("pilot", ""), pilot) << "the same cloud pilot on the second phone";
    // The XP before either round, kept to prove below that A's round added some.
    const auto start = xp_of(achievements::data(b));

    // Both play a King round offline.
    ASSERT_EQ(commit(b, "b:1", 2)["status"], "committed");
    // Taken while B's folder is current; after the switch to A, B's journal can no longer be read
    // through its profile.
    const Record b_round = achievements::data(b)["local_events"]["b:1"];
    use_device(folder_a, "g-two");
    ASSERT_EQ(commit(a, "a:1", 3)["status"], "committed");
    // Both rounds credited once: A's ledger with B's round on top.
    const auto both = xp_of(shared_writer::apply_event(achievements::data(a), b_round, a)["ledger"]);
    ASSERT_GT(both, xp_of(achievements::data(a)));
    ASSERT_GT(xp_of(achievements::data(a)), start);

    // Both sync (A first: its sign-in above synced already; sync again), then B, then A.
    ASSERT_EQ(sync(a).value("ok", false), true);
    use_device(folder_b, "g-two");
    ASSERT_EQ(sync(b).value("ok", false), true);
    const auto b_ledger = achievements::data(b);
    use_device(folder_a, "g-two");
    ASSERT_EQ(sync(a).value("ok", false), true);
    const auto a_ledger = achievements::data(a);
    for (const auto* ledger : {&a_ledger, &b_ledger}) {
        EXPECT_EQ(event_ids(*ledger), (std::set<std::string>{"a:1", "b:1"}));
        // Equal to the total worked out beforehand, which would be exceeded if either phone
        // credited a shared round again.
        EXPECT_EQ(xp_of(*ledger), both);
    }
    EXPECT_EQ(a_ledger["xp"].value("level", Record()), b_ledger["xp"].value("level", Record()));

    // Rename on A: the server confirms, and B takes the name at its next sync.
    auto renamed = wait([&](auto done) { pilot_cloud_sync::rename(*svc, a, "Comète", done); });
    ASSERT_EQ(renamed.value("ok", false), true) << renamed.dump();
    EXPECT_EQ(profiles::title(a), "Comète");
    EXPECT_EQ(server_copy(uid, pilot)["name"], "Comète");
    ASSERT_EQ(sync(a).value("ok", false), true);
    use_device(folder_b, "g-two");
    // No sync is called on B: the sign-in inside use_device has already brought the name.
    EXPECT_EQ(profiles::title(b), "Comète");

    // A restored copy on a third phone: the roster sync brings the pilot back, and an explicit
    // restore of the same cloud pilot makes a second local pilot under a name of its own.
    use_device(folder_c, "g-two");
    // The roster sync at sign-in has already restored the pilot here, so the explicit restore that
    // follows meets a phone where the name is taken.
    ASSERT_EQ(profiles::ids().size(), 1u);
    auto restored = wait([&](auto done) { svc->restore_copy(pilot, done); });
    ASSERT_EQ(restored.value("ok", false), true) << restored.dump();
    const auto copy = restored.value("profile", "");
    // The suffix keeps the two local names apart, while the server's copy keeps the plain one.
    EXPECT_EQ(profiles::title(copy), "Comète · copie");
    // Both local pilots on this phone now point at the same cloud pilot.
    EXPECT_EQ(cloud_binding::state(copy).value("pilot", ""), pilot);
    EXPECT_EQ(xp_of(achievements::data(copy)), both);

    // Delete on B: the server copy goes, and A's next sync removes its pilot.
    use_device(folder_b, "g-two");
    ASSERT_TRUE(ok(profiles::select(b)));
    auto deleted = wait([&](auto done) { pilot_cloud_sync::delete_pilot(*svc, b, done); });
    ASSERT_EQ(deleted.value("ok", false), true) << deleted.dump();
    EXPECT_FALSE(profiles::listed(b));
    // Looked up by key in the server's state, so an entry left behind in an emptied form would
    // still fail the check.
    EXPECT_FALSE(server.state()["modules"]["online"][uid]["pilots"].contains(pilot));
    use_device(folder_a, "g-two");
    EXPECT_FALSE(profiles::listed(a)) << "deleted elsewhere, removed here";
}

TEST_F(CloudSavesTest, RenameAndDeleteRefuseWhileALockIsHeldAndKeepEverythingOnFailure) {
    const auto uid = google_login("g-edit");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    auto* other = add_service();
    // A second service on the same device stands for another operation. The third argument is the
    // moment on the monotonic clock, in milliseconds, until which the lock is asked for; the token
    // returned is what unlock and holds need, and an empty one means that the lock was refused.
    const auto token = pilot_cloud_sync::try_lock(*other, profile, clock::monotonic_msec() + 60000);
    ASSERT_FALSE(token.empty());
    auto renamed = wait([&](auto done) { pilot_cloud_sync::rename(*svc, profile, "Comète", done); });
    EXPECT_EQ(renamed.value("reason", ""), "busy");
    auto deleted = wait([&](auto done) { pilot_cloud_sync::delete_pilot(*svc, profile, done); });
    EXPECT_EQ(deleted.value("reason", ""), "busy");
    // A stale entry still stops a deletion; a rename takes it over.
    pilot_cloud_sync::unlock(profile, token);
    // The token is dropped on purpose. Freeing the owner and running a frame leaves an entry whose
    // holder is gone although its time has not run out, which is the stale entry meant above.
    ASSERT_FALSE(pilot_cloud_sync::try_lock(*other, profile, clock::monotonic_msec() + 60000).empty());
    other->queue_free();
    run_frames(1);
    deleted = wait([&](auto done) { pilot_cloud_sync::delete_pilot(*svc, profile, done); });
    EXPECT_EQ(deleted.value("reason", ""), "busy");
    EXPECT_TRUE(profiles::listed(profile));

    struct Case {
        const char* what;
        Record answer;
        const char* reason;
    };
    // In the third case the server says saved, yet the name it confirms is not the one asked for.
    // The answer is checked against the request, so it counts as a broken contract and not as a
    // success.
    const Case cases[] = {
        {"a stale version", Record{{"saved", false}, {"conflict", true}}, "conflict"},
        {"a name taken online", Record{{"saved", false}, {"reason", "name_taken"}}, "name_taken"},
        {"a confirmation of another name", Record{{"saved", true}, {"value", {{"name", "Autre"}}}}, "contract"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(server.control(
            Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"action", "rename"}, {"kind", "answer"}, {"payload", c.answer}}));
        // The stale entry from above is still there for the first case. Getting "conflict" and not
        // "busy" shows that the rename took the lock over and reached the server.
        renamed = wait([&](auto done) { pilot_cloud_sync::rename(*svc, profile, "Comète", done); });
        EXPECT_EQ(renamed.value("reason", ""), c.reason) << c.what;
        // Each failure must also carry a text, not just a reason code.
        EXPECT_FALSE(renamed.value("message", "").empty()) << c.what;
        EXPECT_NE(profiles::title(profile), "Comète") << c.what;
    }
    // An unconfirmed deletion keeps the pilot.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"action", "delete"}, {"kind", "answer"},
                                      {"payload", {{"deleted", true}, {"pilot", "p_someone_else"}}}}));
    // The answer says deleted but names another pilot. That it is "unconfirmed" and no longer
    // "busy" also shows that the renames released the lock they had taken over.
    deleted = wait([&](auto done) { pilot_cloud_sync::delete_pilot(*svc, profile, done); });
    EXPECT_EQ(deleted.value("reason", ""), "unconfirmed");
    EXPECT_TRUE(profiles::listed(profile));
    // The server's copy is still there as well, so the failed deletion has left both sides whole.
    EXPECT_TRUE(server_copy(uid, pilot).is_object());

    // A pilot never saved renames locally only.
    const auto fresh = profiles::create("Nouveau");
    ASSERT_FALSE(fresh.empty());
    renamed = wait([&](auto done) { pilot_cloud_sync::rename(*svc, fresh, "Nouvelle", done); });
    // Compared as a whole record: local says that no server took part, and nothing else may be in
    // the answer. The pilot was just created and has not been synced.
    EXPECT_EQ(renamed, (Record{{"ok", true}, {"local", true}}));
    EXPECT_EQ(profiles::title(fresh), "Nouvelle");
}

TEST_F(CloudSavesTest, ASyncWhoseLockWasTakenOverStopsAsBusyAndWritesNothing) {
    const auto uid = google_login("g-lease");
    const auto profile = profiles::ids().at(0);
    // Another phone moved the copy on, so this sync would write the server's ledger.
    Record other{{"xp", {{"total", 640}}}};
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                      {"pilots", Record::array({Record{{"id", AccountService::initial_pilot_id(uid)},
                                                                       {"name", profiles::title(profile)},
                                                                       {"profile", pilot_text(profiles::title(profile))},
                                                                       {"ledger", other}}})}}));
    // Raw bytes, so that a rewrite of the ledger would show even if its content came out equal.
    const auto before = files::read_file(files::user_path(achievements::path(profile))).bytes;
    // Starts from the real clock's present values, so times already recorded do not jump when the
    // fake takes over.
    clock::FakeClock fake(clock::monotonic_usec(), clock::unix_time());
    // Only the pull is held back: the statistics backup that followed the sign-in probes the same
    // RPC and would otherwise take the delay, letting the pull answer before the lock is taken.
    // The delay only has to outlast one frame and one look at the log, even under a sanitizer.
    ASSERT_TRUE(server.control(
        Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"action", "pull"}, {"kind", "slow"}, {"delay", 3}}));
    // Pulls made since sign-in are already in the log, so the wait below looks for one more than
    // this number.
    const auto pulls = sent("pull").size();
    std::optional<Record> result;
    pilot_cloud_sync::sync(*svc, profile, [&](Record r) { result = std::move(r); });
    ASSERT_TRUE(run_until([&] { return result.has_value() || sent("pull").size() > pulls; }));
    // Checks the premise: the pull is out but the sync has not ended. If it had, there would be no
    // lock left to take over.
    ASSERT_FALSE(result.has_value());
    // While its pull is out, its lock goes stale and another operation takes it over.
    fake.advance_seconds(25);
    auto* thief = add_service();
    // This succeeds because 25 seconds have passed on the fake clock without the sync renewing its
    // lock, which makes the entry stale even though its owner still lives.
    const auto stolen = pilot_cloud_sync::try_lock(*thief, profile, clock::monotonic_msec() + 60000);
    ASSERT_FALSE(stolen.empty());
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    // When the delayed answer arrives the sync finds that the lock is no longer its own, and gives
    // up before it writes the server's ledger.
    EXPECT_EQ(result->value("reason", ""), "busy") << result->dump();
    EXPECT_EQ(files::read_file(files::user_path(achievements::path(profile))).bytes, before);
    // Stopping must not release a lock that now belongs to someone else: the entry still matches
    // the second token.
    EXPECT_TRUE(pilot_cloud_sync::holds(profile, stolen)) << "the new holder's entry stays";
}

TEST_F(CloudSavesTest, ServerTextIsBoundedAndAServerNameMustPassTheLocalRules) {
    const auto uid = google_login("g-bounds");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    const auto before = profiles::title(profile);
    // Varies the pilot file text alone. The name beside it and the ledger stay those of the
    // device, so the outcome depends on the text.
    auto seed_text = [&](const std::string& text) {
        ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                          {"pilots", Record::array({Record{{"id", pilot}, {"name", before},
                                                                           {"profile", text},
                                                                           {"ledger", achievements::data(profile)}}})}}));
    };
    // Begins as a valid pilot file, so that its size is the one reason to refuse it. Each padding
    // line takes its key from the current length, which keeps the keys distinct until the text
    // passes 65536 bytes.
    std::string huge = pilot_text("Zoé") + "[padding]\n";
    while (huge.size() <= 64 * 1024) huge += "k" + std::to_string(huge.size()) + "=" + std::string(200, 'x') + "\n";
    seed_text(huge);
    EXPECT_EQ(sync(profile).value("reason", ""), "contract") << "a pilot file text over 64 KiB replaces nothing";
    EXPECT_EQ(profiles::title(profile), before);
    seed_text(pilot_text("   "));
    EXPECT_EQ(sync(profile).value("reason", ""), "contract") << "a blank name";
    EXPECT_EQ(profiles::title(profile), before);
    seed_text(pilot_text("  Zoé la très très longue  "));
    ASSERT_EQ(sync(profile).value("ok", false), true);
    // Trimming comes first, or the two leading spaces would use up two of the 18 places. The count
    // is in characters and not in bytes: the name kept has three accented letters, so it takes 21
    // bytes in UTF-8.
    EXPECT_EQ(profiles::title(profile), "Zoé la très très l") << "trimmed and cut to 18 characters";
}

// The program cut short at every write point of a sync: whatever was committed before loads.
TEST_F(CloudSavesTest, ASyncCutShortAtAnyWritePointLosesNothingCommitted) {
    const auto uid = google_login("g-crash");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    ASSERT_EQ(commit(profile, "m:0", 1)["status"], "committed");
    ASSERT_EQ(sync(profile).value("ok", false), true);
    // A fixed seed makes the cuts the same on each run, so a failure can be reproduced from the
    // run number and cut that it prints.
    std::mt19937 pick(20270101);
    std::set<std::string> committed{"m:0"};
    for (int run = 0; run < 50; ++run) {
        // Each run: a local round, another phone's round on the server, then a sync that dies
        // after a random number of write steps (every later step fails, as in a dead process).
        const auto id = "m:" + std::to_string(run + 1);
        // The useful values go 1, 2, 3, 4 and round again; the event ids do not repeat. Nothing is
        // cleaned up between runs, so each one starts from whatever the previous cut left behind.
        ASSERT_EQ(commit(profile, id, 1 + run % 4)["status"], "committed") << run;
        committed.insert(id);
        Record theirs = server_copy(uid, pilot)["ledger"];
        const Record remote_event{{"id", "r:" + std::to_string(run)}, {"mode", "ramp"}, {"source", "solo"},
                                  {"payload", king_round(2)}, {"ordinal", 0}, {"at", "2026-12-30T10:00:00"}};
        // Applied to the server's current ledger, so both sides have moved and the sync that gets
        // cut is a merge.
        const Record moved = shared_writer::apply_event(theirs, remote_event, profile);
        ASSERT_EQ(moved.value("ok", false), true);
        ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                          {"pilots", Record::array({Record{{"id", pilot}, {"name", profiles::title(profile)},
                                                                           {"profile", server_copy(uid, pilot)["profile"]},
                                                                           {"ledger", moved["ledger"]}}})}}));
        committed.insert(remote_event["id"].get<std::string>());
        int steps = 0;
        // The cut falls from 0 to 13. The hook fails a write by returning true: with cut 3, steps
        // 0, 1 and 2 pass and the fourth and all later ones fail; with cut 0 the first already
        // fails. A cut beyond the sync's last write lets it finish.
        const int cut = static_cast<int>(pick() % 14);
        profiles::set_fault_hook([&](profiles::WriteStep, const std::filesystem::path&) { return steps++ >= cut; });
        (void)sync(profile);
        // Removed before the reload, so the restart runs with working writes. The hook also refers
        // to steps and cut, which end with this pass of the loop.
        profiles::set_fault_hook(nullptr);
        // The restart: every record loads and holds what was committed.
        profiles::reset_state();
        ASSERT_TRUE(profiles::listed(profile)) << run;
        const auto read = achievements::read(profile);
        ASSERT_TRUE(read.readable) << run;
        const auto kept = event_ids(read.ledger);
        for (const auto& e : committed) {
            // Just this device's own rounds are required here. The r: events were credited on the
            // server, and a sync that was cut may have stopped before bringing them down; they are
            // checked after the loop.
            if (e.starts_with("m:")) {
                EXPECT_TRUE(kept.count(e)) << run << ": " << e << " lost (cut at " << cut << ")";
            }
        }
        EXPECT_EQ(cloud_binding::state(profile).value("pilot", ""), pilot) << run;
        // The statistics file must have come through the cut as well, not the ledger alone.
        EXPECT_FALSE(player_statistics::data(profile).value("storage_error", false)) << run;
    }
    // With nothing cut, the next sync brings both sides together.
    const auto last = sync(profile);
    // Shows that fifty cut syncs left nothing that blocks a whole one: it must succeed on what is
    // on the device and the server now.
    ASSERT_EQ(last.value("ok", false), true) << last.dump();
    const auto all = event_ids(achievements::data(profile));
    for (const auto& e : committed) EXPECT_TRUE(all.count(e)) << e;
    // After the whole sync the two journals must be equal, not merely contain the committed
    // events.
    EXPECT_EQ(event_ids(server_copy(uid, pilot)["ledger"]), all);
}


// Statistics: backed up after a sync, brought back on a fresh phone, and a restore conflict's
// two choices applied only once both copies sit in an archive read back.
TEST_F(CloudSavesTest, StatisticsAreBackedUpRestoredOnAFreshPhoneAndAConflictChoiceIsArchived) {
    const auto uid = google_login("g-stats");
    const auto a = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    ASSERT_EQ(commit(a, "m:1", 2)["status"], "committed");
    ASSERT_EQ(sync(a).value("ok", false), true);
    // Reads the server again on each call. The statistics are kept in a module of their own, apart
    // from the ledger copy that server_copy returns.
    auto stored = [&] { return server.state()["modules"]["cloud_saves"][uid][pilot]["backup"]; };
    ASSERT_TRUE(run_until([&] { return stored().is_object(); })) << "the backup follows the sync";
    // A separate wait: the server can hold the backup before the device has handled the answer and
    // marked its own state.
    ASSERT_TRUE(run_until([&] { return player_statistics::data(a)["backup"].value("state", "") == "synced"; }));
    const auto contexts = player_statistics::data(a)["contexts"];
    ASSERT_FALSE(contexts.empty());

    // A second attempt with nothing changed uploads nothing.
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    auto again = when_free([&](auto done) { statistics_backup::sync_backup(*svc, a, pilot, false, done); });
    EXPECT_EQ(again.value("state", ""), "synced") << again.dump();
    // Other actions may use this RPC; the one ruled out is the upload.
    for (const auto& r : server.requests("/v2/rpc/qz_pilot_social"))
        EXPECT_NE(records::parse_json(r["body"].get<std::string>(), 1 << 22)->value("action", ""), "statistics_backup");

    // A fresh phone: the roster sync restores the pilot and its statistics.
    use_device(dir.path() / "fresh", "g-stats");
    ASSERT_EQ(profiles::ids().size(), 1u);
    const auto c = profiles::ids().at(0);
    // The pending mark must be gone once the restore is complete, since it stands for a restore
    // that still has to be settled.
    EXPECT_FALSE(cloud_binding::state(c).contains("statistics_restore_pending"));
    const auto restored = player_statistics::data(c);
    // Compared in canonical form, so that the order of keys after the trip through the server does
    // not matter.
    EXPECT_EQ(records::canonical_json(restored["contexts"]), records::canonical_json(contexts));
    EXPECT_EQ(restored["backup"].value("state", ""), "synced");
    EXPECT_EQ(commit(c, "m:1", 2)["status"], "duplicate") << "the dedup index came along: counted once";

    // A restore that met local changes waits for the player's choice.
    auto mark_conflict = [&] {
        // Sets up by hand the state a blocked restore leaves. It takes two records: the statistics
        // ledger, which says that its backup is in conflict, and the binding, which says that a
        // restore is still pending. The resolution has to clear both.
        Record ledger = player_statistics::data(c);
        ledger["backup"]["state"] = "conflict";
        ledger["backup"]["restore_conflict"] = true;
        ASSERT_TRUE(ok(player_statistics::save(c, ledger)));
        Record binding = cloud_binding::state(c);
        binding["statistics_restore_pending"] = true;
        ASSERT_TRUE(ok(cloud_binding::persist(c, binding)));
    };
    mark_conflict();
    auto kept = when_free([&](auto done) { pilot_cloud_sync::resolve_statistics_conflict(*svc, c, pilot, "local", done); });
    ASSERT_EQ(kept.value("ok", false), true) << kept.dump();
    EXPECT_EQ(kept.value("message", ""), "Statistiques locales conservées. Les deux copies ont été archivées.");
    EXPECT_FALSE(cloud_binding::state(c).contains("statistics_restore_pending"));
    const auto archive = kept["statistics_backup"].value("archive", "");
    // Loaded from disk through the normal reader, which proves that the archive can be read back
    // and not merely that a path was returned.
    const auto file = profiles::load_config(archive);
    ASSERT_TRUE(file.loaded()) << archive;
    const auto value = file.config.get_value("conflict", "value");
    EXPECT_EQ(value.value("choice", ""), "local");
    // The archived remote half is the version the server still holds, so choosing "local" has not
    // yet changed the server's backup.
    EXPECT_EQ(value["remote"].value("version", ""), stored().value("version", ""));
    // The local half includes the dedup index; without it the archive could not tell which rounds
    // had already been counted.
    EXPECT_TRUE(value["local"].contains("_dedup"));
    // The kept local statistics are not what the server has, so they are marked as still to be
    // backed up.
    EXPECT_EQ(player_statistics::data(c)["backup"].value("state", ""), "dirty");
    // The same choice again confirms it from its archive, without deciding afresh.
    auto repeated = when_free([&](auto done) { statistics_backup::resolve_restore_conflict(*svc, c, pilot, "local", done); });
    EXPECT_EQ(repeated.value("already_resolved", false), true) << repeated.dump();
    // Once a choice is settled the other one cannot replace it: there is no conflict left to
    // decide.
    EXPECT_EQ(when_free([&](auto done) { statistics_backup::resolve_restore_conflict(*svc, c, pilot, "remote", done); })
                  .value("reason", ""),
              "no_conflict");

    // An archive path that leaves the conflicts folder is refused.
    Record ledger = player_statistics::data(c);
    // The text begins with the conflicts folder, so comparing its start is not enough. Followed
    // step by step, the first ".." leads back to the statistics directory and the second to its
    // parent, which gives x.cfg beside that directory.
    ledger["backup"]["resolution"]["archive"] = player_statistics::directory(c) + "/conflicts/../../x.cfg";
    ASSERT_TRUE(ok(player_statistics::save(c, ledger)));
    // A copy of the archive sits where that path leads: only its place makes it refused.
    ASSERT_TRUE(files::write_file(files::user_path(std::filesystem::path(player_statistics::directory(c)).parent_path().string() + "/x.cfg"),
                                  file.config.encode_to_text()));
    EXPECT_EQ(when_free([&](auto done) { statistics_backup::resolve_restore_conflict(*svc, c, pilot, "local", done); })
                  .value("reason", ""),
              "invalid_archive");

    // "remote": the server's backup replaces the local statistics.
    mark_conflict();
    // Empties the local contexts while keeping the conflict marks just set. The contexts found
    // afterwards can then have come from nowhere but the server's backup.
    ASSERT_TRUE(ok(player_statistics::save(c, [&] {
        Record l = player_statistics::data(c);
        l["contexts"] = Record::object();
        return l;
    }())));
    auto remote = when_free([&](auto done) { pilot_cloud_sync::resolve_statistics_conflict(*svc, c, pilot, "remote", done); });
    ASSERT_EQ(remote.value("ok", false), true) << remote.dump();
    EXPECT_EQ(records::canonical_json(player_statistics::data(c)["contexts"]), records::canonical_json(contexts));
    // Unlike the "local" choice, which ends as dirty, this one leaves both sides equal, so there
    // is nothing to upload.
    EXPECT_EQ(player_statistics::data(c)["backup"].value("state", ""), "synced");
    EXPECT_FALSE(player_statistics::data(c)["backup"].contains("restore_conflict"));
}

TEST_F(CloudSavesTest, ARestoredBackupKeepsOnlyStatisticsKeysAndRecomputesItsBucketKeys) {
    google_login("g-restore-private");
    const auto profile = profiles::ids().at(0);
    // restore_private is called directly with a hand-made row, so this id need not exist on the
    // server.
    const std::string pilot = "p_" + std::string(32, 'a');
    Record stats = player_statistics::fresh(pilot);
    const Record bucket{{"mode", "ramp"}, {"source", "solo"}, {"variant", "standard"}, {"context", {{"track", "docks"}}},
                        {"stats", player_statistics::empty_stats()}};
    // Filed under a key that does not follow from the bucket's own fields, to see whether the
    // restore trusts the key or works it out again.
    stats["contexts"]["not-its-key"] = bucket;
    stats["evil"] = "kept nowhere";
    stats["storage_error"] = true;
    // One entry of the dedup index in the accepted form: key and value are each 64 lower-case hex
    // digits.
    stats["_dedup"] = Record{{std::string(64, 'b'), std::string(64, 'c')}};
    const Record row{{"version", "b3"}, {"statistics", stats}};
    ASSERT_EQ(statistics_backup::restore_private(profile, pilot, row).value("ok", false), true);
    const auto ledger = player_statistics::data(profile);
    EXPECT_FALSE(ledger.contains("evil"));
    EXPECT_FALSE(ledger.contains("storage_error"));
    // The right key is derived from mode, source, variant and context. With the size of 1 below,
    // it shows that the bucket was moved to its key and not copied beside the wrong one.
    const auto key = player_statistics::bucket_key("ramp", "solo", "standard", bucket["context"]);
    EXPECT_TRUE(ledger["contexts"].contains(key)) << ledger["contexts"].dump();
    EXPECT_EQ(ledger["contexts"].size(), 1u);
    // fresh() was given the cloud pilot's id; the restored ledger carries the id of the local
    // profile.
    EXPECT_EQ(ledger.value("pilot_id", ""), profile);
    // The index is read through dedup(), its own accessor, so the restore must have stored it
    // where that function finds it.
    EXPECT_EQ(player_statistics::dedup(profile).value(std::string(64, 'b'), ""), std::string(64, 'c'));

    // The same entry with its key in capitals. An unknown key such as "evil" is dropped and the
    // rest kept, but a malformed index entry refuses the whole backup.
    Record upper = row;
    upper["statistics"]["_dedup"] = Record{{std::string(64, 'B'), std::string(64, 'c')}};
    const auto before = player_statistics::data(profile);
    EXPECT_EQ(statistics_backup::restore_private(profile, pilot, upper).value("reason", ""), "invalid_backup");
    EXPECT_EQ(player_statistics::data(profile), before) << "nothing written";

    // The bad number sits in the legacy totals and not in a context, so the check has to reach
    // that part too. A count below zero refuses the whole backup.
    Record negative = row;
    negative["statistics"]["legacy"] = Record{{"ramp", player_statistics::empty_stats()}};
    negative["statistics"]["legacy"]["ramp"]["rounds"] = -5;
    EXPECT_EQ(statistics_backup::restore_private(profile, pilot, negative).value("reason", ""), "invalid_backup");
    EXPECT_EQ(player_statistics::data(profile), before) << "nothing written";
}

TEST_F(CloudSavesTest, ServerReceiptsAreRecordedOnceAndAMalformedOneSkipsOnlyItself) {
    google_login("g-receipts");
    const auto profile = profiles::ids().at(0);
    const std::string pilot = "p_" + std::string(32, 'd');
    // Builds one server receipt for this test's pilot; a test entry varies its id, its sequence
    // number and the facts of the match.
    auto receipt = [&](const std::string& id, std::int64_t seq, Record facts) {
        return Record{{"pilot", pilot}, {"receipt", id}, {"seq", seq}, {"mode", "coliseum"}, {"facts", facts},
                      {"at", 1767225600000}};
    };
    // Of the four, r1 and r2 count. The second has an id of 700 characters and the third names
    // another pilot; each is passed over without stopping those after it.
    const Record receipts = Record::array({
        receipt("r1", 1, {{"kills", 3}, {"won", true}, {"statistics_draw", true}}),
        receipt(std::string(700, 'x'), 2, {{"kills", 1}}),
        Record{{"pilot", "p_other"}, {"receipt", "r9"}, {"mode", "coliseum"}, {"facts", Record::object()}},
        receipt("r2", 3, {{"damage", 0}, {"statistics_fields", Record::array({"damage"})}}),
    });
    const auto first = player_statistics::record_receipts(profile, pilot, receipts);
    ASSERT_EQ(first.value("ok", false), true) << first.dump();
    const auto totals = player_statistics::statistics(first["ledger"], "coliseum", "server");
    EXPECT_EQ(totals.value("rounds", 0), 2) << "the over-long id and the other pilot's receipt are skipped";
    // The fact called kills is kept as the metric eliminations.
    EXPECT_EQ(totals["metrics"]["eliminations"].value("sum", 0.0), 3.0);
    // The first receipt has no damage fact and adds nothing to this count. The second has 0 and
    // lists the field in statistics_fields, so it is one measurement with the value 0.
    EXPECT_EQ(totals["metrics"]["damage"].value("count", 0), 1) << "a measured 0 counts when named";
    // The sequence reaches 3, that of the last valid receipt; the skipped number 2 does not hold
    // it back.
    EXPECT_EQ(first["ledger"].value("cloud_seq", 0), 3);
    EXPECT_EQ(player_statistics::record_receipts(profile, pilot, receipts).value("duplicate", false), true);
    // The ledger now belongs to the pilot whose receipts it took first, so receipts recorded under
    // another id are refused as a whole.
    EXPECT_EQ(player_statistics::record_receipts(profile, "p_" + std::string(32, 'e'), receipts).value("reason", ""),
              "pilot_identity");
}

// Damage planted in a record file as a dying phone or a bad flash would leave it.
enum class Damage { Unreadable, CutAtALine, OlderBackup, Empty, IllTyped };

// A file that cannot be read gives the same empty text as an empty file.
std::string file_text(const std::filesystem::path& path) {
    const auto read = files::read_file(path, 1 << 24);
    return read.ok() ? read.bytes : std::string();
}

// Writes straight to the path, not through the profile writer, so the file's backup stays as it
// was.
void write_raw(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// `key` names the line a cut ends before and the value an ill-typed file holds in the wrong type.
void plant(Damage damage, const std::string& name, const std::string& section, const std::string& key, const Record& wrong) {
    // Fatal assertions in here return from this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Of the five kinds, Unreadable spoils the backup too; the others
    // leave it whole, so a reader may still fall back on it.
    const auto main = files::user_path(name);
    const auto backup = files::user_path(name + ".bak");
    switch (damage) {
        case Damage::Unreadable:
            write_raw(main, "[sync\n\x01\xff=== not a record file");
            write_raw(backup, "\xff\xfe{{{{");
            break;
        case Damage::CutAtALine: {
            const auto text = file_text(main);
            // Looks for the key at the start of a line, followed by a space or directly by an
            // equals sign, whichever form the file uses.
            const auto at = text.find("\n" + key + " ");
            const auto cut = at != std::string::npos ? at : text.find("\n" + key + "=");
            ASSERT_NE(cut, std::string::npos) << name << " has no line " << key << ":\n" << text;
            // Keeps the line break before the key, so the text ends on a whole line. Nothing in it
            // is malformed; the key and all that followed are simply missing.
            write_raw(main, text.substr(0, cut + 1));
            break;
        }
        case Damage::OlderBackup:
            ASSERT_TRUE(files::exists(backup)) << name;
            write_raw(main, file_text(backup));
            break;
        case Damage::Empty:
            write_raw(main, "");
            break;
        case Damage::IllTyped: {
            // Parsed, changed and encoded again, so the result is a well-formed file in which one
            // value has the wrong type.
            ConfigFile file;
            ASSERT_TRUE(file.parse(file_text(main), 1 << 24).ok) << name;
            file.set_value(section, key, wrong);
            write_raw(main, file.encode_to_text());
            break;
        }
    }
}

const char* const RECOVERED_NOTICE =
    "Les données de ce pilote étaient endommagées sur cet appareil. Elles ont été reprises de sa sauvegarde en ligne ; la copie "
    "endommagée est conservée.";

class DamagedRecordsSyncTest : public CloudSavesTest {
protected:
    // A pilot whose cloud copy holds three rounds and whose ledger's backup holds two.
    void SetUp() override {
        CloudSavesTest::SetUp();
        // The base SetUp is a plain call here, and a fatal assertion inside it would not stop this
        // function.
        if (HasFatalFailure()) return;
        uid = google_login("g-damage");
        profile = profiles::ids().at(0);
        pilot = AccountService::initial_pilot_id(uid);
        // Each commit rewrites the ledger and leaves the previous one as its backup, which is how
        // the backup ends one round behind.
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(commit(profile, "d:" + std::to_string(i), i)["status"], "committed");
        ASSERT_EQ(sync(profile).value("ok", false), true);
        cloud = server_copy(uid, pilot);
        ASSERT_EQ(event_ids(cloud["ledger"]), (std::set<std::string>{"d:1", "d:2", "d:3"}));
        ASSERT_GT(xp_of(cloud["ledger"]), 0);
    }
    std::size_t cloud_pilots() { return server.state()["modules"]["online"][uid]["pilots"].size(); }
    std::string uid, profile, pilot;
    Record cloud;
};

// A ledger or pilot file damaged in each way: the sync never sends it, takes the copy as the
// base it lost, puts the copy back on the device (the damaged file kept aside), and a round
// played after the damage is credited once on top of the copy's.
TEST_F(DamagedRecordsSyncTest, ADamagedLedgerOrPilotFileNeverOverwritesTheCloudCopy) {
    struct Case {
        const char* what;
        bool ledger;  // else the pilot file
        Damage damage;
        bool kept_aside;  // the writer keeps the damaged main file beside the repaired one
    };
    // No copy is expected aside in three cases: the older backup is a whole and valid file, and
    // the two empty files have no content to keep.
    const Case cases[] = {
        {"ledger unreadable", true, Damage::Unreadable, true},
        {"ledger cut at a line", true, Damage::CutAtALine, true},
        {"ledger replaced by its older backup", true, Damage::OlderBackup, false},
        {"ledger empty", true, Damage::Empty, false},
        {"ledger ill-typed", true, Damage::IllTyped, true},
        {"pilot file unreadable", false, Damage::Unreadable, true},
        {"pilot file cut at a line", false, Damage::CutAtALine, true},
        {"pilot file empty", false, Damage::Empty, false},
        {"pilot file ill-typed", false, Damage::IllTyped, true},
    };
    // Shared by all cases, because the pilot and its cloud copy carry on from one to the next and
    // an event id used twice would not count again.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto name = c.ledger ? achievements::path(profile) : profiles::profile_path(profile);
        // Each case starts from good files whose backup is one round older than the copy.
        for (int twice = 0; twice < 2; ++twice) {
            // The first pass puts a good file in the main place and the second pushes that good
            // file into the backup, so nothing spoiled by the case before remains in either.
            const auto loaded = profiles::load_config(name, achievements::LEDGER_MAX_BYTES);
            ASSERT_TRUE(loaded.loaded());
            ASSERT_TRUE(ok(profiles::save_config(loaded.config, name)));
        }
        // Uses the counter before it is raised: the first case commits filler:0 here and late:1
        // after the damage.
        ASSERT_EQ(commit(profile, "filler:" + std::to_string(round), 1)["status"], "committed");
        ASSERT_EQ(sync(profile).value("ok", false), true);
        const Record before = server_copy(uid, pilot);
        if (c.ledger)
            ASSERT_NO_FATAL_FAILURE(plant(c.damage, name, "progress", "data", Record("lost")));
        else
            ASSERT_NO_FATAL_FAILURE(plant(c.damage, name, "driver", "name", Record(12)));
        // Counted before the sync, as copies from earlier cases are still there; the check below
        // asks for one more.
        const auto aside = profiles::damaged_copies(name).size();
        // A round after the damage, where the ledger still takes one (it reads from its backup).
        const auto id = "late:" + std::to_string(++round);
        Record late;
        // The commit may be refused when the ledger itself is damaged. late then stays null, and
        // the copy alone is what the sync must bring back.
        if (commit(profile, id, 2)["status"] == "committed") late = achievements::data(profile)["local_events"][id];
        Record expected = before["ledger"];
        // Applied to the server's copy and not to the device's ledger, since after damage the copy
        // is the base the round has to be added to.
        if (late.is_object()) expected = shared_writer::apply_event(expected, late, profile)["ledger"];

        ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
        const auto result = sync(profile);
        ASSERT_EQ(result.value("ok", false), true) << result.dump();
        EXPECT_EQ(result.value("message", ""), RECOVERED_NOTICE);
        for (const auto& save : sent("save")) {
            // Holds for each save the sync sends, not just the last, so a short-lived loss on the
            // server would be caught as well.
            EXPECT_GE(xp_of(save["ledger"]), xp_of(before["ledger"])) << "a save took XP from the cloud";
            for (const auto& e : event_ids(before["ledger"])) EXPECT_TRUE(event_ids(save["ledger"]).count(e)) << e;
        }
        const Record after = server_copy(uid, pilot);
        // Equality works both ways: a lower total would mean a lost round and a higher one a round
        // credited again.
        EXPECT_EQ(xp_of(after["ledger"]), xp_of(expected)) << "every round once";
        EXPECT_EQ(event_ids(after["ledger"]), event_ids(expected));
        EXPECT_EQ(after["profile"], before["profile"]) << "the pilot file is the copy's";
        EXPECT_EQ(cloud_pilots(), 1u);
        // The device holds the copy again, read whole from its main files.
        const auto read = achievements::read(profile);
        EXPECT_TRUE(read.readable && !read.from_backup);
        // The server's ledger goes through migrated() first, so both sides are compared in the
        // same form.
        EXPECT_TRUE(ledger_json::same(read.ledger, achievements::migrated(after["ledger"])));
        EXPECT_EQ(profiles::load_config(profiles::profile_path(profile)).source, profiles::LoadSource::Main);
        EXPECT_EQ(profiles::title(profile), after["name"].get<std::string>());
        // Checked for the cases that promise a copy; the others make no claim about the number.
        if (c.kept_aside) {
            EXPECT_EQ(profiles::damaged_copies(name).size(), aside + 1);
        }
        // And it is in step: the next sync sends nothing and says nothing.
        ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
        const auto again = sync(profile);
        EXPECT_EQ(again.value("ok", false), true) << again.dump();
        // The notice belongs to the sync that recovered the data and must not come back on the
        // next one.
        EXPECT_FALSE(again.contains("message"));
        EXPECT_TRUE(sent("save").empty());
    }
}

// Without a cloud copy to take back, a damaged ledger or pilot file is refused: nothing is sent
// and the files stay as they are.
TEST_F(DamagedRecordsSyncTest, WithoutACopyADamagedPilotIsNotSentAndItsFilesStay) {
    for (const bool ledger : {true, false}) {
        SCOPED_TRACE(ledger ? "ledger" : "pilot file");
        // This pilot has not been synced, so the server has no copy of it to take back.
        const auto second = profiles::create(ledger ? "Second" : "Troisième");
        ASSERT_FALSE(second.empty());
        ASSERT_EQ(commit(second, "s:1", 1)["status"], "committed");
        ASSERT_EQ(commit(second, "s:2", 2)["status"], "committed");
        const auto name = ledger ? achievements::path(second) : profiles::profile_path(second);
        // The section and the wrong value are left empty because a cut uses neither; the key alone
        // decides where the file ends.
        ASSERT_NO_FATAL_FAILURE(plant(Damage::CutAtALine, name, "", ledger ? "data" : "name", Record()));
        const auto damaged = file_text(files::user_path(name));
        ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
        const auto result = sync(second);
        // The default is the opposite of what is expected, so an answer without ok fails here too.
        EXPECT_EQ(result.value("ok", true), false);
        EXPECT_EQ(result.value("reason", ""), "damaged");
        EXPECT_EQ(result.value("message", ""),
                  "Les données de ce pilote sont endommagées sur cet appareil. Elles ne sont pas envoyées à la sauvegarde ; les "
                  "fichiers sont conservés.");
        EXPECT_TRUE(sent("save").empty());
        EXPECT_EQ(file_text(files::user_path(name)), damaged);
        // The one cloud pilot is the one made in SetUp: no copy was created from the damaged data.
        EXPECT_EQ(cloud_pilots(), 1u);
        // Taken away so that the second pass starts with the same single pilot as the first.
        ASSERT_TRUE(ok(profiles::remove_local(second)));
    }
}

// A damaged binding is tied again to the account's cloud pilot, by the id it or its backup still
// names, else by the journal: no second cloud pilot is minted, and a round played meanwhile is
// credited once on top of the copy. A roster sync meanwhile restores no second local copy.
TEST_F(DamagedRecordsSyncTest, ADamagedBindingIsTiedAgainToItsCloudPilotAndMintsNoOther) {
    struct Case {
        const char* what;
        Damage damage;
        bool backup;  // its backup stays beside it
        Record wrong;
        const char* key;
        bool roster;  // a roster sync runs first
    };
    // The cases differ in where the lost id can still be found. With a backup left whole it can
    // come from there; with no backup, or one spoiled too, the journal has to lead back to the
    // cloud pilot.
    const Case cases[] = {
        {"empty, backup kept", Damage::Empty, true, Record(), "state", false},
        {"empty, no backup", Damage::Empty, false, Record(), "state", true},
        {"state ill-typed, no backup", Damage::IllTyped, false, Record(5), "state", false},
        {"cut at a line, no backup", Damage::CutAtALine, false, Record(), "state", false},
        {"unreadable with its backup", Damage::Unreadable, true, Record(), "state", true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sync(profile).value("ok", false), true);
        ASSERT_EQ(sync(profile).value("ok", false), true);  // a whole backup of the binding
        const Record before = server_copy(uid, pilot);
        const auto name = cloud_binding::path(profile);
        ASSERT_TRUE(files::exists(files::user_path(name + ".bak")));
        // Removed before the damage is planted, so the reader has no second file to fall back on.
        if (!c.backup) std::filesystem::remove(files::user_path(name + ".bak"));
        ASSERT_NO_FATAL_FAILURE(plant(c.damage, name, "sync", c.key, c.wrong));
        // Makes sure the damage is noticed by the reader; otherwise the sync would run on a good
        // binding and prove nothing.
        ASSERT_TRUE(cloud_binding::read(profile).damaged);
        const auto id = "bound:" + std::to_string(++round);
        // Played while the binding is damaged: a round is still taken, as the ledger is a file of
        // its own.
        ASSERT_EQ(commit(profile, id, 3)["status"], "committed");
        const Record late = achievements::data(profile)["local_events"][id];
        // Worked out from the server's copy as it was before the damage, with the late round added
        // once.
        const auto expected = xp_of(shared_writer::apply_event(before["ledger"], late, profile)["ledger"]);

        if (c.roster) {
            // This path has no callback. The wait depends on sync_pilots raising syncing_pilots
            // before it returns, and the text for the player is read from the service instead of
            // from a result.
            svc->sync_pilots();
            ASSERT_TRUE(run_until([&] { return !svc->syncing_pilots; }));
            // A pilot whose binding cannot be read could pass for one missing from this phone, and
            // the roster would then bring it back a second time.
            EXPECT_EQ(profiles::ids().size(), 1u) << "no second local copy of the pilot";
            EXPECT_EQ(svc->pilot_sync_notice,
                      "Le lien de ce pilote avec sa sauvegarde était endommagé. Il a été rétabli sans créer de nouveau pilote.");
        } else {
            const auto result = sync(profile);
            ASSERT_EQ(result.value("ok", false), true) << result.dump();
            EXPECT_EQ(result.value("message", ""),
                      "Le lien de ce pilote avec sa sauvegarde était endommagé. Il a été rétabli sans créer de nouveau pilote.");
        }
        EXPECT_EQ(cloud_pilots(), 1u) << "no second cloud pilot";
        // The same id as before the damage, so the tie was restored to the old cloud pilot and not
        // to a new one.
        EXPECT_EQ(cloud_binding::state(profile).value("pilot", ""), pilot);
        EXPECT_FALSE(cloud_binding::read(profile).damaged);
        const Record after = server_copy(uid, pilot);
        EXPECT_EQ(xp_of(after["ledger"]), expected) << "the late round once, nothing of the copy lost";
        EXPECT_TRUE(event_ids(after["ledger"]).count(id));
        // The device and the server end with the same ledger, so tying the pilot again has also
        // completed the merge.
        EXPECT_TRUE(ledger_json::same(achievements::data(profile), achievements::migrated(after["ledger"])));
    }
}

}  // namespace
}  // namespace velkstra::test_support
