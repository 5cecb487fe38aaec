// The roster sync of a Google account against the local game server: copies restored from the
// cloud, pilots deleted on the server removed, a new account's first pilot bound, hostile copies
// refused, a server failing half-way losing nothing; and the deletion receipt that stops the
// guest login from creating an account.
#include <gtest/gtest.h>

#include <set>

#include "account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/services/privacy_request.hpp"

namespace velkstra::test_support {
namespace {

// One pilot as the server holds it, for seed(). The name goes into both the entry and the profile
// text; a test that needs a damaged copy overwrites one field afterwards. No version is given,
// since the server hands it out: v1 for a new copy, v2 when a v1 copy is seeded over.
Record copy(const std::string& id, const std::string& name, int xp) {
    return Record{{"id", id}, {"name", name}, {"profile", pilot_text(name)}, {"ledger", {{"xp", {{"total", xp}}}}}};
}

std::set<std::string> titles() {
    std::set<std::string> out;
    for (const auto& id : profiles::ids()) out.insert(profiles::title(id));
    return out;
}

// The usual path of a test: log in with a Google id of its own, seed the server's copies for the
// uid that comes back, arm a server fault if one is needed, then sync and compare both sides. The
// login already runs a first roster sync, so the account starts with one bound pilot.
class RosterSyncTest : public GoogleAccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // Drops the deletion requests held in memory; one left over from another test would stop a
        // guest login from creating its account.
        privacy_request::reset();
        quiet_statistics_backup();
        ASSERT_NO_FATAL_FAILURE(start_google_service());
    }
    // Both callbacks belong to the class and outlive a test, while the lambdas a test installs
    // refer to its local variables. They are therefore cleared here, before the next test can
    // reach them.
    void TearDown() override {
        AccountService::set_pilot_sync(nullptr);
        AccountService::set_statistics_backup(nullptr);
        privacy_request::reset();
        AccountTest::TearDown();
    }
    void sync_again() {
        svc->sync_pilots();
        ASSERT_TRUE(run_until([&] { return !svc->syncing_pilots; }));
    }
    // Places copies on the server as if another device had saved them; this device learns of them
    // at its next sync. The deleted list takes cloud ids, not local profile ids.
    void seed(const std::string& uid, Record pilots, Record deleted = Record::array()) {
        ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid}, {"pilots", pilots}, {"deleted", deleted}}));
    }
};

// The login alone does the work here: it leaves one local pilot, bound to the account and
// uploaded. The binding is what joins the local profile id to the cloud id.
TEST_F(RosterSyncTest, ANewAccountsFirstPilotTakesTheInitialCloudIdOfTheAccount) {
    const auto uid = google_login("g-new");
    ASSERT_EQ(profiles::ids().size(), 1u);
    const auto binding = cloud_binding::state(profiles::ids()[0]);
    EXPECT_EQ(binding.value("account", ""), uid);
    EXPECT_EQ(binding.value("pilot", ""), AccountService::initial_pilot_id(uid)) << "every device derives the same id";
    EXPECT_EQ(binding.value("version", ""), "v1") << "then synced: its copy is on the server";
    EXPECT_EQ(svc->pilot_roster_ready, uid);
    const auto copies = server.state()["modules"]["online"][uid]["pilots"];
    ASSERT_TRUE(copies.contains(AccountService::initial_pilot_id(uid)));
    EXPECT_EQ(profiles::active(), profiles::ids()[0]);
}

TEST_F(RosterSyncTest, CopiesAreRestoredAndPilotsDeletedOnTheServerLeaveTheDevice) {
    const auto uid = google_login("g-restore");
    const auto first = profiles::ids().at(0);
    // The device's own first pilot is listed as deleted and two unknown copies are added, so a
    // single sync has to remove one and restore two: 1 - 1 + 2 leaves 2 profiles.
    seed(uid, Record::array({copy("p_aaaa", "Zoé", 120), copy("p_bbbb", "Rex", 40)}),
         Record::array({AccountService::initial_pilot_id(uid)}));
    std::vector<std::string> synced;
    // Takes the place of the cloud sync of a single pilot and writes no binding. The versions
    // found below therefore come from the restore itself, and synced records which profiles the
    // roster sync passed on and in what order.
    AccountService::set_pilot_sync([&](AccountService&, const std::string& profile, AccountService::RpcDone done) {
        synced.push_back(profile);
        done(Record{{"ok", true}, {"pilot", cloud_binding::state(profile).value("pilot", "")}});
    });
    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice, "");
    EXPECT_FALSE(profiles::listed(first)) << "its copy was deleted on the server";
    ASSERT_EQ(profiles::ids().size(), 2u);
    EXPECT_EQ(titles(), (std::set<std::string>{"Zoé", "Rex"})) << "the restored pilots bear the names of their texts";
    for (const auto& id : profiles::ids()) {
        const auto binding = cloud_binding::state(id);
        EXPECT_EQ(binding.value("account", ""), uid);
        EXPECT_EQ(binding.value("version", ""), "v1");
        EXPECT_FALSE(binding.contains("statistics_restore_pending")) << "the server holds no statistics backup";
        const int xp = binding.value("pilot", "") == "p_aaaa" ? 120 : 40;
        EXPECT_EQ(achievements::data(id)["xp"].value("total", 0), xp);
    }
    EXPECT_EQ(synced, profiles::ids()) << "every pilot synced, in roster order";

    sync_again();
    EXPECT_EQ(profiles::ids().size(), 2u) << "a second sync restores nothing again";
}

// The pilot is gone from the roster once the registry is saved: a file the deletion could not
// remove is left to the next start's sweep and stops neither the sync nor what follows it.
TEST_F(RosterSyncTest, ADeletionLeavingAFileBehindStillCountsAsDone) {
    const auto uid = google_login("g-leftover");
    const auto first = profiles::ids().at(0);
    const std::string stuck = profiles::profile_path(first);
    // Makes the removal of this one file fail and lets every other write step through, so the
    // registry can be saved without the pilot while its text stays on disk.
    profiles::set_fault_hook([&](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Remove && p.filename() == stuck;
    });
    seed(uid, Record::array({copy("p_aaaa", "Zoé", 120)}), Record::array({AccountService::initial_pilot_id(uid)}));
    sync_again();
    EXPECT_FALSE(profiles::listed(first));
    EXPECT_TRUE(files::exists(files::user_path(stuck))) << "the fault did keep the file";
    EXPECT_EQ(svc->pilot_sync_notice, "");
    EXPECT_EQ(titles(), (std::set<std::string>{"Zoé"})) << "the missing copy was still restored";

    // The one-pilot sync told by the server that its copy is deleted answers success too.
    const auto zoe = profiles::ids().at(0);
    const std::string zoe_file = profiles::profile_path(zoe);
    profiles::set_fault_hook([&](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Remove && p.filename() == zoe_file;
    });
    // The next call on this path gets this answer in place of the server's own, so the pull
    // reports the copy as deleted although the server still holds it.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "answer"},
                                      {"payload", {{"ok", true}, {"deleted", true}}}}));
    std::optional<Record> result;
    pilot_cloud_sync::sync(*svc, zoe, [&](Record r) { result = std::move(r); });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (Record{{"ok", true}, {"deleted", true}})) << result->dump();
    EXPECT_FALSE(profiles::listed(zoe));
    // The installed hook refers to zoe_file, so it is removed while that string still exists.
    profiles::set_fault_hook(nullptr);
}

// The cloud sync of one pilot after the first sync made its copy: which side moved decides.
TEST_F(RosterSyncTest, TheSideThatMovedWinsAndTwoMovedSidesAreAConflictThatWritesNothing) {
    // The stages share one pilot, and each starts from the state the sync before it agreed on:
    // first 300, then 420, which is the base that both sides leave in the conflict.
    const auto uid = google_login("g-sync");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    auto server_copy = [&] { return server.state()["modules"]["online"][uid]["pilots"][pilot]; };
    auto local_xp = [&] { return achievements::data(profile)["xp"].value("total", 0); };
    ASSERT_EQ(server_copy()["version"], "v1");

    // Another device moved the copy on: its ledger and its text are taken, nothing is sent back.
    seed(uid, Record::array({copy(pilot, "Zoé", 300)}));
    // Counts the save actions in the request log. The same path also carries the list, the pull
    // and other actions, so the body has to be parsed to tell them apart; a body that does not
    // parse adds nothing.
    auto saves_sent = [&] {
        std::size_t n = 0;
        for (const auto& r : server.requests("/v2/rpc/qz_online")) {
            const auto payload = records::parse_json(r["body"].get<std::string>(), 1 << 22);
            n += payload && payload->value("action", "") == "save";
        }
        return n;
    };
    const auto saves = saves_sent();
    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice, "");
    EXPECT_EQ(local_xp(), 300);
    EXPECT_EQ(profiles::title(profile), "Zoé");
    EXPECT_EQ(cloud_binding::state(profile).value("version", ""), "v2");
    EXPECT_EQ(server_copy()["version"], "v2") << "no save: both sides agree";
    EXPECT_EQ(saves_sent(), saves) << "nothing saved back";

    // Only this device moved: its ledger is saved over the copy it was based on.
    Record mine = achievements::data(profile);
    mine["xp"]["total"] = 420;
    ASSERT_TRUE(ok(achievements::save(profile, mine)));
    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice, "");
    EXPECT_EQ(server_copy()["ledger"]["xp"].value("total", 0), 420);
    EXPECT_EQ(cloud_binding::state(profile).value("version", ""), server_copy()["version"]);

    // Both moved: the conflict is told, neither copy is touched.
    mine["xp"]["total"] = 500;
    ASSERT_TRUE(ok(achievements::save(profile, mine)));
    seed(uid, Record::array({copy(pilot, "Zoé", 450)}));
    const auto theirs = server_copy()["version"];
    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice,
              "La progression de ce pilote doit être réconciliée avec sa sauvegarde. Les deux copies sont conservées.");
    EXPECT_EQ(local_xp(), 500);
    EXPECT_EQ(server_copy()["version"], theirs);
    EXPECT_EQ(server_copy()["ledger"]["xp"].value("total", 0), 450);
}

// The binding is written directly, since a login binds a pilot to its own account. The sync has to
// stop at the account check: the foreign binding stays as it was, and p_foreign does not appear
// under this uid.
TEST_F(RosterSyncTest, APilotBoundToAnotherAccountIsNotSyncedUnderThisOne) {
    const auto uid = google_login("g-other-binding");
    const auto profile = profiles::ids().at(0);
    Record foreign{{"account", "someone-else"}, {"pilot", "p_foreign"}, {"version", "v3"}, {"seq", 3},
                   {"ledger_hash", ""},         {"profile_hash", ""}};
    ASSERT_TRUE(ok(cloud_binding::persist(profile, foreign)));
    std::optional<Record> result;
    pilot_cloud_sync::sync(*svc, profile, [&](Record r) { result = std::move(r); });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(result->value("reason", ""), "account");
    EXPECT_EQ(result->value("message", ""), "Ce pilote est lié à un autre compte. Reconnecte ce compte ou restaure un autre pilote.");
    EXPECT_EQ(cloud_binding::state(profile), foreign);
    EXPECT_FALSE(server.state()["modules"]["online"][uid]["pilots"].contains("p_foreign"));
}

TEST_F(RosterSyncTest, ASyncWaitsForTheLockOfAnotherLiveOperationAndTakesAStaleOneAtOnce) {
    google_login("g-lock");
    const auto profile = profiles::ids().at(0);
    auto sync_now = [&](std::optional<Record>& out) { pilot_cloud_sync::sync(*svc, profile, [&](Record r) { out = r; }); };

    // Held by a live operation: the sync waits, and goes on once it is released.
    auto* other = add_service();
    // A deadline one minute ahead, well beyond what these frames take, so the lock does not simply
    // run out. What frees it must be the unlock or, in the second half, the end of its owner.
    const auto far = clock::monotonic_msec() + 60000;
    const auto token = pilot_cloud_sync::try_lock(*other, profile, far);
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(pilot_cloud_sync::try_lock(*svc, profile, far).empty()) << "one holder at a time";
    std::optional<Record> first;
    sync_now(first);
    run_frames(20);
    EXPECT_FALSE(first.has_value()) << "still waiting for the lock";
    // The token lets an operation release only the lock it holds itself; a wrong one changes
    // nothing.
    pilot_cloud_sync::unlock(profile, "not-the-token");
    run_frames(5);
    EXPECT_FALSE(first.has_value()) << "another token does not release it";
    pilot_cloud_sync::unlock(profile, token);
    ASSERT_TRUE(run_until([&] { return first.has_value(); }));
    EXPECT_EQ(first->value("ok", false), true) << first->dump();

    // Held by an operation whose owner is gone: taken over at once.
    ASSERT_FALSE(pilot_cloud_sync::try_lock(*other, profile, far).empty());
    // The free is only queued, so a frame has to pass before the owner is really gone and its lock
    // counts as stale.
    other->queue_free();
    run_frames(1);
    std::optional<Record> second;
    sync_now(second);
    ASSERT_TRUE(run_until([&] { return second.has_value(); }));
    EXPECT_EQ(second->value("ok", false), true) << second->dump();
    EXPECT_FALSE(pilot_cloud_sync::try_lock(*svc, profile, far).empty()) << "and released after the sync";
}

// Two kinds of refusal are told apart: contract for an answer that is a record but breaks the
// expected form, service for one that is no record at all. Either way the sync ends with ok false
// and the next case starts from unchanged files.
TEST_F(RosterSyncTest, DamagedOrHostileAnswersToASyncAreRefusedAndWriteNothing) {
    const auto uid = google_login("g-damaged");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    // The pilot's text, ledger and binding, read as raw bytes and joined, so one comparison finds
    // a change in any of the three.
    auto files_now = [&] {
        std::string all;
        for (const auto& name : {profiles::profile_path(profile), achievements::path(profile), cloud_binding::path(profile)})
            all += files::read_file(files::user_path(name)).bytes + "\n--\n";
        return all;
    };
    const Record ledger{{"xp", {{"total", 900}}}};
    const Record good{{"name", "Zoé"}, {"profile", pilot_text("Zoé")}, {"ledger", ledger}, {"seq", 4}};
    // Wraps a copy in an otherwise valid pull answer. The fields in top are written last and
    // replace the defaults, so a case can spoil the version while the copy itself stays good.
    auto pulled = [&](Record value, Record top = Record::object()) {
        Record answer{{"ok", true}, {"found", true}, {"deleted", false}, {"version", "v7"}, {"pilot_age", 1}, {"value", value}};
        for (auto& [k, v] : top.items()) answer[k] = v;
        return answer;
    };
    Record no_ledger = good;
    no_ledger.erase("ledger");
    Record bot_text = good;
    bot_text["profile"] = pilot_text("[BOT] Zoé");
    Record garbage_text = good;
    garbage_text["profile"] = "[driver\n";
    struct Case {
        const char* what;
        Record answer;
        const char* reason;
    };
    const Case cases[] = {
        {"a copy without its ledger", pulled(no_ledger), "contract"},
        {"a copy without a version", pulled(good, {{"version", ""}}), "contract"},
        {"a copy that is no record", pulled(Record::array()), "contract"},
        {"a text with a name reserved for bots", pulled(bot_text), "contract"},
        {"a text that does not parse", pulled(garbage_text), "contract"},
        {"an answer that is no record", Record::array({1, 2}), "service"},
    };
    const auto before = files_now();
    for (const auto& c : cases) {
        ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "answer"}, {"payload", c.answer}}));
        std::optional<Record> result;
        pilot_cloud_sync::sync(*svc, profile, [&](Record r) { result = std::move(r); });
        ASSERT_TRUE(run_until([&] { return result.has_value(); })) << c.what;
        // The default is the opposite of the expected value, so a result with no ok field fails
        // the check instead of passing by luck.
        EXPECT_EQ(result->value("ok", true), false) << c.what;
        EXPECT_EQ(result->value("reason", ""), c.reason) << c.what;
        EXPECT_EQ(files_now(), before) << c.what << ": nothing written";
    }
    // A save answered without its new version is no save either.
    Record mine = achievements::data(profile);
    mine["xp"]["total"] = 77;
    ASSERT_TRUE(ok(achievements::save(profile, mine)));
    const auto binding = cloud_binding::state(profile);
    ASSERT_TRUE(server.control(
        Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "answer"}, {"skip", 1}, {"payload", {{"saved", true}}}}));
    std::optional<Record> result;
    pilot_cloud_sync::sync(*svc, profile, [&](Record r) { result = std::move(r); });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(result->value("reason", ""), "contract");
    // The binding must keep the old version: storing one the server never confirmed would make the
    // next sync judge both sides against a wrong base.
    EXPECT_EQ(cloud_binding::state(profile), binding);
    EXPECT_EQ(pilot, binding.value("pilot", ""));
}

// A generated name is the word Pilote followed by digits, and each refusal adds a digit: 5 digits
// on the first try, 10 on the sixth and last. Two refusals thus make three saves, with names of
// 11, 12 and 13 bytes.
TEST_F(RosterSyncTest, AGeneratedNameIsReservedAndDrawnAgainLongerWhileTaken) {
    auto saves = [&] {
        std::vector<Record> out;
        for (const auto& r : server.requests("/v2/rpc/qz_online")) {
            const auto payload = records::parse_json(r["body"].get<std::string>(), 1 << 20);
            if (payload && payload->value("action", "") == "save") out.push_back(*payload);
        }
        return out;
    };
    // Has to be called before the login, because the first sync runs within it and uses up the
    // skipped calls. After count refusals the server answers for itself again.
    auto taken = [&](int count) {
        // The list, the pull and the capabilities probe pass; then `count` saves meet a taken name.
        ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "answer"}, {"skip", 3},
                                          {"count", count}, {"payload", {{"saved", false}, {"reason", "name_taken"}}}}));
    };
    taken(2);
    const auto uid = google_login("g-names");
    const auto profile = profiles::ids().at(0);
    ASSERT_EQ(svc->pilot_sync_notice, "");
    auto sent = saves();
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i]["automatic_name"], true);
        EXPECT_EQ(sent[i]["name"].get<std::string>().size(), std::string("Pilote").size() + 5 + i) << "5, 6 then 7 digits";
    }
    EXPECT_EQ(profiles::title(profile), sent.back()["name"]);
    const auto copies = server.state()["modules"]["online"][uid]["pilots"];
    EXPECT_EQ(copies[AccountService::initial_pilot_id(uid)]["name"], sent.back()["name"]);

    // Taken six times: nothing is saved, the pilot keeps the last name drawn, the next sync retries.
    bool out = false;
    svc->sign_out([&] { out = true; });
    ASSERT_TRUE(run_until([&] { return out; }));
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    taken(6);
    const auto second = google_login("g-names-2");
    EXPECT_EQ(svc->pilot_sync_notice, "Le nom automatique n’a pas encore pu être réservé. Nouvelle tentative à la "
                                      "reconnexion. Tes données locales sont conservées.");
    sent = saves();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.back()["name"].get<std::string>().size(), std::string("Pilote").size() + 10);
    EXPECT_EQ(profiles::title(profiles::ids().at(0)), sent.back()["name"]);
    // Either no entry for the account or an entry without pilots proves that nothing was saved.
    // The contains() test comes first, so the inner lookup runs only for a known account.
    EXPECT_FALSE(server.state()["modules"]["online"].contains(second) &&
                 !server.state()["modules"]["online"][second]["pilots"].empty());

    // Under the same session every other sync of the pilot (another page's node, a second
    // attempt) gives the same failure without reserving again; that node shows the notice too.
    AccountService* other = add_service();
    ASSERT_TRUE(run_until([&] { return other->session.has_value(); }));
    // The six refusals are used up and the log starts empty, so a node that tried to reserve would
    // leave a save in it. The failure must come from what is remembered for the session, which
    // both nodes share.
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    for (AccountService* node : {svc, other}) {
        std::optional<Record> again;
        pilot_cloud_sync::sync(*node, profiles::ids().at(0), [&](Record r) { again = std::move(r); });
        ASSERT_TRUE(run_until([&] { return again.has_value(); }));
        EXPECT_EQ(again->value("reason", ""), "names_unavailable");
    }
    EXPECT_TRUE(saves().empty()) << "one reservation per session, not one per sync";
    EXPECT_EQ(other->pilot_sync_notice, svc->pilot_sync_notice);

    // A reconnection tries again.
    out = false;
    svc->sign_out([&] { out = true; });
    ASSERT_TRUE(run_until([&] { return out; }));
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    // Six more saves show that signing out forgot the earlier failure, though the same account
    // signs in again.
    taken(6);
    google_login("g-names-2");
    EXPECT_EQ(saves().size(), 6u);
}

TEST_F(RosterSyncTest, AReservationThatFailsForAGuestReachesThePagesNode) {
    // A guest has no roster sync: the online page's own node runs the sync, and the pilots and
    // account pages read another node.
    AccountService* pages = add_service();
    std::string pilot;
    AccountService* page = nullptr;
    // page is filled in by the helper. A fatal assertion inside it returns only from the helper,
    // so the macro is what ends the test here before a null page is used.
    ASSERT_NO_FATAL_FAILURE(sign_in_new_guest(server, pilot, page));
    ASSERT_TRUE(run_until([&] { return pages->session.has_value(); }));
    // One call fewer to skip than for a Google account: with no roster sync there is no list, and
    // only the pull and the capabilities probe come before the saves.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "answer"}, {"skip", 2},
                                      {"count", 6}, {"payload", {{"saved", false}, {"reason", "name_taken"}}}}));
    std::optional<Record> result;
    pilot_cloud_sync::sync(*page, profiles::active(), [&](Record r) { result = std::move(r); });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(result->value("reason", ""), "names_unavailable");
    EXPECT_EQ(pages->pilot_sync_notice, result->value("message", "")) << "the pilots page reads this node";
}

// A spoiled copy must leave the roster as the login made it. Each case uses an account of its own,
// g-hostile-0 to g-hostile-4, and signs out at the end, so one refusal cannot affect the next.
TEST_F(RosterSyncTest, HostileCopiesAreRefusedAndNothingLocalChanges) {
    struct Case {
        const char* what;
        Record entry;
    };
    Record bad_ledger = copy("p_bad", "Zoé", 1);
    bad_ledger["ledger"] = "lots";
    Record bot = copy("p_bad", "Zoé", 1);
    bot["profile"] = pilot_text("[BOT] Rex");
    Record garbage = copy("p_bad", "Zoé", 1);
    garbage["profile"] = "[driver\nname=";
    Record control = copy("p_bad", "Zoé", 1);
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, the e would become part of the escape and be lost from the name.
    control["profile"] = pilot_text("Zo\x07" "e");
    // This text has the usual form but says that a name was chosen without giving one, so it tests
    // the rule on names and not the parser.
    Record nameless = copy("p_bad", "Zoé", 1);
    nameless["profile"] = "[identity]\nname_chosen=true\n";
    const Case cases[] = {{"ledger not a record", bad_ledger},
                          {"a name reserved for bots", bot},
                          {"a text that does not parse", garbage},
                          {"a control character in the name", control},
                          {"no name at all", nameless}};
    int n = 0;
    for (const auto& c : cases) {
        const auto uid = google_login("g-hostile-" + std::to_string(n++));
        const auto before = profiles::ids();
        seed(uid, Record::array({c.entry}));
        sync_again();
        EXPECT_EQ(svc->pilot_sync_notice, "Impossible de charger tous tes pilotes. Réessaie.") << c.what;
        EXPECT_EQ(profiles::ids(), before) << c.what;
        bool out = false;
        svc->sign_out([&] { out = true; });
        ASSERT_TRUE(run_until([&] { return out; }));
    }
}

// Copies are restored one after another, so a break keeps Zoé, already written, and leaves out
// only Rex. The retry goes through the list again and adds just the missing pilot.
TEST_F(RosterSyncTest, AServerFailingHalfWayKeepsWhatWasRestoredAndTheRetryFinishes) {
    const auto uid = google_login("g-halfway");
    const auto first = profiles::ids().at(0);
    seed(uid, Record::array({copy("p_aaaa", "Zoé", 120), copy("p_bbbb", "Rex", 40)}));
    // The list and the first pull pass, the second pull finds the server gone.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "down"}, {"skip", 2}}));
    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice, "Impossible de charger tous tes pilotes. Réessaie.");
    EXPECT_TRUE(profiles::listed(first));
    EXPECT_EQ(titles(), (std::set<std::string>{profiles::title(first), "Zoé"}));

    sync_again();
    EXPECT_EQ(svc->pilot_sync_notice, "");
    EXPECT_EQ(titles(), (std::set<std::string>{profiles::title(first), "Zoé", "Rex"})) << "no second copy of Zoé";
}

// A restored pilot exists locally before its statistics have come back. If they fail, the profile
// stays listed and is marked as pending for its account and cloud id; a second restore_copy for
// the same id goes on with that profile.
TEST_F(RosterSyncTest, ARestoreWaitingForItsStatisticsIsResumedNotDuplicated) {
    const auto uid = google_login("g-stats");
    seed(uid, Record::array({copy("p_aaaa", "Zoé", 120)}));
    Record answer{{"ok", false}, {"reason", "service"}};
    int restores = 0;
    // The lambda refers to answer, so assigning a new record later changes what the next call is
    // told without installing another callback. restore is a bool and adds 1 only when a restore
    // is asked for.
    AccountService::set_statistics_backup([&](AccountService&, const std::string&, const std::string& pilot, bool restore,
                                              AccountService::RpcDone done) {
        EXPECT_EQ(pilot, "p_aaaa");
        restores += restore;
        done(answer);
    });
    std::optional<Record> result;
    svc->restore_copy("p_aaaa", [&](Record r) { result = r; });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(result->value("reason", ""), "statistics_restore");
    const auto profile = result->value("profile", "");
    ASSERT_TRUE(profiles::listed(profile));
    EXPECT_EQ(AccountService::pending_restore(uid, "p_aaaa"), profile);
    const auto count = profiles::ids().size();

    answer = Record{{"ok", true}, {"state", "synced"}};
    result.reset();
    svc->restore_copy("p_aaaa", [&](Record r) { result = r; });
    ASSERT_TRUE(run_until([&] { return result.has_value(); }));
    EXPECT_EQ(result->value("ok", false), true) << result->dump();
    EXPECT_EQ(result->value("profile", ""), profile);
    EXPECT_EQ(profiles::ids().size(), count) << "the same pilot finished, no second one";
    EXPECT_EQ(AccountService::pending_restore(uid, "p_aaaa"), "");
    EXPECT_EQ(restores, 2);
}

// With a request pending, the login may only find an existing account and not make one. There is
// none for this device, so it is refused, and the query of the one login sent shows why.
TEST_F(RosterSyncTest, ARememberedDeletionRequestKeepsTheGuestLoginFromCreatingAnAccount) {
    ASSERT_TRUE(ok(privacy_request::remember("u-gone", "del_42")));
    EXPECT_TRUE(files::exists(files::user_path("privacy_request.cfg")));
    const auto accounts = server.state()["users"].size();
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
    ASSERT_TRUE(svc->choose_guest());
    ASSERT_TRUE(run_until([&] { return svc->auth_notice == "Connexion refusée. Réessaie."; })) << svc->message;
    EXPECT_FALSE(svc->session);
    const auto logins = server.requests("/v2/account/authenticate/device");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["query"].value("create", ""), "false");
    EXPECT_EQ(server.state()["users"].size(), accounts) << "no account was made behind the request's back";

    ASSERT_TRUE(ok(privacy_request::clear("u-gone")));
    EXPECT_FALSE(privacy_request::pending());
    EXPECT_FALSE(files::exists(files::user_path("privacy_request.cfg"))) << "no request left: no file";
    std::optional<bool> signed_in;
    // With the request cleared the same login goes through, which shows that the refusal came from
    // the request and not from the device.
    svc->authenticate([&](bool v) { signed_in = v; });
    ASSERT_TRUE(run_until([&] { return signed_in.has_value(); }));
    EXPECT_TRUE(*signed_in) << svc->message;
}

// The declaration stored in the binding decides what is sent. One equal to it is not sent again; a
// changed one goes out with the stored one as its baseline, null the first time, and then takes
// its place in the binding.
TEST_F(RosterSyncTest, AnEditedDeclarationOfABoundPilotIsBackedUpOnceEvenWithTheNetworkClosed) {
    const auto uid = google_login("g-age");
    const auto profile = profiles::ids().at(0);
    const auto pilot = AccountService::initial_pilot_id(uid);
    seed(uid, Record::array({copy(pilot, "Zoé", 0)}));
    auto age_saves = [&] {
        std::vector<Record> out;
        for (const auto& r : server.requests("/v2/rpc/qz_online")) {
            const auto payload = records::parse_json(r["body"].get<std::string>(), 1 << 16);
            if (payload && payload->value("action", "") == "age_save") out.push_back(*payload);
        }
        return out;
    };
    // Plays an edit as the gate would report it: one publish when the edit opens and one when it
    // closes. The declaration, the editing flag and the band must all be set before the second
    // publish, which announces what the gate holds at that moment.
    auto edit = [&](const char* range, std::int64_t at, const char* band) {
        // The edit starts while signed in (each change of the gate drops and resumes the session).
        ASSERT_TRUE(run_until([&] { return svc->session && !account_session::auth_busy(); }));
        gate->gate_profile = profile;
        gate->editing_now = true;
        gate->publish();
        gate->declaration = Record{{"schema", 1}, {"range", range}, {"declared_at", at}};
        gate->editing_now = false;
        gate->band_value = band;
        gate->publish();
    };
    const auto first = Record{{"schema", 1}, {"range", "25_34"}, {"declared_at", 1700000000}};
    edit("25_34", 1700000000, "older");
    // Waits for the stored declaration and not for the request, which shows up in the log before
    // its answer has been handled. A missing entry reads as an empty value and keeps the wait
    // going.
    ASSERT_TRUE(run_until([&] { return cloud_binding::state(profile).value("age_declaration", Record()) == first; }));
    ASSERT_EQ(age_saves().size(), 1u);
    EXPECT_EQ(age_saves()[0]["pilot"], pilot);
    EXPECT_TRUE(age_saves()[0]["baseline"].is_null()) << "nothing was confirmed before";
    EXPECT_FALSE(gate->window) << "the window closes after the answer";

    edit("25_34", 1700000000, "older");
    // There is no event to wait for when nothing is sent, so a fixed number of frames gives an
    // unwanted save time to show.
    run_frames(30);
    EXPECT_EQ(age_saves().size(), 1u) << "the same declaration as stored is not sent again";

    // The new declaration closes network use (not an adult any more): its one backup still passes.
    const auto second = Record{{"schema", 1}, {"range", "13_17"}, {"declared_at", 1700000500}};
    edit("13_17", 1700000500, "twelve_pending");
    ASSERT_TRUE(run_until([&] { return cloud_binding::state(profile).value("age_declaration", Record()) == second; }));
    ASSERT_EQ(age_saves().size(), 2u);
    EXPECT_EQ(age_saves()[1]["baseline"], first);
}

// Needs no account or server: the receipts are a file and what is held of it in memory, and
// reset() drops only the memory.
TEST(PrivacyRequest, ReceiptsSurviveARestartAndAnUnreadableFileStaysPending) {
    TempDir dir;
    privacy_request::reset();
    ASSERT_TRUE(ok(privacy_request::remember("u-1", "del_1")));
    ASSERT_TRUE(ok(privacy_request::remember("u-2", "del_2")));
    privacy_request::reset();  // a new run: only the file remembers
    EXPECT_TRUE(privacy_request::pending());
    // Run after the reset, this must take one receipt out and write the other back. A rewrite that
    // did not start from the file's content would lose u-2.
    ASSERT_TRUE(ok(privacy_request::clear("u-1")));
    EXPECT_TRUE(privacy_request::pending()) << "u-2's request is still in the file";
    ConfigFile file;
    ASSERT_TRUE(file.load(files::user_path("privacy_request.cfg")));
    EXPECT_EQ(file.get_text("requests", "u-2"), "del_2");
    EXPECT_FALSE(file.has_section_key("requests", "u-1"));
    EXPECT_EQ(privacy_request::remember("u=3", "x"), Status::InvalidParameter) << "an id that would break the file";

    // An open bracket with no end and a control byte, so the file no longer parses. Treating it as
    // empty would let a login create an account again although a request may be in it.
    ASSERT_TRUE(files::write_file(files::user_path("privacy_request.cfg"), "[requests\n\x01"));
    EXPECT_TRUE(privacy_request::pending());
    // No reset() came before this and still the damage is noticed: clear() goes by the file and
    // gives up before writing.
    EXPECT_EQ(privacy_request::clear("u-2"), Status::CantRead);
    EXPECT_TRUE(files::exists(files::user_path("privacy_request.cfg"))) << "a file it cannot read is left alone";
    privacy_request::reset();
}

}  // namespace
}  // namespace velkstra::test_support
