// The launch record's check and the per-mode choices kept in the pilot's file.
#include <gtest/gtest.h>

#include "engine/core/config_file.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/launch_error.hpp"
#include "game/progression/progression_fixture.hpp"
#include "scene_switches.hpp"

namespace velkstra::game {
namespace {

using LaunchTest = test_support::ProgressionTest;

// A small record that valid accepts, with the optional keys left out. A case changes one key of
// it, so a refusal can be put down to that key.
Record preparation() {
    return {{"mode", "coliseum"}, {"count", 8}, {"profile", {{"profile_id", "p1"}, {"vehicle", 1}}}, {"ledger", Record::object()}};
}

TEST(ColiseumLaunch, ValidTable) {
    struct Case {
        const char* key;  // nullptr: unchanged
        // Ignored when erase is set; otherwise it replaces the key's whole value, so a profile
        // case has to give both the id and the vehicle.
        Record value;
        // Takes the key out altogether, which is not the same as giving it a null value.
        bool erase;
        bool ok;
    };
    // Cases come in pairs around a rule where they can: 60 seconds is refused and 90 taken, 4
    // rounds refused and 5 taken, and 2.5 rounds refused for not being whole. An optional key may
    // be absent, but once given it has to be right.
    const Case cases[] = {
        {nullptr, {}, false, true},  // no difficulty, rounds, surface, duration or rules version
        {"count", {}, true, false},
        {"count", 7, false, false},
        {"count", 25, false, true},
        {"duration_seconds", 60, false, false},
        {"duration_seconds", 90, false, true},
        {"rules_version", "coliseum-old", false, false},
        {"rules_version", std::string(coliseum_config::RULES_VERSION), false, true},
        {"rounds", 4, false, false},
        {"rounds", 5, false, true},
        {"rounds", 2.5, false, false},
        {"difficulty", 3, false, false},
        {"surface", "moon", false, false},
        {"surface", "dune", false, true},
        {"mode", "ramp", false, false},
        {"ledger", {}, true, false},
        {"profile", {{"profile_id", ""}, {"vehicle", 1}}, false, false},
        {"profile", {{"profile_id", "p1"}, {"vehicle", 99}}, false, false},
    };
    for (const Case& c : cases) {
        Record value = preparation();
        if (c.key && c.erase) value.erase(c.key);
        if (c.key && !c.erase) value[c.key] = c.value;
        EXPECT_EQ(coliseum_launch::valid(value), c.ok) << (c.key ? c.key : "base") << " " << c.value.dump();
    }
    // An array has no keys, so the kind of the value has to be checked before a field is looked
    // up.
    EXPECT_FALSE(coliseum_launch::valid(Record::array()));
}

TEST_F(LaunchTest, StoredChoicesOutOfRangeReadAsDefaults) {
    fresh_pilot();
    const std::string path = profiles::profile_path();
    // Writes straight into the pilot's file, because remember refuses such values and could not
    // put them there.
    ASSERT_TRUE(ok(profiles::update_config(path, [](ConfigFile& f) {
        f.set_value("mode_coliseum", "count", 7);
        f.set_value("mode_coliseum", "rounds", 4);
        f.set_value("mode_coliseum", "difficulty", 5);
        f.set_value("mode_coliseum", "surface", "moon");
        f.set_value("mode_ramp", "vehicle", 10);
        f.set_value("mode_coliseum", "vehicle", 10);
        return Status::Ok;
    })));
    const auto c = coliseum_launch::choices("coliseum", 3);
    // Each bad value is replaced on its own: count 7 reads as 8, rounds 4 as 1, difficulty 5 as 2
    // and surface moon as earth.
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(c.rounds, 1);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.surface, "earth");
    // TITAN never runs in the ramp mode; Coliseum keeps it when the pilot may drive it.
    EXPECT_EQ(coliseum_launch::choices("ramp").vehicle, 0);
    // Whether vehicle 10 may be driven is asked and not assumed, so the test holds either way. The
    // result is the stored 10 or else 0, not the 3 passed to choices.
    EXPECT_EQ(c.vehicle, vehicle_trials::available(10) ? 10 : 0);
}

TEST_F(LaunchTest, RememberRefusesBadChoicesAndKeepsWhatIsNotGiven) {
    fresh_pilot();
    EXPECT_EQ(coliseum_launch::remember("ramp", 1, 7), Status::InvalidParameter);
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 8, "moon"), Status::InvalidParameter);
    // A refused call that had still stored its vehicle would read back as 1 here.
    EXPECT_EQ(coliseum_launch::choices("coliseum", 0).vehicle, 0);  // nothing saved
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 8, "dune", 3, 2), Status::Ok);
    // Gives the vehicle and the count alone: the count goes from 8 to 10, while dune, 3 rounds and
    // difficulty 2 stay from the call before.
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 10), Status::Ok);
    const auto c = coliseum_launch::choices("coliseum");
    EXPECT_EQ(c.count, 10);
    EXPECT_EQ(c.rounds, 3);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.surface, "dune");
    EXPECT_EQ(c.vehicle, 1);
}

TEST_F(LaunchTest, AnUnreadablePilotFileRefusesTheSaveAndIsKept) {
    fresh_pilot();
    const std::string path = profiles::profile_path();
    write(path, "\x01\x02 not a settings file [[[");
    // The backup is spoiled as well, so there is no readable copy left to take the settings from.
    write(path + ".bak", "neither [[[");
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 10), Status::CantRead);
    // Compared byte for byte: a save that began again from empty settings would have replaced the
    // pilot's file for good.
    EXPECT_EQ(bytes(path), "\x01\x02 not a settings file [[[");
    // The message ends with the stage and the number of the status, as [save:N]. A stage without a
    // text of its own gets the general sentence, and true as the last argument gives it in
    // English.
    EXPECT_EQ(launch_error("save", Status::CantRead),
              "Impossible d’enregistrer les réglages. Vérifie l’espace libre puis réessaie. [save:" +
                  std::to_string(static_cast<int>(Status::CantRead)) + "]");
    EXPECT_EQ(launch_error("other", Status::Busy, true),
              "Unable to start. [other:" + std::to_string(static_cast<int>(Status::Busy)) + "]");
}

// A garage page as the launch sees it, on a scene tree of its own.
struct FakeGarage : coliseum_launch::Garage {
    // While true, a launch stops at stage "resume" with Busy, before anything is saved or
    // switched.
    bool resume = false;
    int vehicle = 1;
    // Untidy on purpose: the spaces around the name must be gone from the preparation, and feel 2
    // must reach the one made for a weekly launch.
    Record card = Record{{"name", "  Léa  "}, {"vehicle", 1}, {"paint", "no-such-paint"}, {"number", 250},
                         {"livery", "gold_rush"}, {"sticker", "flame"}, {"feel", 2}};
    // Not owned. A test has to point it at its tree before it launches, or tree() returns null.
    SceneTree* scenes = nullptr;
    bool can_resume() const override { return resume; }
    int selected_vehicle() const override { return vehicle; }
    Record profile() const override { return card; }
    SceneTree* tree() const override { return scenes; }
};

using test_launch::Switches;

struct FakeWeekly : coliseum_launch::WeeklyService {
    // Null until a test sets it, which means that no ticket is active.
    Record ticket;
    // The answer given for whatever preparation is asked about, so a test can turn the same one
    // from accepted to refused.
    bool accepts = true;
    std::vector<Record> results;
    int released = 0;
    Record active_ticket() const override { return ticket; }
    bool accepts_local(const Record&) const override { return accepts; }
    void hand_result(const Record& result) override { results.push_back(result); }
    // Clears the ticket as well as counting, so a preparation lent under it stops being a loan
    // from then on.
    void release() override {
        ++released;
        ticket = Record();
    }
};

TEST(ColiseumLaunch, TheTravellingProfileIsCleaned) {
    struct Case {
        Record name;
        const char* travels;
    };
    // A name that is blank or absent becomes Pilote. The cut counts characters and not bytes: the
    // 18 kept take 21 bytes in UTF-8, as each É needs two, so a cut at 18 bytes would give a
    // shorter name.
    const Case cases[] = {{"  Léa  ", "Léa"}, {"       ", "Pilote"}, {Record(), "Pilote"},
                          {"ÉlodieÉlodieÉlodieÉlodie", "ÉlodieÉlodieÉlodie"}};  // 24 characters: the first 18
    for (const Case& c : cases) {
        const Record p =
            coliseum_launch::travelling_profile({{"name", c.name}, {"livery", "gold"}, {"sticker", "star"}}, "p7", Record::object());
        EXPECT_EQ(p["name"], c.travels) << c.name.dump();
        EXPECT_EQ(p["profile_id"], "p7");
        EXPECT_EQ(p["livery"], "plain");  // not a known id
        EXPECT_EQ(p["sticker"], "none");
        // The card gives no number, so this is the default; the id above comes from the argument
        // and not from the card.
        EXPECT_EQ(p["number"], 1);
    }
}

// A look the pilot owns travels as it is (a pack's, which every pilot owns); one it does not
// (a season reward before its season starts, an unknown or malformed id) as the free one.
TEST(ColiseumLaunch, TheTravellingLookIsTheOneThePilotOwns) {
    struct Case {
        Record livery, sticker;
        const char* livery_travels;
        const char* sticker_travels;
    };
    const Case cases[] = {
        {"hw26a_livery_flames", "hw26a_sticker_skull", "hw26a_livery_flames", "hw26a_sticker_skull"},
        {"plain", "none", "plain", "none"},
        {"slot_season1_free_01", "slot_season1_free_04", "plain", "none"},
        {"gold", "star", "plain", "none"},
        {7, Record::array(), "plain", "none"},
        {Record(), Record(), "plain", "none"},
    };
    // The season has plenty of xp here, so the slot_season1 ids are turned down in spite of it and
    // not because the ledger is empty.
    const Record ledger{{"seasons", {{"season1", {{"xp", 100000}}}}}};
    for (const Case& c : cases) {
        Record card{{"name", "Léa"}};
        // A null in the table leaves the key out of the card, to cover a profile that has no such
        // entry.
        if (!c.livery.is_null()) card["livery"] = c.livery;
        if (!c.sticker.is_null()) card["sticker"] = c.sticker;
        const Record p = coliseum_launch::travelling_profile(card, "p7", ledger);
        EXPECT_EQ(p["livery"], c.livery_travels) << c.livery.dump();
        EXPECT_EQ(p["sticker"], c.sticker_travels) << c.sticker.dump();
    }
}

TEST_F(LaunchTest, ALaunchSavesHandsThePreparationOverAndAFailedSwitchTakesItBack) {
    const std::string id = fresh_pilot();
    SceneTree tree;
    Switches switches;
    FakeGarage garage;
    garage.scenes = &tree;

    garage.resume = true;
    auto report = coliseum_launch::launch_report(garage, 10, "dune", 3, 2);
    EXPECT_EQ(report.error, Status::Busy);
    EXPECT_EQ(report.stage, "resume");
    garage.resume = false;
    report = coliseum_launch::launch_report(garage, 7, "dune", 3, 2);  // not a solo count
    EXPECT_EQ(report.stage, "profile");
    EXPECT_EQ(report.error, Status::InvalidData);
    // Neither refusal got as far as asking for a scene.
    EXPECT_TRUE(switches.asked.empty());

    // From here the launch passes its checks and fails at the last step. The preparation and the
    // entry are taken back, since a later scene could pick them up, but the pilot's saved choices
    // stay.
    switches.answer = Status::CantOpen;
    report = coliseum_launch::launch_report(garage, 10, "dune", 3, 2);
    EXPECT_EQ(report.error, Status::CantOpen);
    EXPECT_EQ(report.stage, "scene");
    EXPECT_TRUE(launch_context(tree).coliseum_preparation.is_null());  // no preparation left behind
    EXPECT_EQ(launch_context(tree).entry.from, EnteredFrom::none);
    EXPECT_EQ(coliseum_launch::choices("coliseum").count, 10);  // the choices were saved first

    switches.answer = Status::Ok;
    report = coliseum_launch::launch_report(garage, 12, "promontoire", 5, 0);
    EXPECT_EQ(report.error, Status::Ok);
    EXPECT_EQ(report.stage, "scene");
    EXPECT_EQ(switches.asked.back(), "coliseum/lab");
    EXPECT_EQ(launch_context(tree).entry.mode, "coliseum");
    EXPECT_EQ(launch_context(tree).entry.from, EnteredFrom::mode_chooser);
    const Record prepared = launch_context(tree).coliseum_preparation;
    EXPECT_TRUE(coliseum_launch::valid(prepared));
    EXPECT_EQ(prepared["count"], 12);
    EXPECT_EQ(prepared["rounds"], 5);
    EXPECT_EQ(prepared["difficulty"], 0);
    EXPECT_EQ(prepared["surface"], "promontoire");
    // The garage's card holds no id; this one is the selected pilot's.
    EXPECT_EQ(prepared["profile"]["profile_id"], id);
    EXPECT_EQ(prepared["profile"]["vehicle"], 1);
    EXPECT_EQ(prepared["profile"]["name"], "Léa");
    EXPECT_TRUE(prepared["ledger"].is_object());

    // A null record is how snapshot refuses: first for an unknown surface, then for 4 rounds.
    EXPECT_TRUE(coliseum_launch::snapshot(garage, 10, "moon").is_null());
    EXPECT_TRUE(coliseum_launch::snapshot(garage, 10, "earth", 4).is_null());
}

TEST_F(LaunchTest, AWeeklyLoanHoldsOnlyWhileItsTicketIsTheActiveOne) {
    fresh_pilot();
    SceneTree tree;
    Switches switches;
    FakeGarage garage;
    garage.scenes = &tree;
    // A store that owns nothing beyond the line-up: the trial cars cannot be driven.
    vehicle_trials::StoreAccess store;
    store.owned = [](const Record&, std::string_view, std::string_view) { return false; };
    // This hook is shared by the whole process, so it is reset at the end for the tests that
    // follow.
    vehicle_trials::set_store_access(store);
    int lent = -1;  // a vehicle this pilot cannot drive
    // Stops at the first vehicle that is not available; lent stays at -1 if there is none, and the
    // check below then ends the test.
    for (int v = 0; v < coliseum_config::MODEL_COUNT && lent < 0; ++v)
        if (!vehicle_trials::available(v)) lent = v;
    ASSERT_GE(lent, 0);
    // The preset has its own names for the settings: participants becomes count and track becomes
    // surface. It gives no rounds, and the preparation gets 1.
    const Record ticket{{"preset", {{"mode", "coliseum"}, {"vehicle", lent}, {"settings", {{"participants", 10}, {"track", "glacier"}}}}},
                        {"profile", {{"name", "Léa"}, {"vehicle", lent}}}};
    FakeWeekly weekly;
    // The service is held by pointer and lives on this stack frame, so it is taken out again
    // before the test returns.
    coliseum_launch::set_weekly_service(&weekly);
    EXPECT_EQ(coliseum_launch::launch_weekly(garage, ticket, "weekly-1"), Status::InvalidData);  // no active ticket
    weekly.ticket = ticket;
    EXPECT_EQ(coliseum_launch::launch_weekly(garage, ticket, "weekly-1"), Status::Ok);
    EXPECT_EQ(launch_context(tree).entry.from, EnteredFrom::weekly);
    const Record prepared = launch_context(tree).coliseum_preparation;
    EXPECT_EQ(prepared["count"], 10);
    EXPECT_EQ(prepared["surface"], "glacier");
    EXPECT_EQ(prepared["rounds"], 1);
    EXPECT_EQ(prepared["profile"]["feel"], 2);
    EXPECT_TRUE(coliseum_launch::local_loan(prepared));
    // The pilot cannot drive the lent vehicle, so the preparation is valid only for as long as the
    // service accepts it; nothing in the record itself has changed.
    weekly.accepts = false;
    EXPECT_FALSE(coliseum_launch::valid(prepared));
    weekly.accepts = true;

    // Back to the menus: the ticket is released (no round started, so no result) and the
    // return target is written.
    EXPECT_EQ(coliseum_launch::back(tree, "weekly"), Status::Ok);
    EXPECT_EQ(switches.asked.back(), "main");
    EXPECT_TRUE(weekly.results.empty());
    EXPECT_EQ(weekly.released, 1);
    EXPECT_EQ(launch_context(tree).menu_return, (MenuReturn{"coliseum", "weekly"}));
    EXPECT_TRUE(launch_context(tree).coliseum_preparation.is_null());
    EXPECT_FALSE(coliseum_launch::local_loan(prepared));  // the ticket is no longer active
    EXPECT_FALSE(coliseum_launch::valid(prepared));
    coliseum_launch::set_weekly_service(nullptr);
    vehicle_trials::reset_store_access();
}

}  // namespace
}  // namespace velkstra::game
