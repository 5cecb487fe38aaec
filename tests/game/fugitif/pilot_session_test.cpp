// Pilot cards and the frozen seats of a Fugitif match: name cleaning, guests, the freeze rules and
// the envelope a seat's result becomes.
#include <gtest/gtest.h>

#include "game/fugitif/pilot_session.hpp"

namespace velkstra::game {
namespace {

// Runs raw profile records through cleaning, freezing and result building, the order a match uses
// them in. Cleaning needs no session, but seats exist only once freeze has returned Ok. The seat
// readers and prepare_result then work from what was frozen, so a result is judged against the
// frozen match id and the profile in that slot. Guests fill a seat without a profile id, which
// leaves them with an empty binding and no envelope.
TEST(PilotSessionTest, CleanNames) {
    struct Row {
        Record value;
        const char* name;
    };
    const Row rows[] = {
        {Record("  Léa  "), "Léa"},
        {Record("\x01\x02\x7f"), "Pilote"},
        {Record("     "), "Pilote"},
        {Record(std::string(30, 'a')), "aaaaaaaaaaaaaaaaaa"},
        {Record("Ev\u202Eil"), "Evil"},
        {Record("\u00A0Nbsp\u00A0"), "\u00A0Nbsp\u00A0"},
        {Record(42), "Pilote"},
    };
    for (const Row& r : rows) EXPECT_EQ(profile_reader::clean_name(r.value), r.name) << r.value.dump();
}

// A malformed call (empty match id, no source, three sources) gives InvalidParameter, while a bad
// source inside a well-sized list gives InvalidData. The duplicate rule bites on a repeated
// profile id; two guests may sit together.
TEST(PilotSessionTest, FreezeRulesAndSeats) {
    const Record pilot{{"profile_id", "0123456789abcdef"}, {"public", {{"name", "Léa"}, {"level", 7}}}};
    struct Case {
        const char* label;
        std::string match;
        Record sources;
        Status status;
    };
    const Case cases[] = {
        {"no match id", "", Record::array({pilot}), Status::InvalidParameter},
        {"no source", "m", Record::array(), Status::InvalidParameter},
        {"three sources", "m", Record::array({pilot, profile_reader::guest(1), profile_reader::guest(2)}), Status::InvalidParameter},
        {"the same pilot twice", "m", Record::array({pilot, pilot}), Status::InvalidData},
        {"an unsafe id", "m", Record::array({Record{{"profile_id", "a/b"}}}), Status::InvalidData},
        {"not a record", "m", Record::array({3}), Status::InvalidData},
        {"two guests", "m", Record::array({profile_reader::guest(0), profile_reader::guest(1)}), Status::Ok},
    };
    for (const Case& c : cases) {
        // Each case needs its own session, since one that froze successfully refuses any later
        // freeze.
        PilotSession s;
        EXPECT_EQ(s.freeze(c.match, c.sources), c.status) << c.label;
        // A refused freeze must leave the session unfrozen, not half filled.
        EXPECT_EQ(s.frozen(), c.status == Status::Ok) << c.label;
    }
    PilotSession s;
    ASSERT_EQ(s.freeze("m", Record::array({pilot, profile_reader::guest(1)})), Status::Ok);
    EXPECT_EQ(s.freeze("m", Record::array({pilot})), Status::AlreadyExists);
    EXPECT_EQ(s.public_pilot(0)["name"], "Léa");
    EXPECT_EQ(s.public_pilot(0)["level"], 7);
    // Slot 3 lies beyond the two frozen seats, yet still yields a displayable card numbered slot +
    // 1, hence "P4" and 4.
    const Record far = s.public_pilot(3);
    EXPECT_EQ(far["name"], "P4");
    EXPECT_EQ(far["paint"], "blue");
    EXPECT_EQ(far["number"], 4);
    EXPECT_EQ(s.public_roster().size(), 2u);
    EXPECT_EQ(s.local_binding(0), (Record{{"profile_id", "0123456789abcdef"}, {"slot", 0}, {"match_id", "m"}}));
    EXPECT_TRUE(s.local_binding(1).empty());
}

TEST(PilotSessionTest, PrepareResult) {
    PilotSession s;
    const Record pilot{{"profile_id", "0123456789abcdef"}};
    ASSERT_EQ(s.freeze("m", Record::array({pilot, profile_reader::guest(1)})), Status::Ok);
    const Record row0{{"slot", 0}, {"alive", true}}, row1{{"slot", 1}, {"alive", false}};
    const Record result{{"id", "m"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"mode", "fugitive"}, {"status", "finished"},
                        {"players", Record::array({row0, row1})}};
    const Record envelope = s.prepare_result(result, 0);
    EXPECT_EQ(envelope["ok"], true);
    // The id joins mode, match id and profile id, so the same seat of the same match gives the
    // same event id.
    EXPECT_EQ(envelope["event_id"], "fugitive:m:0123456789abcdef");
    EXPECT_EQ(envelope["player"], row0);
    EXPECT_EQ(envelope["result"], result);

    struct Case {
        const char* label;
        Record result;
        int slot;
        bool interrupted_ok;
        const char* reason;
    };
    // Each copy departs from the valid result in one field, so the reason returned can be tied to
    // that field alone.
    Record other = result, interrupted = result, no_list = result, twice = result;
    other["id"] = "n";
    interrupted["status"] = "interrupted";
    no_list["players"] = 3;
    twice["players"] = Record::array({row0, row0});
    const Case cases[] = {
        {"guest seat", result, 1, true, "guest"},
        {"another match", other, 0, true, "wrong_match"},
        {"interrupted not allowed", interrupted, 0, false, "interrupted"},
        {"players not a list", no_list, 0, true, "invalid_players"},
        {"the seat's row twice", twice, 0, true, "invalid_slot"},
    };
    // Comparing whole records also proves that a refusal carries nothing but ok and reason, with
    // no partial player or result.
    for (const Case& c : cases)
        EXPECT_EQ(s.prepare_result(c.result, c.slot, c.interrupted_ok), (Record{{"ok", false}, {"reason", c.reason}})) << c.label;
    // The same interrupted result passes once the caller allows it, so the refusal above came from
    // the flag and not from the data.
    EXPECT_EQ(s.prepare_result(interrupted, 0, true)["ok"], true);
}

}  // namespace
}  // namespace velkstra::game
