/*
 * Checks how records are written, hashed, read and parsed. Canonical text gives equal values one
 * spelling, which the SHA-256 digest relies on, and the typed readers turn a missing or mismatched
 * field into a fallback. Parsing reports refusal through an empty optional, including for text
 * nested beyond MAX_NESTING.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/hash.hpp"
#include "engine/core/record.hpp"

using namespace velkstra;

TEST(CanonicalJson, TrickyValues) {
    struct Case { Record value; const char* expected; };
    // Whole doubles lose their fraction and negative zero loses its sign. The two large values sit
    // either side of 2^53 (9007199254740992): the lower prints as an integer, the upper in
    // exponent form. Infinity and NaN have no JSON spelling, so they become null.
    const Case cases[] = {
        {Record(3.0), "3"},
        {Record(-0.0), "0"},
        {Record(0.5), "0.5"},
        {Record(1e300), "1e+300"},
        {Record(9007199254740990.0), "9007199254740990"},
        {Record(9007199254740994.0), "9.007199254740994e+15"},
        {Record(std::numeric_limits<double>::infinity()), "null"},
        {Record(std::nan("")), "null"},
        {Record(-12), "-12"},
        {Record("é “quotes” \n"), "\"é “quotes” \\n\""},
        {Record::parse(R"({"b":1,"a":{"d":[2.0,{"z":1,"y":true}],"c":null}})"),
         R"({"a":{"c":null,"d":[2,{"y":true,"z":1}]},"b":1})"},
        {Record::object(), "{}"},
        {Record::array(), "[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(records::canonical_json(c.value), c.expected);
}

TEST(CanonicalJson, EqualRecordsHashEqualWhateverTheirKeyOrderOrNumberKind) {
    const Record a = Record::parse(R"({"xp":120.0,"mode":"ramp","list":[1,2]})");
    const Record b = Record::parse(R"({"list":[1.0,2],"mode":"ramp","xp":120})");
    // The inputs differ in key order and in 120.0 against 120, yet both reduce to the same
    // canonical text before hashing.
    EXPECT_EQ(records::canonical_sha256(a), records::canonical_sha256(b));
    EXPECT_EQ(records::canonical_sha256(a).size(), 64u);
    EXPECT_NE(records::canonical_sha256(a), records::canonical_sha256(Record::parse(R"({"xp":121})")));
}

TEST(CanonicalJson, InvalidUtf8IsReplacedNotThrown) {
    // The literal is split because a hex escape takes every hex digit that follows, so an unsplit
    // b would join the ff. The stray byte comes out as U+FFFD, three bytes in UTF-8.
    const Record bad(std::string("a\xff" "b"));
    EXPECT_EQ(records::canonical_json(bad), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(Hash, KnownDigestsAndPortableStringHash) {
    EXPECT_EQ(hash::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash::hmac_sha256_hex("key", "The quick brown fox jumps over the lazy dog"),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    // Exact values are pinned because std::hash may differ between implementations, and this hash
    // must not.
    EXPECT_EQ(hash::string_hash(""), 2166136261u);
    EXPECT_EQ(hash::string_hash("a"), 0xe40c292cu);
}

TEST(Records, TypedReadsFallBackAndNeverThrow) {
    const Record r = Record::parse(R"({"i":7,"f":2.9,"s":"x","b":true,"l":[1],"o":{"k":1},"n":null})");
    EXPECT_EQ(records::get_int(r, "i"), 7);
    EXPECT_EQ(records::get_int(r, "f"), 2);  // truncated
    // The field exists but holds text, so the caller's default is returned, just as for a missing
    // one.
    EXPECT_EQ(records::get_int(r, "s", -1), -1);
    EXPECT_DOUBLE_EQ(records::get_real(r, "i"), 7.0);
    EXPECT_EQ(records::get_text(r, "i", "d"), "d");
    EXPECT_TRUE(records::get_bool(r, "b"));
    // Numbers are not treated as truth values: 7 reads as the default false.
    EXPECT_FALSE(records::get_bool(r, "i"));
    EXPECT_EQ(records::get_list(r, "o"), Record::array());
    EXPECT_EQ(records::get_record(r, "o")["k"], 1);
    EXPECT_EQ(&records::field(r, "o"), &r["o"]) << "the value itself, not a copy";
    EXPECT_TRUE(records::field(r, "missing").is_null());
    // A list has no named fields, so the name "0" is not taken as a position.
    EXPECT_TRUE(records::field(Record::array({1}), "0").is_null());
    Record writable = Record::object();
    EXPECT_TRUE(records::field(writable, "k").is_null());
    EXPECT_FALSE(writable.contains("k")) << "a read never inserts";
    EXPECT_EQ(records::get_int(Record("not an object"), "i", 3), 3);
    // The last two arguments are the bounds: the stored 7 is cut to 5, and the default of 0 is not
    // used.
    EXPECT_EQ(records::get_int_clamped(r, "i", 0, 0, 5), 5);
    EXPECT_FALSE(records::parse_json("{\"a\":").has_value());
    EXPECT_FALSE(records::parse_json(std::string(100, ' '), 10).has_value());
}

TEST(Records, NestingIsCappedWhenParsing) {
    const auto nested = [](int depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    // At the cap a value parses and every writer handles it; one level more is refused, lists and
    // maps alike (the deep text of a damaged file would crash every later copy or write).
    const auto at_cap = records::parse_json(nested(records::MAX_NESTING, '[', ']'));
    ASSERT_TRUE(at_cap.has_value());
    EXPECT_EQ(records::canonical_json(*at_cap), nested(records::MAX_NESTING, '[', ']'));
    EXPECT_FALSE(records::parse_json(nested(records::MAX_NESTING + 1, '[', ']')).has_value());
    std::string maps;
    // The loop includes its end value, so it opens MAX_NESTING + 1 maps, one over the cap, and the
    // next line closes as many.
    for (int i = 0; i <= records::MAX_NESTING; ++i) maps += "{\"a\":";
    maps += "1" + std::string(records::MAX_NESTING + 1, '}');
    EXPECT_FALSE(records::parse_json(maps).has_value());
    EXPECT_FALSE(records::parse_json(std::string(100000, '[')).has_value());
    // Brackets inside texts (escaped quotes included) are not nesting.
    const std::string in_text = "[\"\\\"" + std::string(500, '[') + "\"]";
    const auto text = records::parse_json(in_text);
    ASSERT_TRUE(text.has_value());
    // The escaped quote decodes to one character, plus 500 brackets: 501.
    EXPECT_EQ((*text)[0].get<std::string>().size(), 501u);
}
