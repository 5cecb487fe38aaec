// The online mode table, its gates and the options' cleaning.
#include <gtest/gtest.h>

#include "game/coliseum/coliseum_config.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"

namespace velkstra::game {
namespace {

// Capabilities of a game server that knows every mode of this build, with the given extras.
Record capabilities(Record extra = Record::object()) {
    Record rules = Record::object();
    // The versions are read from the table itself, so this server stays up to date when a mode's
    // rules version changes.
    for (std::string_view mode : modes::ORDER) rules[std::string(mode)] = std::string(modes::definition(mode)->rules_version);
    Record out{{"build", modes::BUILD}, {"modes", Record::array({"king", "coliseum", "fugitif"})}, {"rules", rules}};
    // Extras are written last, so they can replace the build, the modes or the rules as well as
    // add fields.
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

TEST(OnlineModes, TableRowsHoldTheirInvariants) {
    for (std::string_view mode : modes::ORDER) {
        const Record row = modes::rules(mode);
        // Stops here for a mode without a row, since the lines below read the row's fields.
        ASSERT_FALSE(row.empty()) << mode;
        EXPECT_TRUE(modes::can_search(mode));
        EXPECT_GE(row["max_humans"].get<int>(), row["min_humans"].get<int>());
        EXPECT_FALSE(row["tracks"].empty());
        // The menu id and the online id of a mode may differ, but going to the menu id and back
        // must end at the same mode.
        EXPECT_EQ(modes::canonical(modes::menu_id(mode)), mode);
        EXPECT_FALSE(modes::title(mode).empty());
    }
    // The Coliseum row follows the Coliseum configuration.
    EXPECT_EQ(modes::rules("coliseum")["rules_version"], coliseum_config::RULES_VERSION);
    // The row keeps whole seconds, so the configured length is converted to an int before the two
    // are compared.
    EXPECT_EQ(modes::rules("coliseum")["match_seconds"], static_cast<int>(coliseum_config::MATCH_SECONDS));
    EXPECT_FALSE(modes::rules("king").contains("overtime_seconds"));
    // The lookups take online ids. A menu id such as "ramp" gets an empty row, no search and an
    // empty title until canonical has turned it into "king", so a caller holding a menu id must
    // convert it first.
    EXPECT_TRUE(modes::rules("ramp").empty());
    EXPECT_FALSE(modes::can_search("ramp"));
    EXPECT_EQ(modes::title("ramp"), "");
    EXPECT_EQ(modes::canonical("ramp"), "king");
    EXPECT_EQ(modes::canonical("fugitive"), "fugitif");
    EXPECT_EQ(modes::canonical("coliseum"), "coliseum");
}

TEST(OnlineModes, TheOlderBuildHasItsOwnRules) {
    // The second argument picks the build whose rules are read. Without it, the same call answers
    // for the current build, as the four tracks and 30 seconds of overtime further down show.
    const Record old = modes::rules("coliseum", modes::COMPAT_BUILD);
    EXPECT_EQ(old["match_seconds"], 120);
    EXPECT_EQ(old["tracks"], Record::array({"earth", "glacier"}));
    EXPECT_EQ(old["overtime_seconds"], 0);
    EXPECT_EQ(old["rules_version"], "coliseum-120s-v2-boundary");
    EXPECT_EQ(modes::rules("king", modes::COMPAT_BUILD)["rules_version"], "king-online-v3-canyon");
    EXPECT_EQ(modes::rules("fugitif", modes::COMPAT_BUILD)["rules_version"], "qz-fugitif-v7-pedals");
    EXPECT_EQ(modes::rules("coliseum")["tracks"].size(), 4u);
    EXPECT_EQ(modes::rules("coliseum")["overtime_seconds"], 30);
    EXPECT_TRUE(modes::known_build(modes::BUILD));
    // The table can still describe this build's rules, but the build is not a known one. Finding a
    // row for a build therefore does not mean that its servers are accepted.
    EXPECT_FALSE(modes::known_build(modes::COMPAT_BUILD));
}

TEST(OnlineModes, Gates) {
    // A server that lists one mode or arena per extra, so the same record gives both a yes and a
    // no for most gates. The vehicle list mixes 3.0 with whole numbers, and vehicle 3 must still
    // be found in it.
    const Record full = capabilities(Record{{"dune_modes", Record::array({"coliseum"})},
                                            {"selene_v3_modes", Record::array({"king"})},
                                            {"features", Record::array({"coliseum_promontoire_v1"})},
                                            {"bot_modes", Record::array({"fugitif"})},
                                            {"vehicles", Record::array({0, 3.0, 10, 12})}});
    // This copy and the two after it differ from the full record in one field, so a refusal can be
    // traced to that field. The older build keeps every extra, including the dune listing, and is
    // still refused the dune arena.
    Record compat = full;
    compat["build"] = modes::COMPAT_BUILD;
    Record wrong_rules = full;
    // These are the rules that King has under the older build: a real version string, but not the
    // one that goes with the build this record names.
    wrong_rules["rules"]["king"] = "king-online-v3-canyon";
    Record modes_as_text = full;
    modes_as_text["modes"] = "king";
    struct Case {
        const char* what;
        // The gate is called while the table is being built and just its answer is kept, so the
        // text beside it is what identifies a failure.
        bool answer;
        bool expected;
    };
    // Some arenas need no listing: King 0 and earth pass with empty capabilities. King 3, dune and
    // promontoire need theirs, each in its own field. A fractional arena is cut to a whole number
    // first, so 3.7 is judged as arena 3. A record with no mode is accepted by default but not
    // when Coliseum is expected.
    const Case cases[] = {
        {"supported with every field", modes::supported(full, "king"), true},
        {"supported under the older build", modes::supported(compat, "king"), false},
        {"supported with other rules", modes::supported(wrong_rules, "king"), false},
        {"supported when modes is not a list", modes::supported(modes_as_text, "king"), false},
        {"supported of a menu id", modes::supported(full, "ramp"), false},
        {"supported of an empty record", modes::supported(Record::object(), "king"), false},
        {"supported of a list", modes::supported(Record::array({1}), "king"), false},
        {"arena King 0, empty capabilities", modes::supports_arena(Record::object(), "king", 0), true},
        {"arena King 3, empty capabilities", modes::supports_arena(Record::object(), "king", 3), false},
        {"arena King 3.7, listed", modes::supports_arena(full, "king", 3.7), true},
        {"arena Fugitif 3, not listed", modes::supports_arena(full, "fugitif", 3), false},
        {"arena dune, empty capabilities", modes::supports_arena(Record::object(), "coliseum", "dune"), false},
        {"arena dune, listed", modes::supports_arena(full, "coliseum", "dune"), true},
        {"arena dune, older build", modes::supports_arena(compat, "coliseum", "dune"), false},
        {"arena promontoire, empty capabilities", modes::supports_arena(Record::object(), "coliseum", "promontoire"), false},
        {"arena promontoire, feature listed", modes::supports_arena(full, "coliseum", "promontoire"), true},
        {"arena earth, empty capabilities", modes::supports_arena(Record::object(), "coliseum", "earth"), true},
        {"vehicle listed", modes::supports_vehicle(full, 3), true},
        {"vehicle TITAN, listed but not online", modes::supports_vehicle(full, 10), false},
        {"vehicle not listed", modes::supports_vehicle(full, 5), false},
        {"vehicle without a list", modes::supports_vehicle(Record::object(), 0), false},
        {"bot difficulty listed", modes::supports_bot_difficulty(full, "fugitif"), true},
        {"bot difficulty not listed", modes::supports_bot_difficulty(full, "king"), false},
        {"accepts without mode", modes::accepts(Record::object()), true},
        {"accepts without mode, Coliseum expected", modes::accepts(Record::object(), "coliseum"), false},
        {"accepts Coliseum", modes::accepts(Record{{"mode", "coliseum"}}, "coliseum"), true},
        {"accepts a menu id", modes::accepts(Record{{"mode", "ramp"}}), false},
        {"accepts an unknown expected mode", modes::accepts(Record{{"mode", "ramp"}}, "ramp"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.what;

    // An assignment names a build, a mode and rules, and the three have to agree. The copies below
    // change one of them at a time.
    const Record assignment{{"build", modes::BUILD}, {"mode", "coliseum"}, {"rules", coliseum_config::RULES_VERSION}};
    EXPECT_TRUE(modes::accepts_assignment(assignment));
    // The second argument narrows the modes that are acceptable, so an otherwise good Coliseum
    // assignment is refused when King alone is wanted.
    EXPECT_FALSE(modes::accepts_assignment(assignment, {"king"}));
    Record old = assignment;
    old["build"] = modes::COMPAT_BUILD;
    EXPECT_FALSE(modes::accepts_assignment(old));
    Record other_rules = assignment;
    // Rules that are right for the older build are refused when the assignment names the current
    // one.
    other_rules["rules"] = "coliseum-120s-v2-boundary";
    EXPECT_FALSE(modes::accepts_assignment(other_rules));
    // Naming a mode as acceptable does not make it exist: a menu id is refused even when the
    // caller lists it.
    EXPECT_FALSE(modes::accepts_assignment(Record{{"build", modes::BUILD}, {"mode", "ramp"}, {"rules", "x"}}, {"ramp"}));
    EXPECT_FALSE(modes::accepts_assignment(Record::array()));
}

// Cleaning turns whatever it is given into a full set of options for one mode. It never fails: a
// field that can't be used is replaced on its own and the others are kept, while a value that
// isn't a record, such as the list given below, yields the plain defaults.
TEST(OnlineMatchOptions, Cleaning) {
    struct Case {
        // An id that is not an online mode is cleaned as King. That includes "fugitive", which
        // modes::canonical does translate, so the caller has to convert ids before cleaning.
        const char* mode;
        // Fields the mode has no use for, such as a seed or King's bots, are dropped. Numbers may
        // come as text or with a fraction: "15" is read as 15, and 6.9 as 6.
        Record value;
        // Version fields appear with certain tracks: dune adds its own, and track 3 adds
        // selene_version in King and Fugitif alike.
        Record expected;
    };
    // Numbers out of bounds are treated in two ways. Track, difficulty and King's participants are
    // held to the nearest limit: track 9 becomes 5, difficulty -4 becomes 0, and 9 participants
    // become 6. Count, bots, rounds and duration have set choices, so another number falls back to
    // the default: count 7 becomes 10, 5 bots become 4, 4 rounds become 1, and 75 seconds become
    // 60.
    const Case cases[] = {
        {"coliseum", Record::object(),
         Record{{"bot_version", 1}, {"mode", "coliseum"}, {"track", "earth"}, {"count", 10}, {"participants", 6},
                {"rounds", 1}, {"duration", 90}, {"difficulty", 1}}},
        {"coliseum", Record{{"track", "dune"}, {"count", "15"}, {"rounds", 5}, {"difficulty", -4}, {"seed", 9}},
         Record{{"bot_version", 1}, {"mode", "coliseum"}, {"track", "dune"}, {"count", 15}, {"participants", 6},
                {"rounds", 5}, {"duration", 90}, {"difficulty", 0}, {"dune_version", 1}}},
        {"coliseum", Record{{"track", "Dune"}, {"count", 7}, {"duration", 120}},
         Record{{"bot_version", 1}, {"mode", "coliseum"}, {"track", "earth"}, {"count", 10}, {"participants", 6},
                {"rounds", 1}, {"duration", 90}, {"difficulty", 1}}},
        {"coliseum", Record{{"count", 6.9}, {"track", 3}},
         Record{{"bot_version", 1}, {"mode", "coliseum"}, {"track", "earth"}, {"count", 6}, {"participants", 6},
                {"rounds", 1}, {"duration", 90}, {"difficulty", 1}}},
        {"king", Record{{"duration", 75}, {"participants", 9}, {"rounds", 4}, {"track", 3}},
         Record{{"bot_version", 1}, {"mode", "king"}, {"track", 3}, {"participants", 6}, {"rounds", 1},
                {"duration", 60}, {"difficulty", 1}, {"selene_version", 3}}},
        {"king", Record{{"duration", "90"}, {"participants", 0}, {"rounds", 2.5}, {"track", 9}, {"difficulty", true}},
         Record{{"bot_version", 1}, {"mode", "king"}, {"track", 5}, {"participants", 1}, {"rounds", 2},
                {"duration", 90}, {"difficulty", 0}}},
        {"ramp", Record{{"bots", 6}, {"participants", "2.9"}},
         Record{{"bot_version", 1}, {"mode", "king"}, {"track", 0}, {"participants", 2}, {"rounds", 1},
                {"duration", 60}, {"difficulty", 1}}},
        {"fugitive", Record::array({1, 2}),
         Record{{"bot_version", 1}, {"mode", "king"}, {"track", 0}, {"participants", 6}, {"rounds", 1},
                {"duration", 60}, {"difficulty", 1}}},
        {"fugitif", Record{{"bots", 6}, {"track", 3}, {"participants", 6}, {"duration", 90}, {"rounds", 1e300}},
         Record{{"bot_version", 1}, {"mode", "fugitif"}, {"track", 3}, {"bots", 6}, {"participants", 2},
                {"rounds", 1}, {"duration", 120}, {"difficulty", 1}, {"selene_version", 3}}},
        {"fugitif", Record{{"bots", 5}, {"track", "x"}, {"difficulty", "2"}},
         Record{{"bot_version", 1}, {"mode", "fugitif"}, {"track", 0}, {"bots", 4}, {"participants", 2},
                {"rounds", 1}, {"duration", 120}, {"difficulty", 2}}},
    };
    for (const Case& c : cases) {
        const Record cleaned = match_options::clean(c.mode, c.value);
        // Records keep insertion order, so this also checks the key order.
        EXPECT_EQ(cleaned.dump(), c.expected.dump()) << c.mode << " " << c.value.dump();
        // A default or limit that the cleaner would not itself accept shows up here as a second
        // change. Options can therefore be cleaned when stored and again when read.
        EXPECT_EQ(match_options::clean(c.mode, cleaned).dump(), cleaned.dump()) << "cleaning twice changes nothing";
    }
}

}  // namespace
}  // namespace velkstra::game
