// A phone's input read two ways: the general reading of the parsed message (what it means: its
// summary in the table) and the narrow reading of its plain text's members, which must read the
// phones' own form to the same packet and decline the rest, left to the general reading.
#include "game/server/client_input.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"

namespace velkstra::game {
namespace {

std::string summary(const client_input::ClientInput& in) {
    const SlotInput& s = in.packet.input;
    char steer[32];  // %g writes -0 for the real -0
    std::snprintf(steer, sizeof steer, "%.17g", s.drive.steer);
    return "seq=" + std::to_string(in.packet.seq) + (in.epoch ? " epoch=" + std::to_string(*in.epoch) : "") +
           (s.drive.gas ? " gas" : "") + (s.drive.brake ? " brake" : "") + " steer=" + steer +
           " counts=" + std::to_string(s.boost_serial) + "," +
           std::to_string(s.shield_serial) + "," + std::to_string(s.brake_defense_serial) + "," +
           std::to_string(s.boost_defense_serial);
}

std::string general(const std::string& text) {
    const auto parsed = records::parse_json(text);
    if (!parsed) return "refused";
    const auto read = client_input::read(*parsed);
    return read ? summary(*read) : "refused";
}

// The narrow summary, or "declined".
std::string narrow(const std::string& text) {
    records::PlainMembers members;
    if (!records::plain_members(text, 32, members)) return "declined";
    client_input::ClientInput read;
    return client_input::read_plain(members, read) ? summary(read) : "declined";
}

std::string msg(const std::string& head, const std::string& input) {
    return R"({"type":"input",)" + head + R"(,"input":{)" + input + "}}";
}

TEST(ClientInput, ThePhonesFormReadsNarrowlyAsTheParserReadsIt) {
    struct Case {
        std::string text;
        bool plain;  // read narrowly
        std::string meaning;
    };
    const std::string gas = R"("gas":true,"brake":false,"steering":-0.25)";
    const std::vector<Case> cases = {
        {msg(R"("epoch":3,"seq":41)", gas + R"(,"boost":2)"), true, "seq=41 epoch=3 gas steer=-0.25 counts=2,0,0,0"},
        {msg(R"("seq":1)", R"("steering":0.001,"brake":true,"gas":false,"shield":7,"brake_defense":1,"boost_defense":2147483646)"),
         true, "seq=1 brake steer=0.001 counts=0,7,1,2147483646"},
        {R"( { "seq" : 2147483646 , "input" : { "gas" : true , "brake" : true , "steering" : 1 } , "epoch" : 0 } )", true,
         "seq=2147483646 epoch=0 gas brake steer=1 counts=0,0,0,0"},
        // Signs and forms of the steering: "-0" is the whole number 0, "-0.0" the real -0.
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":-0)"), true, "seq=5 gas steer=0 counts=0,0,0,0"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":-0.0)"), true, "seq=5 gas steer=-0 counts=0,0,0,0"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":-1)"), true, "seq=5 gas steer=-1 counts=0,0,0,0"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":0.30000000000000004441)"), true,
         "seq=5 gas steer=0.30000000000000004 counts=0,0,0,0"},
        // Unknown members are nobody's business; a member written twice counts by its last value.
        {msg(R"("seq":5,"mode":"king","x":[{"y":null}],"seq":6)", gas + R"(,"horn":true,"boost":1,"boost":3)"), true,
         "seq=6 gas steer=-0.25 counts=3,0,0,0"},
        // Valid but outside the phones' form: declined, and the parser reads them.
        {msg(R"("seq":5.0)", gas), false, "seq=5 gas steer=-0.25 counts=0,0,0,0"},
        {msg(R"("seq":5,"epoch":2.0)", gas), false, "seq=5 epoch=2 gas steer=-0.25 counts=0,0,0,0"},
        {msg(R"("seq":5)", gas + R"(,"boost":3.0)"), false, "seq=5 gas steer=-0.25 counts=3,0,0,0"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":1e-3)"), false, "seq=5 gas steer=0.001 counts=0,0,0,0"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":-1.0)"), true, "seq=5 gas steer=-1 counts=0,0,0,0"},
        {R"({"seq":5,"input":{"gas":true,"brake":false,"steering":-0.25,"note":"\u00e9"}})", false,
         "seq=5 gas steer=-0.25 counts=0,0,0,0"},
        // Malformed packets: declined narrowly, refused by the parser.
        {msg(R"("seq":0)", gas), false, "refused"},
        {msg(R"("seq":2147483647)", gas), false, "refused"},
        {msg(R"("seq":-3)", gas), false, "refused"},
        {msg(R"("seq":"5")", gas), false, "refused"},
        {msg(R"("seq":99999999999999999999)", gas), false, "refused"},
        {msg(R"("seq":5,"epoch":2147483647)", gas), false, "refused"},
        {msg(R"("seq":5,"epoch":-1)", gas), false, "refused"},
        {msg(R"("seq":5,"epoch":null)", gas), false, "refused"},
        {msg(R"("seq":5)", R"("gas":1,"brake":false,"steering":0)"), false, "refused"},
        {msg(R"("seq":5)", R"("gas":true,"steering":0)"), false, "refused"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false)"), false, "refused"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":1.0000001)"), false, "refused"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":2)"), false, "refused"},
        {msg(R"("seq":5)", R"("gas":true,"brake":false,"steering":"0")"), false, "refused"},
        {msg(R"("seq":5)", gas + R"(,"boost":-1)"), false, "refused"},
        {msg(R"("seq":5)", gas + R"(,"shield":2147483647)"), false, "refused"},
        {msg(R"("seq":5)", gas + R"(,"boost":null)"), false, "refused"},
        {R"({"type":"input","seq":5,"input":[true,false,0]})", false, "refused"},
        {R"({"type":"input","input":{"gas":true,"brake":false,"steering":0}})", false, "refused"},
        {R"({"type":"input","seq":5})", false, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(general(c.text), c.meaning);
        EXPECT_EQ(narrow(c.text), c.plain ? c.meaning : "declined");
    }
}

}  // namespace
}  // namespace velkstra::game
