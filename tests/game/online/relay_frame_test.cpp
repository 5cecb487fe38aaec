// The link's two readings of what the relay sends: each text is read by the general parser
// (what it means: its summary in the table) and by the narrow reader, which must read the
// relay's plain texts to the same result and decline the rest, left to the parser. Escapes,
// unknown members, member order, missing and ill-typed members, huge numbers, NaN, truncation,
// depth and duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json_depth.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/online/relay_frame.hpp"
#include "game/online/wire_codec.hpp"

namespace velkstra::game {
namespace {

constexpr int OP = 28;

// What the match data says, in a few words; "refused" for a text the link drops unread.
std::string summary(const relay_frame::MatchData& d) {
    if (!d.present) return "none";
    return "id=" + std::string(d.match_id) + (d.op_code ? " op" : "") + (d.presence ? " presence" : "") + " data=" +
           std::string(d.data);
}

std::string general(const std::string& text) {
    if (records::nested_deeper_than(text, wire_codec::MAX_DEPTH)) return "refused";
    const auto parsed = records::parse_json(text);
    if (!parsed || !parsed->is_object()) return "refused";
    return summary(relay_frame::read(*parsed, OP));
}

std::string md(const std::string& members) { return R"({"match_data":{)" + members + "}}"; }

TEST(RelayFrame, EnvelopesReadNarrowlyMeanWhatTheParserReads) {
    struct Case {
        std::string text;
        bool plain;
        std::string meaning;
    };
    const std::string deep = std::string(30, '[') + std::string(30, ']');
    const std::vector<Case> cases = {
        {md(R"("match_id":"m1","op_code":"28","data":"QUJD","reliable":true)"), true, "id=m1 op data=QUJD"},
        {md(R"("data":"QUJD","reliable":false,"op_code":"28","match_id":"m1")"), true, "id=m1 op data=QUJD"},
        {R"( {"x":[1,{"y":null}], "match_data" : {"match_id":"m1","op_code":28,"data":"QUJD","z":{"w":[true]}},"v":-0.5} )",
         true, "id=m1 op data=QUJD"},
        {md(R"("match_id":"m1","op_code":"28","data":"","presence":{"session_id":"s"})"), true, "id=m1 op presence data="},
        {md(R"("match_id":"m1","presence":null)"), true, "id=m1 presence data="},
        // Ill-typed or missing members read as absent, never as something else.
        {R"({"match_data":"m1"})", true, "id= data="},
        {R"({"match_data":null})", true, "id= data="},
        {R"({"match_data":[]})", true, "id= data="},
        {R"({"match_data":{}})", true, "id= data="},
        {R"({"pong":{}})", true, "none"},
        {md(R"("match_id":5,"op_code":"028","data":12)"), true, "id= data="},
        {md(R"("match_id":null,"op_code":" 28","data":["QUJD"])"), true, "id= data="},
        {md(R"("op_code":28.0)"), true, "id= data="},
        {md(R"("op_code":-28)"), true, "id= data="},
        {md(R"("op_code":true)"), true, "id= data="},
        {md(R"("op_code":18446744073709551644)"), true, "id= data="},
        {md(R"("op_code":28,"x":123456789012345678901234567890123)"), true, "id= op data="},
        // The last of a member written twice counts, at either level.
        {md(R"("match_id":"m0","op_code":"27","match_id":"m1","op_code":"28")"), true, "id=m1 op data="},
        {R"({"match_data":{"match_id":"m0"},"match_data":{"match_id":"m1"}})", true, "id=m1 data="},
        {R"({"match_data":{"match_id":"m0"},"match_data":7})", true, "id= data="},
        {md(R"("match_id":"m1","d":)" + deep), true, "id=m1 data="},
        // Declined: the parser decides, and a text it reads means the same.
        {md(R"("match_id":"m\u0031","op_code":"\u0032\u0038","data":"QU\/D")"), false, "id=m1 op data=QU/D"},
        {md(R"("match\u005fid":"m1")"), false, "id=m1 data="},
        {"\xef\xbb\xbf" + md(R"("match_id":"m1")"), false, "id=m1 data="},
        {md("\"match_id\":\"m\xc3\xa9\""), false, "id=m\xc3\xa9 data="},
        {md(R"("op_code":2.8e1)"), false, "id= data="},
        {md(R"("op_code":1e999)"), false, "refused"},
        {md("\"op_code\":" + std::string(400, '9')), false, "refused"},
        {md(R"("op_code":NaN)"), false, "refused"},
        {md(R"("op_code":-Infinity)"), false, "refused"},
        {md(R"("match_id":"m1","op_code":"28","da)"), false, "refused"},
        {R"({"match_data":{"match_id":"m1"})", false, "refused"},
        {md(R"("match_id":"m1")") + "}", false, "refused"},
        {md(R"("match_id":"m1",)"), false, "refused"},
        {md("\"match_id\":\"m\x01\""), false, "refused"},
        {md("\"match_id\":\"m\xff\""), false, "refused"},
        {md(R"("d":[)" + deep + "]"), false, "refused"},
        {R"(["match_data"])", false, "refused"},
        {"", false, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(general(c.text), c.meaning);
        relay_frame::MatchData narrow;
        ASSERT_EQ(relay_frame::read_plain(c.text, wire_codec::MAX_DEPTH, OP, narrow), c.plain);
        if (c.plain) {
            EXPECT_EQ(summary(narrow), c.meaning);
        }
    }
}

// A frame's two readings agree, the payload value for value (its number kinds too).
TEST(RelayFrame, FramesReadNarrowlyMeanWhatTheParserReads) {
    const std::string input = R"({"type":"input","epoch":1,"seq":12,"input":{"gas":true,"brake":false,"steering":-0.25,"boost":2}})";
    const std::string deep = std::string(30, '[') + std::string(30, ']');
    const std::vector<std::string> frames = {
        R"({"from":"p1","payload":)" + input + "}",
        R"({"payload":)" + input + R"(,"from":"p1","extra":[1,2]})",
        R"({"from":"server","payload":{"type":"snapshot","n":-0,"u":18446744073709551615,"i":-9,"r":0.1},"qz_delivery":{"seq":77}})",
        R"({"from":"server","payload":{"type":"snapshot"},"qz_delivery":null})",
        R"({"from":7,"payload":{}})",
        R"({"payload":{"type":"x","type":"y"}})",
        R"({"from":"p1","payload":{"a":1},"payload":{"b":2}})",
        R"({"from":"p1","payload":{"a":1},"payload":[]})",
        R"({"from":"p1","payload":"text"})",
        R"({"from":"p1"})",
        R"({"from":"p1","payload":{"d":)" + deep + "}}",
        R"({"from":"p1","payload":{"d":[)" + deep + "]}}",
        R"({"from":"p\u0031","payload":{"name":"caf\u00e9","e":1e2}})",
        "{\"from\":\"p1\",\"payload\":{\"name\":\"caf\xc3\xa9\"}}",
        "{\"from\":\"p1\",\"payload\":{\"name\":\"caf\xc3\"}}",
        R"({"from":"p1","payload":{"a":NaN}})",
        R"({"from":"p1","payload":{"a":1})",
        R"({"from":"p1","payload":{"a":1}} )",
        R"([{"payload":{}}])",
        R"({"from":"p1","payload":{"pad":")" + std::string(wire_codec::MAX_FRAME_BYTES, 'a') + "\"}}",
    };
    int read = 0;
    for (const std::string& text : frames) {
        SCOPED_TRACE(text.substr(0, 120));
        const auto narrow = relay_frame::read_frame(text);
        const auto general = relay_frame::read_frame_general(text);
        ASSERT_EQ(narrow.has_value(), general.has_value());
        if (!narrow) continue;
        ++read;
        EXPECT_EQ(narrow->sender, general->sender);
        EXPECT_EQ(narrow->payload, general->payload);
        EXPECT_EQ(records::to_json(narrow->payload), records::to_json(general->payload));
        for (auto it = general->payload.begin(); it != general->payload.end(); ++it)
            EXPECT_EQ(narrow->payload[it.key()].type(), it->type()) << it.key();
        ASSERT_EQ(narrow->delivery.has_value(), general->delivery.has_value());
        if (narrow->delivery) {
            EXPECT_EQ(*narrow->delivery, *general->delivery);
        }
    }
    // The table reads some frames: the agreement is not that of two refusals.
    EXPECT_EQ(read, 11);
}

}  // namespace
}  // namespace velkstra::game
