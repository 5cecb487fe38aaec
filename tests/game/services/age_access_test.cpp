/*
 * Exercises the age gate: a pilot declares an age range, the range gives a band, and the band,
 * with the update requirement and the foreground state, decides which capabilities are open. The
 * gate's state outlives a single test, so the fixture resets it before and after, and works in a
 * temporary directory. A reset leaves the settings file alone, which several tests use to see what
 * is read back from disk. Later tests cover merging with cloud copies, publication to observers,
 * and two narrow openings for requests while the gate is closed: a recovery and an age backup
 * window.
 */
#include "game/services/age_access.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "game/services/age_ranges.hpp"
#include "game/services/online_requirement.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr const char* PILOT = "0123456789abcdef";
constexpr const char* OTHER = "fedcba9876543210";

class AgeAccessTest : public ::testing::Test {
protected:
    // Both modules keep state outside the fixture, so a declaration or an active requirement left
    // by an earlier test would change the answers here.
    void SetUp() override {
        age_access::reset();
        online_requirement::reset();
        age_access::select_profile(PILOT);
    }
    void TearDown() override {
        age_access::reset();
        online_requirement::reset();
    }
    void write(const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the gate can read it. Binary mode keeps line ends and odd bytes as
        // given.
        std::ofstream(dir_ / age_access::FILE_NAME, std::ios::binary | std::ios::trunc) << text;
    }
    std::string bytes() const {
        std::ifstream in(dir_ / age_access::FILE_NAME, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ConfigFile stored() const {
        ConfigFile file;
        file.load(dir_ / age_access::FILE_NAME);
        return file;
    }
    // The gate with `range` declared for the current pilot ("" for none).
    void declare(const std::string& range) {
        // The reset drops the declaration in force, without which a second declare_range would be
        // refused. The file survives, so declare("") means nothing declared in memory, not nothing
        // on disk.
        age_access::reset();
        age_access::select_profile(PILOT);
        if (!range.empty()) {
            ASSERT_EQ(age_access::declare_range(range), Status::Ok) << range;
        }
    }
    static Record cloud(const std::string& range, std::int64_t at) {
        return Record{{"schema", 1}, {"range", range}, {"declared_at", at}};
    }

    clock::FakeClock clock_;
    test_support::TempDir dir_;
};

TEST_F(AgeAccessTest, RangesMapToBands) {
    // An exact 12 has its own pending band, while the range 9_12 counts as under 12. An id that is
    // not recognised, such as 12_13 or an empty one, gives the unknown band instead of the nearest
    // match.
    const std::vector<std::pair<std::string, std::string_view>> cases = {
        {"under9", age_ranges::UNDER12}, {"9_12", age_ranges::UNDER12},      {"13_17", age_ranges::OLDER},
        {"65_plus", age_ranges::OLDER},  {"9_11", age_ranges::UNDER12},      {"12", age_ranges::TWELVE_PENDING},
        {"16_17", age_ranges::OLDER},    {"12_13", age_ranges::UNKNOWN},     {"", age_ranges::UNKNOWN},
    };
    for (const auto& [id, band] : cases) EXPECT_EQ(age_ranges::band(id), band) << id;
    EXPECT_EQ(age_ranges::offered().size(), 9u);
    EXPECT_EQ(age_ranges::offered()[4].label, "25–34 ans");
    // The offered ranges cover 0 to 120 without gap or overlap.
    int next = 0;
    for (const auto& r : age_ranges::offered()) {
        EXPECT_EQ(r.min, next) << r.id;
        next = r.max + 1;
    }
    EXPECT_EQ(next, 121);
    EXPECT_EQ(age_ranges::range_for_age(12), "12");
    EXPECT_EQ(age_ranges::range_for_age(13), "13_17");
    EXPECT_EQ(age_ranges::range_for_age(121), "");
    EXPECT_EQ(age_ranges::range_for_age(-1), "");
}

// Capability × band × update stage × foreground: allowed or not.
TEST_F(AgeAccessTest, CapabilityRuleAcrossBandsUpdateStagesAndForeground) {
    // None is no requirement, Pending one that has been observed but not activated, Active one in
    // force. The loops multiply 5 ranges, 3 stages and 2 foreground states into 30 combinations.
    enum Stage { None, Pending, Active };
    const std::vector<std::string> connected = {"network", "lan", "account", "google", "cloud", "social"};
    for (const std::string range : {"", "9_12", "12", "13_17", "45_54"}) {
        for (const Stage stage : {None, Pending, Active}) {
            for (const bool front : {true, false}) {
                declare(range);
                online_requirement::reset();
                // Observing comes first, then activation. Observing alone leaves the connected
                // capabilities open to an older pilot, which is what Pending checks.
                if (stage != None) online_requirement::observe(Record{{"state", "update_required"}}, nullptr);
                if (stage == Active) {
                    ASSERT_TRUE(online_requirement::activate());
                }
                age_access::foreground(front);
                const bool older = age_ranges::band(range) == age_ranges::OLDER;
                const std::string label = "range '" + range + "' stage " + std::to_string(stage) + " front " +
                                          std::to_string(front);
                EXPECT_TRUE(age_access::allows("solo")) << label;
                EXPECT_TRUE(age_access::allows("local_progression")) << label;
                for (const std::string& f : connected)
                    EXPECT_EQ(age_access::allows(f), front && older && stage != Active) << f << " " << label;
                // Updating stays possible while the requirement blocks everything else.
                EXPECT_EQ(age_access::allows("updates"), front && older) << label;
                EXPECT_FALSE(age_access::allows("profile_recovery")) << label;
                EXPECT_FALSE(age_access::allows("offline_magic")) << label;
                // The foreground is not consulted for Google.
                EXPECT_EQ(age_access::google_authorized(), older && stage != Active) << label;
            }
        }
    }
}

TEST_F(AgeAccessTest, NoticeFollowsTheBandAndTheActiveRequirement) {
    declare("");
    EXPECT_EQ(age_access::notice(),
              "Renseigne l’âge de la personne qui joue pour accéder aux services connectés. Le solo reste accessible.");
    declare("9_12");
    // rfind with position 0 tests for a prefix, so the wording after the first sentence may
    // change.
    EXPECT_EQ(age_access::notice().rfind("Tu peux jouer en solo.", 0), 0u);
    declare("25_34");
    online_requirement::offer(Record{{"version_code", 95}});
    EXPECT_TRUE(online_requirement::activate());
    EXPECT_EQ(age_access::notice(), online_requirement::notice());
}

// What reads as a declaration, from files of every age.
TEST_F(AgeAccessTest, DeclarationsReadFromFilesOfEveryVersion) {
    const std::string id = PILOT;
    struct Case {
        std::string text;
        std::string range;  // "" for none
    };
    // A declaration counts when version is 2 or 3, its stamp is a positive whole number and its
    // range is a known id in text form. Version 4, a missing version, a stamp of 0 or a quoted
    // stamp each give none. Under declared_ages a whole age is converted: 12 becomes the range 12,
    // 13 becomes 13_17, and 121 or a quoted 13 gives none.
    const std::vector<Case> cases = {
        {"[policy]\nversion=3\n[declared_ranges]\n" + id + "=\"25_34\"\n[declared_at]\n" + id + "=1000\n", "25_34"},
        {"[policy]\nversion=2\n[declared_ranges]\n" + id + "=\"16_17\"\n[declared_at]\n" + id + "=1000\n", "16_17"},
        {"[policy]\nversion=4\n[declared_ranges]\n" + id + "=\"25_34\"\n[declared_at]\n" + id + "=1000\n", ""},
        {"[declared_ranges]\n" + id + "=\"25_34\"\n[declared_at]\n" + id + "=1000\n", ""},
        {"[policy]\nversion=3\n[declared_ranges]\n" + id + "=\"25_34\"\n[declared_at]\n" + id + "=0\n", ""},
        {"[policy]\nversion=3\n[declared_ranges]\n" + id + "=\"25_34\"\n[declared_at]\n" + id + "=\"1000\"\n", ""},
        {"[policy]\nversion=3\n[declared_ranges]\n" + id + "=25\n[declared_at]\n" + id + "=1000\n", ""},
        {"[policy]\nversion=3\n[declared_ranges]\n" + id + "=\"26_30\"\n[declared_at]\n" + id + "=1000\n", ""},
        {"[policy]\nversion=2\n[declared_ages]\n" + id + "=12\n[declared_at]\n" + id + "=1000\n", "12"},
        {"[policy]\nversion=2\n[declared_ages]\n" + id + "=13\n[declared_at]\n" + id + "=1000\n", "13_17"},
        {"[policy]\nversion=2\n[declared_ages]\n" + id + "=121\n[declared_at]\n" + id + "=1000\n", ""},
        {"[policy]\nversion=2\n[declared_ages]\n" + id + "=\"13\"\n[declared_at]\n" + id + "=1000\n", ""},
        {"[policy]\nversion=3\n[declared_at]\n" + id + "=1000\n", ""},
        {"not a settings file", ""},
    };
    for (const Case& c : cases) {
        write(c.text);
        const auto d = age_access::declaration(PILOT);
        EXPECT_EQ(d ? d->range : "", c.range) << c.text;
        // Forgetting the state first means restore_declaration has to take its answer from the
        // file. It returns whether one was found, and the band follows: 16_17 gives older, a
        // refused file gives unknown.
        age_access::reset();
        age_access::select_profile(PILOT);
        EXPECT_EQ(age_access::restore_declaration(), !c.range.empty()) << c.text;
        EXPECT_EQ(age_access::band(), c.range.empty() ? "unknown" : std::string(age_ranges::band(c.range)));
    }
}

TEST_F(AgeAccessTest, DeclaringWritesVersionThreeMigratesAgesAndRefusesWhileOneIsInForce) {
    // A version 2 file with another pilot's age, so that the save for PILOT has something to
    // convert: 14 becomes 13_17.
    write(std::string("[policy]\nversion=2\n[declared_ages]\n") + OTHER + "=14\n[declared_at]\n" + OTHER + "=500\n");
    EXPECT_EQ(age_access::declare_range("12_13"), Status::InvalidParameter);
    const std::uint64_t before = age_access::revision();
    ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    EXPECT_GT(age_access::revision(), before);
    EXPECT_EQ(age_access::band(), "older");
    const ConfigFile file = stored();
    EXPECT_EQ(file.get_int("policy", "version"), 3);
    EXPECT_EQ(file.get_text("pilots", PILOT), "older");
    EXPECT_EQ(file.get_text("declared_ranges", PILOT), "25_34");
    EXPECT_EQ(file.get_int("declared_at", PILOT), clock::unix_seconds());
    EXPECT_EQ(file.get_text("declared_ranges", OTHER), "13_17");  // migrated
    EXPECT_FALSE(file.has_section("declared_ages"));
    EXPECT_EQ(age_access::declaration(OTHER)->range, "13_17");

    // While a declaration is in force, a new one is refused and the file stays as it is.
    const std::string kept = bytes();
    EXPECT_EQ(age_access::declare_range("9_12"), Status::InvalidParameter);
    EXPECT_EQ(bytes(), kept);
    EXPECT_EQ(age_access::band(), "older");

    // An unreadable file without a readable backup refuses the write and changes nothing in memory.
    age_access::edit_declaration();
    std::filesystem::remove(dir_ / (std::string(age_access::FILE_NAME) + ".bak"));
    write("[broken");
    EXPECT_EQ(age_access::declare_range("9_12"), Status::CantRead);
    // Unknown because editing had suspended the old band and the failed save did not bring in
    // under12. Editing stays open, so the declaration can be tried again.
    EXPECT_EQ(age_access::band(), "unknown");
    EXPECT_TRUE(age_access::editing());
    EXPECT_EQ(bytes(), "[broken");
}

// A damaged file reads as its backup when that one loads, so a declared age is not asked again;
// without one the age question comes back and the gate says why.
TEST_F(AgeAccessTest, ADamagedFileReadsAsItsBackupElseTellsWhyTheQuestionIsBack) {
    // The second and third texts hold no broken syntax, yet the declarations are gone, so damage
    // has to mean more than a file that cannot be parsed.
    const struct {
        const char* what;
        const char* text;
    } damages[] = {{"unreadable", "[policy\n\x01\xff"}, {"cut at a line", "[policy]\n"}, {"empty", ""}};
    const auto backup = dir_ / (std::string(age_access::FILE_NAME) + ".bak");
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::filesystem::remove(backup);
        declare("");
        std::filesystem::remove(dir_ / age_access::FILE_NAME);
        declare("25_34");
        // A second save: the first declaration is now the backup.
        ASSERT_EQ(age_access::import_declaration(OTHER, cloud("13_17", 1700000000)), Status::Ok);
        ASSERT_TRUE(std::filesystem::exists(backup));
        write(d.text);
        // Clears memory, so the declaration found below has to come from disk. As long as the
        // backup loads, the file does not count as damaged.
        declare("");
        EXPECT_FALSE(age_access::file_damaged());
        ASSERT_TRUE(age_access::declaration(PILOT).has_value());
        EXPECT_EQ(age_access::declaration(PILOT)->range, "25_34");

        // The main file was not repaired by the read above: with the backup gone, the same text
        // now yields no declaration and sets the damage flag.
        std::filesystem::remove(backup);
        declare("");
        EXPECT_FALSE(age_access::declaration(PILOT).has_value());
        EXPECT_TRUE(age_access::file_damaged());
    }
    std::filesystem::remove(dir_ / age_access::FILE_NAME);
    EXPECT_FALSE(age_access::file_damaged()) << "a first start is no damage";
}

TEST_F(AgeAccessTest, EditCancelAndSkip) {
    ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    // Editing suspends the band without losing the declaration: network closes at once, and
    // cancel_edit brings older back.
    age_access::edit_declaration();
    EXPECT_TRUE(age_access::editing());
    EXPECT_FALSE(age_access::allows("network"));
    age_access::cancel_edit();
    EXPECT_FALSE(age_access::editing());
    EXPECT_EQ(age_access::band(), "older");

    // The edit is needed here, as 25_34 is in force and would block 9_12. A successful declaration
    // ends the edit by itself.
    age_access::edit_declaration();
    ASSERT_EQ(age_access::declare_range("9_12"), Status::Ok);
    EXPECT_FALSE(age_access::editing());
    EXPECT_EQ(age_access::band(), "under12");

    age_access::select_profile(OTHER);
    EXPECT_FALSE(age_access::skipped());
    age_access::skip_declaration();
    EXPECT_TRUE(age_access::skipped());
    EXPECT_EQ(age_access::band(), "unknown");
    age_access::edit_declaration();  // asking again clears the skip
    EXPECT_FALSE(age_access::skipped());
}

TEST_F(AgeAccessTest, CloudCopiesAreValidatedStrictly) {
    const std::int64_t now = clock::unix_seconds();
    struct Case {
        const char* name;
        Record raw;
        bool valid;
    };
    // A copy needs exactly three keys, a numeric schema equal to 1, a known range and a positive
    // whole stamp at most 300 seconds ahead of now. Numbers count by value: 1.0 and 1000.0 pass,
    // 1.5 fails, and true is not taken for 1.
    const std::vector<Case> cases = {
        {"plain", cloud("25_34", 1000), true},
        {"legacy range", cloud("12", 1000), true},
        {"real stamp without fraction", Record{{"schema", 1.0}, {"range", "9_12"}, {"declared_at", 1000.0}}, true},
        {"just inside the clock slack", cloud("25_34", now + 300), true},
        {"too far in the future", cloud("25_34", now + 301), false},
        {"fractional stamp", Record{{"schema", 1}, {"range", "9_12"}, {"declared_at", 1.5}}, false},
        {"fourth key", Record{{"schema", 1}, {"range", "9_12"}, {"declared_at", 10}, {"extra", 1}}, false},
        {"schema 2", Record{{"schema", 2}, {"range", "9_12"}, {"declared_at", 10}}, false},
        {"schema true", Record{{"schema", true}, {"range", "9_12"}, {"declared_at", 10}}, false},
        {"unknown range", cloud("26_30", 1000), false},
        {"zero stamp", cloud("25_34", 0), false},
        {"text stamp", Record{{"schema", 1}, {"range", "9_12"}, {"declared_at", "10"}}, false},
        {"not a record", Record::array({1, 2, 3}), false},
    };
    for (const Case& c : cases) {
        const Record v = age_access::valid_cloud_declaration(c.raw);
        EXPECT_EQ(!v.empty(), c.valid) << c.name;
        if (c.valid) {
            EXPECT_TRUE(v["declared_at"].is_number_integer()) << c.name;
        }
        // An invalid copy is never stored.
        EXPECT_EQ(ok(age_access::import_declaration(OTHER, c.raw)), c.valid) << c.name;
    }
}

TEST_F(AgeAccessTest, ReconcileKeepsTheMoreRestrictiveThenTheLaterDeclaration) {
    struct Case {
        const char* name;
        // base is the copy the two sides started from; a side that still equals it has not changed
        // and gives way to the other.
        Record local, remote, base;
        std::string range;  // the local declaration afterwards
        bool changed;
    };
    const Record none = Record::object();
    // Without a base the stricter range wins, then the later stamp, then the local copy. With one,
    // the unchanged side yields even against those rules: local 25_34 at 3000 stays although the
    // remote is 9_12, because the remote equals the base, and remote 35_44 at 500 replaces local
    // 25_34 at 1000, because the local one equals it.
    const std::vector<Case> cases = {
        {"restricted remote beats a later local", cloud("25_34", 1000), cloud("9_12", 900), none, "9_12", true},
        {"restricted local beats a later remote", cloud("9_12", 900), cloud("25_34", 1000), none, "9_12", false},
        {"later remote at equal restriction", cloud("25_34", 1000), cloud("35_44", 2000), none, "35_44", true},
        {"equal stamps keep local", cloud("25_34", 1000), cloud("35_44", 1000), none, "25_34", false},
        {"remote unchanged since baseline", cloud("25_34", 3000), cloud("9_12", 900), cloud("9_12", 900), "25_34",
         false},
        {"local unchanged since baseline", cloud("25_34", 1000), cloud("35_44", 500), cloud("25_34", 1000), "35_44",
         true},
        {"invalid remote keeps local", cloud("25_34", 1000), Record{{"range", "9_12"}}, none, "25_34", false},
        {"no local takes remote", none, cloud("45_54", 100), none, "45_54", true},
    };
    for (const Case& c : cases) {
        // No local declaration: neither the file nor the backup a reader would fall back to.
        std::filesystem::remove(dir_ / age_access::FILE_NAME);
        std::filesystem::remove(dir_ / (std::string(age_access::FILE_NAME) + ".bak"));
        if (!c.local.empty()) {
            ASSERT_EQ(age_access::import_declaration(PILOT, c.local), Status::Ok);
        }
        // ok is expected even for the invalid remote, which is ignored and not treated as an
        // error. changed reports whether the local declaration was replaced, and value is the
        // record that won.
        const auto result = age_access::reconcile_declaration(PILOT, c.remote, c.base);
        EXPECT_TRUE(result.ok) << c.name;
        EXPECT_EQ(result.changed, c.changed) << c.name;
        EXPECT_EQ(age_access::declaration(PILOT)->range, c.range) << c.name;
        EXPECT_EQ(result.value["range"], c.range) << c.name;
    }
}

TEST_F(AgeAccessTest, PublicationTellsThePluginThenObserversInOrder) {
    std::vector<std::string> calls;
    age_access::set_account_plugin(age_access::AccountPlugin{
        [&](bool allowed) { calls.push_back(allowed ? "allowed" : "refused"); },
        [&] { calls.push_back("cancel"); }});
    // Declared ahead of the first observer, which captures it by reference: the id is known only
    // after the later add_observer, yet must be filled in by the time the observer runs.
    int second = 0;
    // Removing second from inside the callback must take effect in the same round, as the expected
    // list goes straight from first to third. The publisher therefore has to tolerate changes to
    // its observers while it calls them.
    age_access::add_observer([&] { calls.push_back("first"); age_access::remove_observer(second); });
    second = age_access::add_observer([&] { calls.push_back("second"); });
    // Records the revision as seen from inside a callback. The expected value is revision + 1, so
    // the counter moves once and before this observer is called.
    age_access::add_observer([&] { calls.push_back("third:" + std::to_string(age_access::revision())); });

    const auto revision = age_access::revision();
    const auto policy = age_access::policy_revision();
    ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "allowed", "first",
                                               "third:" + std::to_string(revision + 1)}));
    EXPECT_EQ(age_access::policy_revision(), policy + 1);

    // A foreground change never cancels a Google sign-in and is no policy change.
    calls.clear();
    // google_authorized does not depend on the foreground, so the plugin hears allowed with no
    // cancel before it. revision counts this publication, policy_revision does not.
    age_access::foreground(false);
    EXPECT_EQ(calls.front(), "allowed");
    EXPECT_EQ(age_access::policy_revision(), policy + 1);
    EXPECT_EQ(age_access::revision(), revision + 2);
    EXPECT_FALSE(age_access::current(revision + 2, "updates"));  // in the background
    age_access::foreground(true);
    // current needs both the latest revision and an open capability, so revision + 2 fails below
    // although network is open again.
    EXPECT_TRUE(age_access::current(revision + 3, "network"));
    EXPECT_FALSE(age_access::current(revision + 2, "network"));  // stale stamp
}

TEST_F(AgeAccessTest, RecoveryWhitelistAdmitsOnlyTheRestoreRequests) {
    age_access::reset();
    // The profile named pending stands for the device before it has a pilot; begin_recovery
    // refuses a real pilot at the end of this test.
    age_access::select_profile("pending");
    // The first dump gives the payload's text, the second wraps that text as a JSON string, so a
    // body must be parsed twice to reach action.
    const auto rpc = [](const Record& payload) { return Record(payload.dump()).dump(); };  // JSON text in JSON
    struct Case {
        const char* name;
        std::string method, uri, body;
        bool admitted;
    };
    // Method, path and payload are judged together. Host and query are set aside, so
    // /v2/account?x=1 still matches, while the row with v2 as its host is left with the path
    // /session/refresh and fails. For qz_online, list needs the recovery mark, restore_info does
    // not, and enqueue is refused even with it.
    const std::vector<Case> cases = {
        {"account read", "GET", "/v2/account", "", true},
        {"account read with host", "GET", "https://game.example:7350/v2/account?x=1", "", true},
        {"account write", "PUT", "/v2/account", "{}", false},
        {"device sign-in", "POST", "/v2/account/authenticate/device?create=true", "{}", true},
        {"google sign-in", "POST", "https://game.example/v2/account/authenticate/google", "{}", true},
        {"session refresh", "POST", "/v2/session/refresh", "{}", true},
        {"host without a path", "GET", "https://game.example", "", false},
        {"path hidden in the host", "POST", "https://v2/session/refresh", "{}", false},
        {"capabilities", "POST", "/v2/rpc/qz_account", rpc({{"action", "capabilities"}}), true},
        {"google challenge to sign in", "POST", "/v2/rpc/qz_account",
         rpc({{"action", "google_challenge"}, {"intent", "login"}}), true},
        {"google challenge to link", "POST", "/v2/rpc/qz_account",
         rpc({{"action", "google_challenge"}, {"intent", "link"}}), false},
        {"list without the recovery mark", "POST", "/v2/rpc/qz_online", rpc({{"action", "list"}}), false},
        {"list marked as recovery", "POST", "/v2/rpc/qz_online", rpc({{"action", "list"}, {"recovery", true}}), true},
        {"restore info unmarked", "POST", "/v2/rpc/qz_online", rpc({{"action", "restore_info"}}), true},
        {"enqueue", "POST", "/v2/rpc/qz_online", rpc({{"action", "enqueue"}, {"recovery", true}}), false},
        {"statistics backups", "POST", "/v2/rpc/qz_pilot_social", rpc({{"action", "statistics_backups"}}), true},
        {"friends view", "POST", "/v2/rpc/qz_pilot_social", rpc({{"action", "view"}}), false},
        {"other rpc", "POST", "/v2/rpc/qz_party", rpc({{"action", "list"}}), false},
        {"payload not JSON", "POST", "/v2/rpc/qz_account", "{", false},
    };
    // Nothing is admitted before a recovery runs.
    for (const Case& c : cases) EXPECT_FALSE(age_access::recovery_http(c.method, c.uri, c.body)) << c.name;
    // From here the table is run again, now against its admitted column. Recovery opens account
    // and google for a device without a declared age, but leaves network closed.
    ASSERT_TRUE(age_access::begin_recovery());
    EXPECT_TRUE(age_access::recovery_requested());
    EXPECT_TRUE(age_access::allows("account"));
    EXPECT_TRUE(age_access::allows("google"));
    EXPECT_FALSE(age_access::allows("network"));
    for (const Case& c : cases) EXPECT_EQ(age_access::recovery_http(c.method, c.uri, c.body), c.admitted) << c.name;
    age_access::end_recovery();
    EXPECT_FALSE(age_access::recovery_requested());
    EXPECT_FALSE(age_access::recovery_http("GET", "/v2/account", ""));
    // A recovery starts only for the pilot-less device.
    age_access::select_profile(PILOT);
    EXPECT_FALSE(age_access::begin_recovery());
}

TEST_F(AgeAccessTest, AgeBackupWindowAdmitsOneMatchingSaveFor15Seconds) {
    ASSERT_EQ(age_access::declare_range("9_12"), Status::Ok);
    const Record value = age_access::cloud_declaration(PILOT);
    // Builds the body in the double JSON form. The default pilot matches the window opened below;
    // while that window is open, the refused saves differ from the admitted one in a single point:
    // pilot, declaration or rpc.
    const auto save = [&](const Record& declaration, const char* pilot = "p_1") {
        const Record payload{{"action", "age_save"}, {"pilot", pilot}, {"age_declaration", declaration}};
        return Record(payload.dump()).dump();
    };
    EXPECT_FALSE(age_access::allows("network"));
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(value)));
    EXPECT_FALSE(age_access::begin_age_backup(OTHER, "p_1"));
    ASSERT_TRUE(age_access::begin_age_backup(PILOT, "p_1"));
    EXPECT_FALSE(age_access::begin_age_backup(PILOT, "p_1"));  // one window at a time
    EXPECT_TRUE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(value)));
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(value, "p_2")));
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(cloud("25_34", 5))));
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_party", save(value)));
    // At exactly 15000 ms the window is already closed, so the limit is exclusive. An expired
    // window does not block a new one, unlike the open one above.
    clock_.advance_msec(15000);
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(value)));
    EXPECT_TRUE(age_access::begin_age_backup(PILOT, "p_1"));  // the old window has expired
    age_access::end_age_backup();
    EXPECT_FALSE(age_access::recovery_http("POST", "/v2/rpc/qz_online", save(value)));
}

TEST_F(AgeAccessTest, OnboardingDeclarationMovesToTheFirstPilot) {
    age_access::reset();
    age_access::select_profile("pending");
    ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    // Inheriting writes the declaration and its band under PILOT and removes the original, so the
    // same answer cannot pass to a second pilot.
    ASSERT_EQ(age_access::inherit_onboarding(PILOT), Status::Ok);
    EXPECT_EQ(age_access::declaration(PILOT)->range, "25_34");
    EXPECT_EQ(stored().get_text("pilots", PILOT), "older");
    // Moved: nothing of it is left under "pending".
    for (const char* section : {"pilots", "declared_ranges", "declared_at", "declared_ages"})
        EXPECT_FALSE(stored().has_section_key(section, "pending")) << section;
    age_access::forget("pending");
    age_access::forget(PILOT);
    EXPECT_FALSE(age_access::declaration(PILOT));
    EXPECT_FALSE(stored().has_section_key("declared_at", PILOT));

    // A skip carries over too.
    age_access::reset();
    age_access::select_profile("pending");
    age_access::skip_declaration();
    // Ok is expected although nothing was declared: what moves is the skip mark, which shows once
    // OTHER is selected.
    ASSERT_EQ(age_access::inherit_onboarding(OTHER), Status::Ok);
    age_access::select_profile(OTHER);
    EXPECT_TRUE(age_access::skipped());
}

}  // namespace
}  // namespace velkstra::game
