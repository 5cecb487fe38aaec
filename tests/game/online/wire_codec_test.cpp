// The wire codec: which messages are compressed, and a strict, bounded decoder.
#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/crypto.hpp"
#include "engine/net/zlib_stream.hpp"
#include "game/online/wire_codec.hpp"

namespace velkstra::game {
namespace {

// A message of `type` whose canonical text is exactly `bytes` long, padded with a compressible
// filler.
Record message_of(std::string_view type, std::size_t bytes) {
    Record message{{"type", std::string(type)}, {"pad", ""}};
    // The size is measured with an empty pad, then each plain letter adds exactly one byte. The
    // requested size must be at least this base, or the unsigned subtraction below wraps around to
    // a huge length.
    const std::size_t base = records::canonical_json(message).size();
    message["pad"] = std::string(bytes - base, 'a');
    return message;
}

// Records keep their key order; what the wire carries is compared in canonical form.
std::string canon(const Record& r) { return records::canonical_json(r); }

// Builds a frame without calling encode(), which gives the tests an independent reference. The
// size is that of the text before compression, and the kind is a separate argument so that a test
// can make it disagree with the type inside.
Record frame_of(std::string_view text, std::string_view kind) {
    return Record{{"type", "qz_zip"},
                  {"codec", wire_codec::NAME},
                  {"kind", std::string(kind)},
                  {"size", text.size()},
                  {"data", crypto::base64_encode(net::zlib_stream::compress(text))}};
}

TEST(WireCodec, EncodesOnlyWhatIsWorthIt) {
    struct Case {
        const char* what;
        const char* type;
        std::size_t bytes;
        bool compressed;
    };
    // Both ends of the size range are covered: 511 and 48001 stay plain, 512 and 48000 are
    // compressed. The last two rows have a size within the range, so only their type keeps them
    // plain.
    const Case cases[] = {
        {"snapshot of 511 bytes", "snapshot", 511, false},
        {"snapshot of 512 bytes", "snapshot", 512, true},
        {"race_aux", "race_aux", 4000, true},
        {"mode_packet", "mode_packet", 48000, true},
        {"snapshot over 48000 bytes", "snapshot", 48001, false},
        {"result", "result", 4000, false},
        {"begin", "begin", 4000, false},
    };
    for (const Case& c : cases) {
        const Record message = message_of(c.type, c.bytes);
        const std::string plain = records::canonical_json(message);
        // The rows at the limits mean nothing unless the helper hits the size to the byte.
        ASSERT_EQ(plain.size(), c.bytes);
        const std::string sent = wire_codec::encode(message, plain);
        EXPECT_EQ(sent != plain, c.compressed) << c.what;
        // What is sent always decodes back to the message.
        const Record received = wire_codec::receive(sent);
        EXPECT_EQ(canon(received), canon(message)) << c.what;
        // A frame is its record's canonical text, byte for byte, whatever way it was written.
        if (c.compressed) { EXPECT_EQ(sent, records::canonical_json(frame_of(plain, c.type))) << c.what; }
    }
    // A message of random bytes does not shrink: it travels plain.
    std::string noise;
    // The noise comes from a fixed formula, so each run sends the same message. The unsigned
    // product may overflow, which simply wraps.
    for (unsigned i = 0; noise.size() < 3000; ++i) noise += std::to_string(i * 2654435761u % 1000003u);
    const Record random{{"type", "snapshot"}, {"noise", crypto::base64_encode(noise)}};
    const std::string plain = records::canonical_json(random);
    EXPECT_EQ(canon(wire_codec::receive(wire_codec::encode(random, plain))), plain);
}

// The frame must be more than 64 bytes shorter: a message whose frame saves exactly 64 stays plain.
TEST(WireCodec, SavingExactlySixtyFourBytesStaysPlain) {
    // Grow a hard-to-compress message until its frame's saving crosses 64 bytes.
    std::string noise;
    unsigned state = 12345;
    bool seen_plain_at_64 = false, seen_frame_at_65 = false;
    for (int round = 0; round < 4000 && !(seen_plain_at_64 && seen_frame_at_65); ++round) {
        // A small fixed-seed generator keeps the run repeatable. The letter is taken from bit 16
        // upwards because the low bits of such a generator repeat in short cycles.
        state = state * 1103515245u + 12345u;
        // Sixteen possible letters carry about four bits each, so the text compresses only
        // moderately and the saving creeps up slowly enough to land on 64 and on 65.
        noise += static_cast<char>('a' + (state >> 16) % 16);
        const Record message{{"type", "snapshot"}, {"n", noise}};
        const std::string plain = records::canonical_json(message);
        // Below the minimum size a message is plain whatever it would save, so it says nothing
        // about the saving.
        if (plain.size() < wire_codec::MIN_BYTES) continue;
        const std::string frame = records::canonical_json(frame_of(plain, "snapshot"));
        const std::string sent = wire_codec::encode(message, plain);
        // For example, a 600 byte message stays plain with a 536 byte frame and travels as a frame
        // at 535 bytes.
        if (frame.size() + 64 == plain.size()) {
            EXPECT_EQ(sent, plain);
            seen_plain_at_64 = true;
        }
        if (frame.size() + 65 == plain.size()) {
            EXPECT_EQ(sent, frame);
            seen_frame_at_65 = true;
        }
    }
    // Without this the test would pass even if no round had landed on either saving.
    EXPECT_TRUE(seen_plain_at_64 && seen_frame_at_65);
}

TEST(WireCodec, DecodeRefusesEveryMalformedFrame) {
    const Record message = message_of("snapshot", 900);
    const std::string text = records::canonical_json(message);
    const Record good = frame_of(text, "snapshot");
    // The untouched frame must decode first; otherwise the refusals below could come from the
    // fixture and not from the single change each row makes.
    ASSERT_EQ(canon(wire_codec::decode(good)), text);
    const std::string data = good["data"].get<std::string>();
    const auto with = [&](const char* key, Record value) {
        Record f = good;
        f[key] = std::move(value);
        return f;
    };
    const auto without = [&](const char* key) {
        Record f = good;
        f.erase(key);
        return f;
    };
    std::string unpadded = data;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    // Non-zero padding bits: the last letter before "=" moved to its odd neighbour.
    std::string padding_bits = data;
    const std::size_t last = padding_bits.find_last_not_of('=');
    ASSERT_LT(last + 1, padding_bits.size()) << "the fixture needs padding";
    // Flipping the lowest bit of the character gives a neighbour in the alphabet, such as "Q" to
    // "P", and sets bits that padding requires to be zero. "A" would become "@", which is not a
    // base64 letter, so it goes to "B".
    padding_bits[last] = padding_bits[last] == 'A' ? 'B' : static_cast<char>(padding_bits[last] ^ 1);
    // Three 0xfb bytes encode as "+/v7", so the prefix guarantees both letters that the URL-safe
    // alphabet replaces; they become "-_v7".
    std::string url_safe = crypto::base64_encode(std::string(40, '\xfb') + net::zlib_stream::compress(text));
    for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
    const std::string not_object = "[1,2,3]" + std::string(10, ' ');
    const Record other_type = message_of("race_aux", 900);
    const std::string other_text = records::canonical_json(other_type);

    struct Case {
        const char* what;
        Record frame;
    };
    // The sizes 899 and 901 sit one byte either side of the real 900. The oversized data has 48004
    // letters, a multiple of four, so its length is still valid base64 and only the limit is
    // crossed.
    const Case cases[] = {
        {"another codec", with("codec", "deflate-json-v2")},
        {"no codec", without("codec")},
        {"kind result", with("kind", "result")},
        {"kind not text", with("kind", 3)},
        {"size 0", with("size", 0)},
        {"size 48001", with("size", 48001)},
        {"size 12.5", with("size", 12.5)},
        {"size as text", with("size", "900")},
        {"size smaller than the text", with("size", 899)},
        {"size larger than the text", with("size", 901)},
        {"data with a line break", with("data", data.substr(0, 4) + "\n" + data.substr(4))},
        {"data unpadded", with("data", unpadded)},
        {"data URL-safe", with("data", url_safe)},
        {"data with padding bits", with("data", padding_bits)},
        {"data empty", with("data", "")},
        {"data only padding", with("data", "====")},
        {"data over 48000 letters", with("data", std::string(48004, 'A'))},
        {"data not text", with("data", Record::array())},
        {"data not zlib", with("data", crypto::base64_encode(text))},
        {"text not an object", frame_of(not_object, "snapshot")},
        {"text not JSON", frame_of(std::string(600, 'x'), "snapshot")},
        {"text not UTF-8", frame_of("{\"type\":\"snapshot\",\"x\":\"\xff\xfe\"}", "snapshot")},
        {"type differs from kind", frame_of(other_text, "snapshot")},
    };
    // A refusal is an empty record, not an exception, so callers see a message without a type.
    for (const Case& c : cases) EXPECT_EQ(wire_codec::decode(c.frame), Record::object()) << c.what;

    // Records that are not frames pass unchanged.
    EXPECT_EQ(wire_codec::decode(message), message);
    // The extra parentheses keep the macro from splitting the braced record at its commas.
    EXPECT_EQ(wire_codec::decode(Record{{"type", "begin"}}), (Record{{"type", "begin"}}));
}

// The inflate stops at the announced size: a small frame of a huge stream gives nothing.
TEST(WireCodec, InflateIsBoundedByTheAnnouncedSize) {
    const std::string bomb = "{\"type\":\"snapshot\",\"x\":\"" + std::string(4u << 20, 'a') + "\"}";
    Record frame = frame_of(bomb, "snapshot");
    // The compressed data must fit the limit on its own, so that its length is not what gets the
    // frame refused.
    ASSERT_LT(frame["data"].get<std::string>().size(), wire_codec::MAX_BYTES);
    // 48000 is the largest size accepted, so the announced size is valid and the refusal has to
    // come from the four million letters behind it.
    frame["size"] = 48000;
    EXPECT_EQ(wire_codec::decode(frame), Record::object());
}

TEST(WireCodec, ReceivedTextsAreBoundedBeforeParsing) {
    // The outer object is level 1 and the loop adds depth - 1 arrays: nested(3) gives x the value
    // [[0]].
    const auto nested = [](int depth) {
        std::string text = "{\"type\":\"snapshot\",\"x\":";
        for (int i = 1; i < depth; ++i) text += "[";
        text += "0";
        for (int i = 1; i < depth; ++i) text += "]";
        return text + "}";
    };
    EXPECT_TRUE(wire_codec::parse(nested(32)));
    EXPECT_FALSE(wire_codec::parse(nested(33)));
    // Brackets inside strings do not count.
    EXPECT_TRUE(wire_codec::parse("{\"type\":\"" + std::string(100, '[') + "\"}"));
    // The filler alone takes 65536 bytes, so the whole text is longer than that. It is valid and
    // shallow JSON, which leaves its length as the reason for refusal.
    const std::string big = "{\"type\":\"snapshot\",\"x\":\"" + std::string(65536, 'a') + "\"}";
    EXPECT_FALSE(wire_codec::parse(big));
    EXPECT_FALSE(wire_codec::parse("[1]"));
    EXPECT_FALSE(wire_codec::parse("{\"type\":"));
    EXPECT_EQ(wire_codec::receive("nonsense"), Record::object());

    // The message inside a frame is held to the same depth.
    const std::string deep = nested(33);
    // Trailing spaces are legal JSON. They bring the 89 byte text to 689, past the smallest size
    // worth a frame, while its depth stays at 33.
    EXPECT_EQ(wire_codec::decode(frame_of(deep + std::string(600, ' '), "snapshot")), Record::object());
}

TEST(WireCodec, RoundedKeepsThousandthsAndEverythingButReals) {
    struct Case {
        Record in, out;
    };
    // Reals that round to whole numbers come out as integers: 7.999999999999977 becomes 8 and
    // -0.0004 becomes 0 with no minus sign. Arrays and nested records are rounded throughout,
    // while integers, texts and flags pass as they are.
    const Case cases[] = {
        {1.23456, 1.235},
        {-0.0004, 0},
        {2.0, 2},
        {7, 7},
        {"1.23456", "1.23456"},
        {true, true},
        {Record::array({0.9858776330947876, -3.7e-09, 74.45309448242188}), Record::array({0.986, 0, 74.453})},
        {Record{{"type", "snapshot"}, {"state", Record{{"elapsed", 7.999999999999977}, {"steps", 480}}}},
         Record{{"type", "snapshot"}, {"state", Record{{"elapsed", 8}, {"steps", 480}}}}},
    };
    for (const auto& c : cases) {
        const Record got = wire_codec::rounded(c.in);
        // Comparing the written text also checks the form of each number, which an equality of
        // values could let through.
        EXPECT_EQ(records::to_json(got), records::to_json(c.out)) << c.in.dump();
    }
}

}  // namespace
}  // namespace velkstra::game
