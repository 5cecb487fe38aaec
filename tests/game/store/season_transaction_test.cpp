// The season calendar and the season XP ledger: the build's switched-off season, a dated
// season's capture window, credits into the season records (and what they refuse, leaving the
// ledger as it was), the ledger's validity, reached rewards and the one-time legacy capture.
#include "game/store/season_transaction.hpp"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/season_config.hpp"

namespace velkstra::game {
namespace {

// Season 1's row with dates 1000 to 2000, switched on.
Record running_rules() {
    // A copy, so switching it on here leaves the build's own row switched off for the other tests.
    Record rules = season_config::policy("season1");
    rules["enabled"] = true;
    rules["starts_at"] = 1000;
    rules["ends_at"] = 2000;
    return rules;
}

// The time and the revision are records, not numbers, so that tests can pass a fraction or a text
// where a whole number belongs.
Record binding_at(Record started_at, Record revision = 1) {
    return Record{{"id", "season1"}, {"revision", revision}, {"started_at", started_at}};
}

// Takes any value as the season's record, even one that is not an object, for the validity cases.
Record ledger_with(Record season_record) { return Record{{"seasons", {{"season1", season_record}}}}; }

// Equal whatever the order of keys (records keep their insertion order).
bool same(const Record& a, const Record& b) { return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump()); }

TEST(SeasonCalendar, TheBuildsSeasonIsOffSoNothingIsCredited) {
    const Record policy = season_config::policy();
    EXPECT_EQ(policy["id"], "season1");
    EXPECT_EQ(policy["enabled"], false);
    EXPECT_EQ(policy["revision"], 1);
    EXPECT_EQ(policy["catalog_version"], 2);
    // An unknown season gives an empty record, not the current season's row.
    EXPECT_TRUE(season_config::policy("season2").empty());

    const clock::FakeClock fake;
    EXPECT_FALSE(season_config::started(policy));
    const Record binding = season_transaction::capture();
    // No running season is an empty object, which credit accepts as a binding.
    EXPECT_TRUE(binding.is_object() && binding.empty());

    Record ledger = ledger_with(Record{{"xp", 300}});
    const Record before = ledger;
    // An empty binding is a success with no gain: the 120 XP are dropped without an error, so a
    // match played outside a season needs no special handling by the caller.
    EXPECT_EQ(season_transaction::credit(ledger, binding, 120), (Record{{"ok", true}, {"gain", 0}}));
    // A binding made up elsewhere cannot match a season that is off.
    EXPECT_EQ(season_transaction::credit(ledger, binding_at(1500), 120)["reason"], "season_binding");
    // One comparison covers both calls above, the one that succeeded with 0 and the one that was
    // refused.
    EXPECT_EQ(ledger, before);

    // 100000 XP is far past the last threshold, 5000, so only the switched-off season can keep
    // these rewards back.
    Record rich = ledger_with(Record{{"xp", 100000}});
    for (const Record& item : season_transaction::track())
        EXPECT_FALSE(season_transaction::eligible(rich, item["kind"].get<std::string>(), item["id"].get<std::string>()))
            << item["id"];
    Record legacy = Record::object();
    EXPECT_FALSE(season_transaction::prepare_legacy(legacy, Record::array({"avatar:gold"})));
    // No captured mark is left either. A mark set now would use up the one-time capture before the
    // season had begun.
    EXPECT_TRUE(legacy.empty());
}

TEST(SeasonCalendar, StartedAndActiveFollowTheDates) {
    struct Case {
        double now;
        bool started, active;
    };
    const Record rules = running_rules();
    // The start belongs to the period and the end does not: 1000 is active, 1999 is the last
    // active second and 2000 is not. Started stays true after the end, which is what lets reached
    // rewards outlive the season.
    for (const Case& c : std::vector<Case>{{999, false, false}, {1000, true, true}, {1999, true, true}, {2000, true, false}}) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(season_config::started(rules, c.now), c.started);
        EXPECT_EQ(season_config::active(rules, c.now), c.active);
    }
    // Enabled must be exactly true, and the dates must make a period.
    for (const auto& [key, value] : std::vector<std::pair<const char*, Record>>{
             {"enabled", 1}, {"enabled", "true"}, {"starts_at", 0}, {"ends_at", 1000}, {"ends_at", "2000"}}) {
        // A fresh copy each round, so each refusal comes from a single changed field. An end of
        // 1000 equals the start and leaves an empty period.
        Record broken = rules;
        broken[key] = value;
        SCOPED_TRACE(broken.dump());
        // 1500 lies inside the original dates, so the unbroken rules would pass at this time.
        EXPECT_FALSE(season_config::started(broken, 1500));
    }
}

TEST(SeasonLedger, CaptureWindowAndBindingsCreditedLater) {
    const Record rules = running_rules();
    // Outside the window capture gives the same empty object as a switched-off season: one second
    // before the start, and at the end itself.
    EXPECT_TRUE(season_transaction::capture(999, rules).empty());
    EXPECT_TRUE(season_transaction::capture(2000, rules).empty());
    // The binding records the moment of capture along with the season's id and revision. Credit
    // later judges that moment, not the time at which the credit is made.
    const Record binding = season_transaction::capture(1999, rules);
    EXPECT_EQ(binding, binding_at(1999));

    // The clock is not consulted: long after the season ended the binding still credits.
    const clock::FakeClock fake(1'000'000, 5'000'000'000.0);
    Record ledger = Record::object();
    const Record credited = season_transaction::credit(ledger, binding, 40, rules);
    EXPECT_EQ(credited, (Record{{"ok", true}, {"id", "season1"}, {"gain", 40}, {"before", 0}, {"after", 40}}));
    // The empty ledger grew its season record on the way. The gain counts as local XP, and the
    // online part is written as 0 so that the parts add up to the total.
    EXPECT_EQ(ledger["seasons"]["season1"], (Record{{"xp", 40}, {"local_xp", 40}, {"online_xp", 0}}));
    EXPECT_EQ(season_transaction::xp(ledger), 40);
}

// A refusal gives just the reason, without before or after figures, and must leave the ledger
// exactly as it was, with no parts filled in on the way.
TEST(SeasonLedger, RefusedCreditsChangeNothing) {
    struct Case {
        const char* what;
        Record season_record;
        Record binding;
        Record gain;
        const char* reason;
    };
    // The window's edges are tried one step outside: 2000 is the end itself and 999 the second
    // before the start, while 1999.5 is inside but not whole. An online part of 100 with no local
    // part adds up to 100, not 300. Only the last row reaches the capacity check: 99999990 + 20 =
    // 100000010, over the cap of 100000000. A gain that is itself above the cap is refused
    // earlier, with "season_binding".
    const std::vector<Case> cases = {
        {"started at the end", Record{{"xp", 300}}, binding_at(2000), 50, "season_binding"},
        {"started before the start", Record{{"xp", 300}}, binding_at(999), 50, "season_binding"},
        {"another revision", Record{{"xp", 300}}, binding_at(1500, 2), 50, "season_binding"},
        {"started at a fraction", Record{{"xp", 300}}, binding_at(1999.5), 50, "season_binding"},
        {"started at a text", Record{{"xp", 300}}, binding_at("1500"), 50, "season_binding"},
        {"another season", Record{{"xp", 300}}, Record{{"id", "season2"}, {"revision", 1}, {"started_at", 1500}}, 50,
         "season_binding"},
        {"a binding that is no record", Record{{"xp", 300}}, Record::array({1}), 50, "season_binding"},
        {"negative gain", Record{{"xp", 300}}, binding_at(1500), -1, "season_binding"},
        {"fractional gain", Record{{"xp", 300}}, binding_at(1500), 2.5, "season_binding"},
        {"gain past the cap", Record{{"xp", 0}}, binding_at(1500), 100000001, "season_binding"},
        {"parts that do not add up", Record{{"xp", 300}, {"online_xp", 100}}, binding_at(1500), 50, "season_binding"},
        {"season XP over the cap", Record{{"xp", 99999990}}, binding_at(1500), 20, "season_capacity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record ledger = ledger_with(c.season_record);
        // Copied before the call, since credit changes the ledger it is given.
        const Record before = ledger;
        const Record result = season_transaction::credit(ledger, c.binding, c.gain, running_rules());
        EXPECT_EQ(result, (Record{{"ok", false}, {"reason", c.reason}}));
        EXPECT_EQ(ledger, before);
    }
}

TEST(SeasonLedger, CreditsKeepTheOnlinePartApart) {
    struct Case {
        Record season_record;
        Record gain;
        Record expected;
    };
    // A total without parts counts as all local, so 300 + 50 becomes local 350 and online 0. With
    // parts 200 and 100 the gain goes to the local one: 250 and 100. A gain of 0 still succeeds
    // and writes the missing part. 99999990 + 10 lands exactly on the cap, which is allowed, and
    // whole numbers stored as 300.0 and 50.0 are accepted.
    const std::vector<Case> cases = {
        {Record{{"xp", 300}}, 50, Record{{"xp", 350}, {"local_xp", 350}, {"online_xp", 0}}},
        {Record{{"xp", 300}, {"local_xp", 200}, {"online_xp", 100}}, 50,
         Record{{"xp", 350}, {"local_xp", 250}, {"online_xp", 100}}},
        {Record{{"xp", 300}, {"local_xp", 300}}, 0, Record{{"xp", 300}, {"local_xp", 300}, {"online_xp", 0}}},
        {Record{{"xp", 99999990}}, 10, Record{{"xp", 100000000}, {"local_xp", 100000000}, {"online_xp", 0}}},
        {Record{{"xp", 300.0}}, 50.0, Record{{"xp", 350}, {"local_xp", 350}, {"online_xp", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.season_record.dump());
        Record ledger = ledger_with(c.season_record);
        ledger["seasons"]["season1"]["kept"] = "yes";  // other keys of the record survive
        // A start time of 1999.0 is whole and passes, where 1999.5 is refused in
        // RefusedCreditsChangeNothing.
        const Record result = season_transaction::credit(ledger, binding_at(1999.0), c.gain, running_rules());
        ASSERT_EQ(result["ok"], true);
        Record expected = c.expected;
        expected["kept"] = "yes";
        // "kept" went in before credit added the missing parts, so the key order can differ from
        // the expected record and a plain comparison would fail.
        EXPECT_TRUE(same(ledger["seasons"]["season1"], expected)) << ledger["seasons"]["season1"].dump();
        EXPECT_EQ(result["after"], expected["xp"]);
        // What credit writes must pass the ledger's own check, or the next credit would be
        // refused.
        EXPECT_TRUE(season_transaction::valid(ledger));
    }
}

// The two questions are separate: valid judges the whole ledger, while xp reads season 1's total
// and falls back to 0 when that total is unusable.
TEST(SeasonLedger, Validity) {
    Record many = Record::object();
    for (int i = 0; i < 33; ++i) many["season" + std::to_string(i)] = Record{{"xp", 0}};
    struct Case {
        const char* what;
        Record ledger;
        bool valid;
        std::int64_t xp;
    };
    // A missing part counts as 0 once the other is present. Local 300 alone adds up to 300 and is
    // valid; online 100 alone adds up to 100 and is not. That ledger still reads as 300 XP,
    // because its total is well formed even though the parts disagree.
    const std::vector<Case> cases = {
        {"no seasons", Record::object(), true, 0},
        {"xp alone", ledger_with(Record{{"xp", 300}}), true, 300},
        {"parts add up", ledger_with(Record{{"xp", 300}, {"local_xp", 200}, {"online_xp", 100}}), true, 300},
        {"one part counts the other as 0", ledger_with(Record{{"xp", 300}, {"local_xp", 300}}), true, 300},
        {"online part without local", ledger_with(Record{{"xp", 300}, {"online_xp", 100}}), false, 300},
        {"33 records", Record{{"seasons", many}}, false, 0},
        {"unknown season", Record{{"seasons", {{"season9", {{"xp", 1}}}}}}, false, 0},
        {"seasons not a record", Record{{"seasons", Record::array()}}, false, 0},
        {"record not a record", ledger_with(5), false, 0},
        {"xp fractional", ledger_with(Record{{"xp", 1.5}}), false, 0},
        {"xp negative", ledger_with(Record{{"xp", -1}}), false, 0},
        {"xp past the cap", ledger_with(Record{{"xp", 100000001}}), false, 0},
        {"xp a boolean", ledger_with(Record{{"xp", true}}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(season_transaction::valid(c.ledger), c.valid);
        EXPECT_EQ(season_transaction::xp(c.ledger), c.xp);
    }
}

TEST(SeasonLedger, ReachedRewardsInAStartedSeason) {
    const Record rules = running_rules();
    // Exactly the first reward's threshold of 375, so reaching a threshold is enough and it need
    // not be passed.
    const Record ledger = ledger_with(Record{{"xp", 375}});
    EXPECT_TRUE(season_transaction::eligible(ledger, "livery", "slot_season1_free_01", rules, 1500));  // 375
    EXPECT_TRUE(season_transaction::eligible(ledger, "sticker", "lightning", rules, 1500));            // 250
    EXPECT_FALSE(season_transaction::eligible(ledger, "avatar", "qz26_avatar_jet_retro", rules, 1500));  // 750
    // Kind and id must match together: "lightning" is on the track, but as a sticker.
    EXPECT_FALSE(season_transaction::eligible(ledger, "avatar", "lightning", rules, 1500));  // another kind
    // The same ledger and reward as in the first check; only the time, one second before the
    // start, makes the difference.
    EXPECT_FALSE(season_transaction::eligible(ledger, "livery", "slot_season1_free_01", rules, 999));
    // Ended seasons keep what was reached.
    EXPECT_TRUE(season_transaction::eligible(ledger, "livery", "slot_season1_free_01", rules, 5000));
    // An online part of 5 with no local part does not add up to 375. An invalid ledger reaches
    // nothing, even though its total would be enough.
    EXPECT_FALSE(season_transaction::eligible(ledger_with(Record{{"xp", 375}, {"online_xp", 5}}), "livery",
                                              "slot_season1_free_01", rules, 1500));
    // More XP than any threshold on the track, so the two refusals below are about the items and
    // not about the XP.
    Record all = ledger_with(Record{{"xp", 100000}});
    EXPECT_FALSE(season_transaction::eligible(all, "livery", "slot_season1_free_11", rules, 1500));  // deferred
    EXPECT_FALSE(season_transaction::eligible(all, "vehicle", "no_such_item", rules, 1500));
}

TEST(SeasonLedger, LegacyCaptureRunsOnceAfterTheStart) {
    const Record rules = running_rules();
    // A text where a record belongs. The early call must leave even this alone, and the capture
    // that counts must replace it instead of failing on it.
    Record ledger{{"retained_cosmetics", "broken"}};
    EXPECT_FALSE(season_transaction::prepare_legacy(ledger, Record::array({"avatar:gold"}), rules, 999));
    EXPECT_EQ(ledger, (Record{{"retained_cosmetics", "broken"}}));

    // The first moment of the season is enough. Each "kind:id" text becomes a key set to true, and
    // the captured mark goes in by the same call.
    EXPECT_TRUE(season_transaction::prepare_legacy(ledger, Record::array({"avatar:gold", "sticker:flame"}), rules, 1000));
    EXPECT_EQ(ledger, (Record{{"retained_cosmetics", {{"avatar:gold", true}, {"sticker:flame", true}}},
                              {"season_legacy_captured", true}}));
    const Record captured = ledger;
    // The mark alone stops this call: the season is running and "livery:stripes" is new, yet it is
    // not added.
    EXPECT_FALSE(season_transaction::prepare_legacy(ledger, Record::array({"livery:stripes"}), rules, 1500));
    EXPECT_EQ(ledger, captured);
}

TEST(SeasonLedger, TrackIsTheSeasonsItemsByThreshold) {
    const std::vector<Record> track = season_transaction::track();
    // Stops here on a wrong size, because back() further down must not be called on an empty
    // track.
    ASSERT_EQ(track.size(), 40u);
    std::set<std::string> ids;
    int previous = 0;
    for (const Record& item : track) {
        EXPECT_TRUE(item["offer"] == "season1_free" || item["offer"] == "season1_premium") << item["id"];
        EXPECT_FALSE(item.value("deferred", false)) << item["id"];
        // Never falling is enough, as two rewards may share a threshold.
        EXPECT_GE(item["season_xp"].get<int>(), previous);
        previous = item["season_xp"].get<int>();
        ids.insert(item["id"].get<std::string>());
    }
    // A set drops repeats, so equal sizes mean that no id appears twice.
    EXPECT_EQ(ids.size(), track.size());
    EXPECT_EQ(track.back()["season_xp"], 5000);
    // Neither an unknown season nor an empty name falls back to the default season's track.
    EXPECT_TRUE(season_transaction::track("season2").empty());
    EXPECT_TRUE(season_transaction::track("").empty());
}

}  // namespace
}  // namespace velkstra::game
