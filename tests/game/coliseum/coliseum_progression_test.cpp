// The Coliseum round evaluator: a round in a car the pilot may not drive is refused and left
// unrecorded, and every refusal answers the full report of a round that credits nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_progression.hpp"
#include "game/progression/experience.hpp"

namespace velkstra::game {
namespace {

// A store with one base car (0) and one trial car (5) that a ledger owns when it lists it; the
// active pilot owns nothing.
struct TrialStore {
    TrialStore() {
        vehicle_trials::StoreAccess store;
        store.vehicle_items = [] {
            return std::vector<vehicle_trials::VehicleItem>{{"car_base", "base", true, 0}, {"car_trial", "trial_pack", true, 5}};
        };
        store.owned = [](const Record& ledger, std::string_view, std::string_view item) {
            const Record list = ledger.is_object() ? ledger.value("owned", Record::array()) : Record::array();
            return std::find(list.begin(), list.end(), Record(std::string(item))) != list.end();
        };
        store.active_ledger = [] { return Record::object(); };
        vehicle_trials::set_store_access(store);
    }
    ~TrialStore() { vehicle_trials::reset_store_access(); }
};

Record ledger(bool owns_trial) {
    Record l{{"xp", {{"total", 250}, {"modes", Record::object()}}}, {"seen", Record::object()}};
    if (owns_trial) l["owned"] = Record::array({"car_trial"});
    return l;
}

Record round_in(const Record& vehicle) {
    Record r{{"mode", "coliseum"}, {"profile_id", "p1"}, {"event_id", "coliseum:p1:series-1:1"}, {"resolved", true},
             {"count", 6},         {"won", true},        {"draw", false},                         {"abandoned", false},
             {"distance", 300},    {"damage", 120},      {"eliminations", 1},                     {"assists", 0},
             {"survival", 60}};
    if (!vehicle.is_null()) r["vehicle"] = vehicle;
    return r;
}

TEST(ColiseumProgression, OnlyACarThePilotMayDriveEarns) {
    TrialStore store;
    struct Case {
        Record vehicle;
        bool owns_trial;
        bool ok;
    };
    const Case cases[] = {
        {0, false, true},         // a base car
        {5, true, true},          // a trial car this ledger earned
        {5, false, false},        // a trial car it did not
        {Record(), false, false}, // no car named
        {99, false, false},       // no such car
        {4294967296.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle.dump() + (c.owns_trial ? " owned" : ""));
        const Record source = ledger(c.owns_trial);
        const Record report = coliseum_progression::evaluate(source, round_in(c.vehicle), "p1");
        EXPECT_EQ(report["ok"], c.ok);
        if (c.ok) {
            EXPECT_GT(records::get_int(report, "gain"), 0);
            continue;
        }
        // Refused: nothing credited, the id not recorded as seen, the ledger as it was.
        EXPECT_EQ(report["ledger"], source);
        EXPECT_FALSE(report["ledger"]["seen"].contains("coliseum:p1:series-1:1"));
    }
}

TEST(ColiseumProgression, ARefusalIsTheFullReportOfARoundThatCreditsNothing) {
    TrialStore store;
    struct Case {
        const char* why;
        Record source;
        Record result;
    };
    Record unresolved = round_in(0), foreign = round_in(0);
    unresolved["resolved"] = false;
    foreign["profile_id"] = "p2";
    const Case cases[] = {
        {"unresolved", ledger(false), unresolved},
        {"another pilot", ledger(false), foreign},
        {"no xp record", Record{{"seen", Record::object()}}, round_in(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Record report = coliseum_progression::evaluate(c.source, c.result, "p1");
        const Record level = experience::progress_of(c.source).to_record();
        const Record expected{{"ok", false},       {"duplicate", false}, {"gain", 0},   {"detail", Record::object()},
                              {"before", level},   {"after", level},     {"unlocks", Record::array()},
                              {"simulation", true}, {"ledger", c.source}};
        EXPECT_EQ(report, expected);
        EXPECT_FALSE(report.contains("reason"));
    }
    EXPECT_EQ(experience::progress_of(Record::object()).total, 0) << "no xp record: level 1 at 0 XP";
}

}  // namespace
}  // namespace velkstra::game
