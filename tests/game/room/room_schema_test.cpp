/*
 * Feeds messages to the room_schema functions and compares the verdict with the expected one.
 * valid() judges a whole room or begin message for one guest and one session. parse() turns
 * received bytes into a record and message() cuts that record down to what its type allows; both
 * answer a refusal with an empty record. The builders at the top make messages that pass, and the
 * tables alter them. The builders rest on one another: begin() starts from room() and
 * coliseum_begin() from begin(), so an edit to a shared one reaches the cases of both modes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Ids have 32 lower-case hex digits. A spelling of this one with capitals is refused below, and so
// is the three-letter pid "abc".
const std::string GUEST = "0123456789abcdef0123456789abcdef";
const std::string HOST = "fedcba9876543210fedcba9876543210";
// Also serves as the series of a Coliseum begin and as the pid of a third player, because it has
// the form of an id.
const std::string SESSION = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";

// A player that passes as it stands. There is no "bot" field: it may be missing or false, but a
// true one gets the message refused.
Record member(const std::string& pid, int vehicle = 1) {
    return {{"pid", pid}, {"name", "Léa"}, {"vehicle", vehicle}, {"feel", 1}, {"ready", false},
            {"connected", true}, {"paint", "orange"}, {"livery", "plain"}, {"sticker", "none"},
            {"avatar", "fox"}, {"badge", ""}, {"marking", "number"}, {"number", 7}, {"level", 3}};
}

// The telemetry mixes a number, a flag and a null on purpose, so the passing cases show that all
// three kinds are taken as values. The total of 4 agrees with the single bonus of 4 points.
Record score_line() {
    return {{"hold", 2.5}, {"bonus", 0}, {"earned", 4}, {"total", 4}, {"victory", 0},
            {"telemetry", {{"distance", 120.5}, {"flag", true}, {"none", nullptr}}},
            {"bonuses", Record::array({{{"kind", "roi"}, {"points", 4}}})}};
}

// Two participants match the two players of room(), and the three rounds are what target_wins,
// round_number and the history length are measured against. Changing a number here shifts the
// meaning of the cases that go one step past it.
Record king_options() { return {{"mode", "king"}, {"track", 2}, {"participants", 2}, {"difficulty", 1}, {"rounds", 3}, {"duration", 60}}; }

// Must agree with king_options() and room(): target_wins equals the 3 rounds, round_number 2 lies
// within them, and scores and victories have one entry for each of the two players. Seats count
// from 0, so winner 1 in the history is the second player, and -1 names no seat.
Record match_state() {
    return {{"phase", "racing"}, {"round_number", 2}, {"target_wins", 3}, {"round_winner", -1}, {"champion", -1},
            {"round_winners", Record::array()}, {"champions", Record::array()}, {"scores", {0, 24}},
            {"victories", {0, 1}}, {"last_round", Record::array()},
            {"history", Record::array({{{"winners", {1}}, {"scores", {score_line(), score_line()}}, {"reason", "hold"}, {"seconds", 31.5}}})}};
}

// The host sits at index 0 and the guest at index 1. Cases that spoil players[0] therefore leave
// the guest in the list, so a refusal can't come from the guest being absent.
Record room() { return {{"type", "room"}, {"players", {member(HOST), member(GUEST)}}, {"options", king_options()}}; }

// Turns the room into a begin by changing its type and adding the session, the epoch and the match
// state, which then has to fit the options already there.
Record begin() {
    Record m = room();
    m["type"] = "begin";
    m["session"] = SESSION;
    m["epoch"] = 1;
    m["match"] = match_state();
    return m;
}

// This mode carries a series and no match state, so the King match is taken out again. With rounds
// at 2, an epoch of 3 is refused, whereas a King begin passes with epoch 9 and 3 rounds.
Record coliseum_begin() {
    Record m = begin();
    m.erase("match");
    m["options"] = {{"mode", "coliseum"}, {"track", "dune"}, {"participants", 6}, {"difficulty", 0},
                    {"rounds", 2}, {"duration", 90}, {"count", 8}};
    m["series"] = SESSION;
    return m;
}

struct Case {
    const char* what;
    // A function rather than a finished record, so a case builds its message fresh when the loop
    // reaches it and can't see what another case changed. The message with 100000 scores exists
    // just for its own check.
    std::function<Record()> message;
    bool passes;
};

}  // namespace

// The untouched room(), begin() and coliseum_begin() have passing cases of their own, which gives
// the refusals of their altered copies a meaning. If one of those three fails, look at its builder
// first.
TEST(RoomSchema, WholeMessagesForOneGuest) {
    // Several cases sit one step past a limit. The name limit counts characters, not bytes: 18
    // accented letters take 36 bytes and pass, while 19 plain letters fail. The seven players get
    // distinct pids of 31 letters c plus a digit, so neither the form of an id nor a repeat can
    // explain the refusal. Three copies added to a history of one make 4 entries against 3 rounds.
    // A last round is either empty or has one score line per player: none and two pass, one fails.
    const Case cases[] = {
        {"a room listing the guest", [] { return room(); }, true},
        {"a room with the guest alone", [] { Record m = room(); m["players"] = {member(GUEST)}; return m; }, true},
        {"a room without the guest", [] { Record m = room(); m["players"] = {member(HOST)}; return m; }, false},
        {"a begin", [] { return begin(); }, true},
        {"a begin with a single player", [] { Record m = begin(); m["players"] = {member(GUEST)}; return m; }, false},
        {"a bot player", [] { Record m = room(); m["players"][0]["bot"] = true; return m; }, false},
        {"a player marked bot false", [] { Record m = room(); m["players"][0]["bot"] = false; return m; }, true},
        {"a repeated pid", [] { Record m = room(); m["players"] = {member(GUEST), member(GUEST)}; return m; }, false},
        {"more players than participants", [] { Record m = room(); m["players"].push_back(member(SESSION)); return m; }, false},
        {"seven players", [] { Record m = room(); m["options"]["participants"] = 6; for (int i = 0; i < 5; ++i) m["players"].push_back(member(std::string(31, 'c') + char('0' + i))); return m; }, false},
        {"a name of 19 characters", [] { Record m = room(); m["players"][0]["name"] = std::string(19, 'a'); return m; }, false},
        {"a name of 18 accented letters", [] { Record m = room(); std::string n; for (int i = 0; i < 18; ++i) n += "é"; m["players"][0]["name"] = n; return m; }, true},
        {"a name holding a tab", [] { Record m = room(); m["players"][0]["name"] = "a\tb"; return m; }, false},
        {"a name holding DEL", [] { Record m = room(); m["players"][0]["name"] = "a\x7f"; return m; }, false},
        {"a name of blanks", [] { Record m = room(); m["players"][0]["name"] = "   "; return m; }, false},
        {"an upper-case pid", [] { Record m = room(); m["players"][0]["pid"] = "0123456789ABCDEF0123456789abcdef"; return m; }, false},
        {"a vehicle as text", [] { Record m = room(); m["players"][0]["vehicle"] = "1"; return m; }, false},
        {"a level of 1.5", [] { Record m = room(); m["players"][0]["level"] = 1.5; return m; }, false},
        {"the Titan in King", [] { Record m = room(); m["players"][0]["vehicle"] = 10; return m; }, false},
        {"the Titan in Coliseum", [] { Record m = coliseum_begin(); m["players"][0]["vehicle"] = 10; return m; }, true},
        {"rounds 4", [] { Record m = room(); m["options"]["rounds"] = 4; return m; }, false},
        {"King duration 75", [] { Record m = room(); m["options"]["duration"] = 75; return m; }, false},
        {"seed 2147483647", [] { Record m = room(); m["options"]["seed"] = 2147483647LL; return m; }, false},
        {"seed 0", [] { Record m = room(); m["options"]["seed"] = 0; return m; }, true},
        {"Coliseum count 9", [] { Record m = coliseum_begin(); m["options"]["count"] = 9; return m; }, false},
        {"Coliseum duration 60", [] { Record m = coliseum_begin(); m["options"]["duration"] = 60; return m; }, false},
        {"Fugitif participants 3", [] { Record m = room(); m["options"] = {{"mode", "fugitif"}, {"track", 0}, {"participants", 3}, {"difficulty", 1}, {"rounds", 1}, {"duration", 120}, {"bots", 4}}; return m; }, false},
        {"Fugitif bots 5", [] { Record m = room(); m["options"] = {{"mode", "fugitif"}, {"track", 0}, {"participants", 2}, {"difficulty", 1}, {"rounds", 1}, {"duration", 120}, {"bots", 5}}; return m; }, false},
        {"a Coliseum begin", [] { return coliseum_begin(); }, true},
        {"a Coliseum epoch above rounds", [] { Record m = coliseum_begin(); m["epoch"] = 3; return m; }, false},
        {"a King epoch above rounds", [] { Record m = begin(); m["epoch"] = 9; return m; }, true},
        {"a begin of another session", [] { Record m = begin(); m["session"] = HOST; return m; }, false},
        {"target_wins unlike rounds", [] { Record m = begin(); m["match"]["target_wins"] = 2; return m; }, false},
        {"round_number above rounds", [] { Record m = begin(); m["match"]["round_number"] = 4; return m; }, false},
        {"history longer than rounds", [] { Record m = begin(); for (int i = 0; i < 3; ++i) m["match"]["history"].push_back(m["match"]["history"][0]); return m; }, false},
        {"victories of 1.5", [] { Record m = begin(); m["match"]["victories"] = {0, 1.5}; return m; }, false},
        {"a repeated round winner", [] { Record m = begin(); m["match"]["round_winners"] = {1, 1}; return m; }, false},
        {"a seat index out of range", [] { Record m = begin(); m["match"]["champions"] = {2}; return m; }, false},
        {"a full last round", [] { Record m = begin(); m["match"]["last_round"] = {score_line(), score_line()}; return m; }, true},
        {"a last round of one score", [] { Record m = begin(); m["match"]["last_round"] = {score_line()}; return m; }, false},
        {"telemetry of 33 entries", [] { Record m = begin(); Record t = Record::object(); for (int i = 0; i < 33; ++i) t["k" + std::to_string(i)] = i; m["match"]["history"][0]["scores"][0]["telemetry"] = t; return m; }, false},
        {"65 bonuses", [] { Record m = begin(); Record b = Record::array(); for (int i = 0; i < 65; ++i) b.push_back({{"kind", "x"}, {"points", 1}}); m["match"]["history"][0]["scores"][1]["bonuses"] = b; return m; }, false},
        {"a huge score count", [] { Record m = begin(); m["match"]["scores"] = Record::array(); for (int i = 0; i < 100000; ++i) m["match"]["scores"].push_back(0); return m; }, false},
        {"another type", [] { Record m = room(); m["type"] = "welcome"; return m; }, false},
    };
    // The guest and session are the same for all cases, so a begin whose session is changed to
    // another well-formed id fails on the mismatch, not on its form.
    for (const auto& c : cases) EXPECT_EQ(room_schema::valid(c.message(), GUEST, SESSION), c.passes) << c.what;
    EXPECT_FALSE(room_schema::valid(room(), "")) << "a guest without a member id takes no room";
    // The session argument is left out here, unlike in the loop above, where a begin with a
    // different token is refused.
    EXPECT_TRUE(room_schema::valid(begin(), GUEST)) << "with no known session any token passes";
}

// These checks go by the type of the value as well as its size, because a JSON value can convert
// quietly into a number it never was.
TEST(RoomSchema, PrimitiveChecksRefuseWhatLooksAlike) {
    // A whole value passes even when it arrives as a floating-point number, so 3.0 counts as 3 and
    // 3.5 does not.
    EXPECT_TRUE(room_schema::integer(3.0, 0, 5));
    EXPECT_FALSE(room_schema::integer(3.5, 0, 5));
    // In C++ true converts to 1, which would lie inside 0 to 5, so the type has to be looked at
    // before the range.
    EXPECT_FALSE(room_schema::integer(true, 0, 5));
    EXPECT_FALSE(room_schema::number("3", 0, 5));
    // NaN compares false with both bounds. A range test written as "below the minimum or above the
    // maximum" would let it through.
    EXPECT_FALSE(room_schema::number(std::numeric_limits<double>::quiet_NaN(), -1e9, 1e9));
    EXPECT_FALSE(room_schema::number(std::numeric_limits<double>::infinity(), -1e300, 1e300));
    // The text is 4 bytes long, well under the limit of 10, so length is not the reason. The byte
    // 0xff occurs nowhere in UTF-8.
    EXPECT_FALSE(room_schema::text("bad\xff", 10)) << "invalid UTF-8";
}

// Covers the way from raw bytes to an accepted message, where size, nesting, encoding and type
// must all hold before a message goes on.
TEST(RoomSchema, WireGateRefusesHostilePayloads) {
    // Bracket depth alone is wrong here: the text is balanced, valid JSON. A parser that recurses
    // once per level could run out of stack on such input.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // A known type at the top doesn't excuse what lies below it: 40 levels under one field are
    // still refused.
    const std::string nested_in_message = R"({"type":"snapshot","x":)" + std::string(40, '[') + std::string(40, ']') + "}";
    // The counterpart of the two above: 100 brackets inside a quoted text are plain characters and
    // add no depth, so a depth count has to know where texts begin and end.
    const std::string brackets_in_text = R"({"type":"lobby","reason":")" + std::string(100, '[') + R"("})";
    // The two limit cases are exact. The text around the letters takes 28 bytes, 26 before and 2
    // after, so 32768 - 28 letters make 32768 bytes and pass, and one letter more makes 32769 and
    // fails. The number 1e400 is valid JSON but lies beyond the largest double, near 1.8e308. In
    // the bad UTF-8 case 0xc3 announces a second byte, and 0x28 can't be one.
    const struct {
        const char* what;
        std::string bytes;
        bool passes;
    } cases[] = {
        {"a heartbeat", R"({"type":"heartbeat"})", true},
        {"not JSON", "{\"type\":", false},
        {"a list", R"(["type"])", false},
        {"no type", R"({"value":true})", false},
        {"a type that is a number", R"({"type":3})", false},
        {"an unknown type", R"({"type":"hack"})", false},
        {"deep nesting", deep, false},
        {"deep nesting inside a message", nested_in_message, false},
        {"brackets inside a text", brackets_in_text, true},
        {"a number too large for a double", R"({"type":"ping","stamp":1e400})", false},
        {"bad UTF-8", "{\"type\":\"lobby\",\"reason\":\"\xc3\x28\"}", false},
        {"one byte over the limit", R"({"type":"lobby","reason":")" + std::string(32768 - 27, 'a') + R"("})", false},
        {"exactly the limit", R"({"type":"lobby","reason":")" + std::string(32768 - 28, 'a') + R"("})", true},
    };
    for (const auto& c : cases) {
        const Record parsed = room_schema::parse(c.bytes);
        // Either step may refuse, and the table doesn't say which one did. The && keeps message()
        // from being called with the empty record of a failed parse.
        EXPECT_EQ(!parsed.empty() && !room_schema::message(parsed).empty(), c.passes) << c.what;
    }
}

// Starts after parsing: the records go straight to message(), so a refusal here comes from the
// rules of a type and not from the text form.
TEST(RoomSchema, WireGateChecksEveryTypeField) {
    // Inputs appear in two shapes. A King input has epoch, seq and a nested "input" at the top,
    // while a mode packet wraps type, seq and "input" inside "packet" beside its epoch. Steering
    // of -0.5 and 1.0 passes in them and 3.0 fails; request counts such as boost may be absent but
    // not negative.
    const struct {
        const char* what;
        Record message;
        bool passes;
    } cases[] = {
        {"ready as a number", {{"type", "ready"}, {"value", 1}}, false},
        {"ready", {{"type", "ready"}, {"value", true}}, true},
        {"welcome with a short pid", {{"type", "welcome"}, {"build", "b"}, {"pid", "abc"}, {"resume", GUEST}}, false},
        {"hello with a resume key", {{"type", "hello"}, {"protocol", 1}, {"build", "b"}, {"profile", Record::object()}, {"resume", GUEST}}, true},
        {"hello with an odd resume", {{"type", "hello"}, {"protocol", 1}, {"build", "b"}, {"profile", Record::object()}, {"resume", "x"}}, false},
        {"hello without a profile", {{"type", "hello"}, {"protocol", 1}, {"build", "b"}, {"resume", ""}}, false},
        {"loaded epoch -1", {{"type", "loaded"}, {"epoch", -1}}, false},
        {"go", {{"type", "go"}, {"epoch", 2}, {"paused", false}}, true},
        {"a ping stamp as text", {{"type", "ping"}, {"stamp", "1"}}, false},
        {"a room of 7 players", {{"type", "room"}, {"players", Record::array({1, 2, 3, 4, 5, 6, 7})}, {"options", Record::object()}}, false},
        {"a snapshot list of 600", {{"type", "snapshot"}, {"cars", Record(std::vector<int>(600, 0))}}, false},
        {"a snapshot", {{"type", "snapshot"}, {"tick", 120}, {"cars", {{1.5, 2.0}}}}, true},
        {"a mode packet that is a list", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", {1}}}, false},
        {"a mode round's input", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", {{"type", "input"}, {"seq", 4}, {"input", {{"gas", true}, {"brake", false}, {"steering", -0.5}, {"shield", 1}}}}}}, true},
        {"a mode round's input steering past the wheel", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", {{"type", "input"}, {"seq", 4}, {"input", {{"gas", true}, {"brake", false}, {"steering", 3.0}}}}}}, false},
        {"a mode round's input with a negative defence", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", {{"type", "input"}, {"seq", 4}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}, {"brake_defense", -1}}}}}}, false},
        {"a mode round's input without its seq", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", {{"type", "input"}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}}}}}}, false},
        {"a King input", {{"type", "input"}, {"epoch", 2}, {"seq", 9}, {"input", {{"gas", true}, {"brake", false}, {"steering", 1.0}, {"boost", 2}}}}, true},
        {"a King input in the flat form of old", {{"type", "input"}, {"epoch", 2}, {"seq", 9}, {"gas", true}, {"brake", false}, {"steer", 0.0}}, false},
        {"a King input with a fractional epoch", {{"type", "input"}, {"epoch", 2.5}, {"seq", 9}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}}}}, false},
        {"a result with 8 names", {{"type", "result"}, {"epoch", 1}, {"id", "s:1"}, {"match", Record::object()}, {"names", std::vector<std::string>(8, "a")}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(!room_schema::message(c.message).empty(), c.passes) << c.what;

    // JSON has no way to write NaN, so this record could not come from parse() and is built by
    // hand to reach message() directly.
    Record nan_snapshot = {{"type", "snapshot"}, {"speed", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_TRUE(room_schema::message(nan_snapshot).empty()) << "non-finite numbers never pass";
}

// Some things are repaired instead of refused: free text is cleaned and shortened, and unknown
// fields are left out, while the message itself goes through.
TEST(RoomSchema, WireGateCutsAndStripsFreeTexts) {
    // The control character and the line break vanish without a blank in their place, which leaves
    // the 12 characters "Fin du salon" followed by the 300 letters x.
    const Record lobby = room_schema::message({{"type", "lobby"}, {"reason", "Fin\x01 du\n salon" + std::string(300, 'x')}, {"extra", 1}});
    // Stops the test here on a refusal, because the lines below read fields that an empty record
    // does not have.
    ASSERT_FALSE(lobby.empty());
    const std::string reason = lobby["reason"];
    EXPECT_EQ(reason.substr(0, 14), "Fin du salon" "xx");
    // 12 characters of the sentence and 188 of the 300 letters remain. All are plain ASCII, so
    // bytes and characters agree.
    EXPECT_EQ(reason.size(), 200u);
    EXPECT_FALSE(lobby.contains("extra")) << "fields outside the type's rule never reach the session";

    // The unknown field stands at both levels, since cleaning the outer message alone would still
    // pass on the one inside "input".
    const Record input = room_schema::message(
        {{"type", "input"}, {"epoch", 1}, {"seq", 3}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.5}, {"cheat", 1}}}, {"cheat", 1}});
    ASSERT_FALSE(input.empty());
    EXPECT_FALSE(input.contains("cheat"));
    EXPECT_FALSE(input["input"].contains("cheat")) << "the input goes on as the packet read it";
    EXPECT_EQ(input["input"]["steering"], 0.5);
}
