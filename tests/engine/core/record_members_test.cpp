// The in-place member reader: on every text it reads, it must agree with the parser member for
// member; every text it declines is left to the parser. The table mixes what it reads (its
// members as the parser sees them) with what it must decline (the parser may accept or refuse
// those: it is the parser's call).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json_depth.hpp"
#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"

namespace velkstra {
namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Reads `text` both ways; on a plain text, the members must be the parser's object.
void expect_agreement(const std::string& text, bool plain, int depth = 32) {
    records::PlainMembers members;
    const bool read = records::plain_members(text, depth, members);
    EXPECT_EQ(read, plain) << text;
    if (!read) return;
    const auto parsed = records::parse_json(text);
    ASSERT_TRUE(parsed && parsed->is_object()) << text;
    EXPECT_FALSE(records::nested_deeper_than(text, depth)) << text;
    Record rebuilt = Record::object();
    for (std::size_t i = 0; i < members.count; ++i) {
        const auto value = records::parse_json(members.members[i].value);
        ASSERT_TRUE(value) << text << ": " << members.members[i].value;
        rebuilt[std::string(members.members[i].key)] = *value;
    }
    EXPECT_EQ(records::to_json(rebuilt), records::to_json(*parsed)) << text;
}

TEST(RecordMembers, ReadsPlainObjectsAsTheParserDoes) {
    const std::vector<std::string> plain = {
        R"({})",
        " \t\r\n{ \"a\" : 1 , \"b\" : [ ] }\n ",
        R"({"a":"x","b":-0,"c":0.25,"d":-12.5,"e":true,"f":false,"g":null,"h":[1,[2,{}]],"i":{"j":{"k":"l"}}})",
        // The last of a key written twice is its value, as the parser keeps it.
        R"({"a":1,"b":2,"a":{"c":3}})",
        R"({"":"","~":")" "\x7f" R"("})",  // DEL is printable to JSON
        R"({"big":123456789012345678901234567890,"neg":-18446744073709551617})",
        "{\"a\":" + nested(31) + "}",
    };
    for (const auto& text : plain) expect_agreement(text, true);
}

TEST(RecordMembers, DeclinesWhatOnlyTheParserMayJudge) {
    const std::vector<std::string> declined = {
        "", " ", "[]", R"("a")", "1", "null",                            // not an object
        R"({"a":1)", R"({"a":)", R"({"a)", R"({)", R"({"a":"b)",          // truncated
        R"({"a":1}})", R"({"a":1} x)", R"({"a":1,})", R"({"a":1 "b":2})",  // trailing or missing
        R"({a:1})", R"({"a"1})", R"({'a':1})",
        R"({"a":01})", R"({"a":-})", R"({"a":1.})", R"({"a":.5})", R"({"a":+1})",  // number grammar
        R"({"a":tru})", R"({"a":nul})", R"({"a":True})",
        R"({"a":NaN})", R"({"a":Infinity})", R"({"a":-Infinity})",
        R"({"a":1e3})", R"({"a":1E-3})", R"({"a":1e999})",                // exponents: the parser's call
        "{\"a\":" + std::string(65, '9') + "}",                           // long enough to overflow
        "{\"a\":" + std::string(400, '9') + ".5}",
        R"({"a\u0062":1})", R"({"a":"\/"})", R"({"a":"\""})",           // escapes
        "{\"a\":\"\xc3\xa9\"}", "{\"\xc3\xa9\":1}", "\xef\xbb\xbf{}",    // UTF-8, a byte-order mark
        "{\"a\":\"\x01\"}", "{\"a\":\"\t\"}", std::string("{\"a\":\"\0\"}", 8), std::string("{}\0", 3),
        "{\"a\":" + nested(32) + "}",                                     // deeper than the limit
    };
    for (const auto& text : declined) expect_agreement(text, false);
}

TEST(RecordMembers, KeepsAtMostItsMembersAndReadsStrings) {
    std::string many = "{";
    for (int i = 0; i < 17; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    many += "}";
    expect_agreement(many, false);
    records::PlainMembers members;
    ASSERT_TRUE(records::plain_members(R"({"s":"abc","n":5,"e":""})", 32, members));
    EXPECT_EQ(records::plain_string(members.find("s")), "abc");
    EXPECT_EQ(members.find("n"), "5");
    EXPECT_EQ(records::plain_string(members.find("n")), "");
    EXPECT_EQ(members.find("e"), "\"\"");
    EXPECT_TRUE(members.find("absent").empty());
}

}  // namespace
}  // namespace velkstra
