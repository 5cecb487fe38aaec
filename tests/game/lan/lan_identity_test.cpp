/*
 * Checks the room identity, the invitation text built from it and the proofs computed with its
 * key. The tests share one identity and feed the parser either real invitations or texts assembled
 * by hand, where one field at a time is wrong. The parser reports refusal as an empty record, so a
 * case passes or fails on that alone.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/lan/lan_identity.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// One identity for the whole suite: RSA key generation is the slow part.
const lan_identity::RoomIdentity& identity() {
    // Sixty-four lower-case hex digits are a well-formed secret, so create keeps them and the
    // tests know the key in advance.
    static const lan_identity::RoomIdentity room = lan_identity::create(std::string(64, 'a'));
    return room;
}

// An invitation text with its fields replaced one at a time.
std::string text(std::string endpoint = "192.168.1.20:28909", std::string room = std::string(32, 'b'),
                 std::string expires = "", std::string certificate = "", std::string key = std::string(64, 'c')) {
    // For the expiry and the certificate an empty argument means the valid default, so this helper
    // cannot build a text where either is empty. An empty key is kept as it is, since a keyless
    // invitation is valid.
    if (expires.empty()) expires = std::to_string(clock::unix_seconds() + 3600);
    if (certificate.empty()) certificate = crypto::base64_encode(identity().pem);
    // Five fields joined by "#" after the prefix.
    return "QZ14@" + endpoint + "#" + room + "#" + expires + "#" + certificate + "#" + key;
}

}  // namespace

TEST(LanIdentity, CreateKeepsAWellFormedSecret) {
    const auto& room = identity();
    ASSERT_FALSE(room.empty());
    EXPECT_EQ(room.key, std::string(64, 'a'));
    EXPECT_TRUE(lan_identity::hex(room.room, 32));
    EXPECT_TRUE(crypto::certificate_loads(room.pem));
    EXPECT_EQ(room.pem.back(), '\n');
    // A room lasts two hours; the margin covers the time key generation takes.
    EXPECT_NEAR(static_cast<double>(room.expires - clock::unix_seconds()), 7200.0, 5.0);
}

TEST(LanIdentity, ParseRoundTrip) {
    const std::string keyed = lan_identity::invitation("10.0.0.5:28909", identity());
    // White space around the text is dropped, as happens with a pasted invitation, while white
    // space inside it is refused further down.
    const Record parsed = lan_identity::parse("  \n" + keyed + " \r\n");
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(parsed["address"], "10.0.0.5");
    EXPECT_EQ(parsed["port"], 28909);
    EXPECT_EQ(parsed["room"], identity().room);
    EXPECT_EQ(parsed["pem"], identity().pem);
    EXPECT_EQ(parsed["key"], identity().key);
    // A parsed record can stand in for the identity. Leaving out the key cuts the last 64
    // characters but keeps the "#" before them, so the text still has five fields.
    const std::string keyless = lan_identity::invitation("10.0.0.5:28909", parsed, false);
    EXPECT_EQ(keyless, keyed.substr(0, keyed.size() - 64));
    EXPECT_EQ(lan_identity::parse(keyless)["key"], "");
}

TEST(LanIdentity, ParseRefusesEveryMalformedField) {
    (void)identity();
    // With time standing still, the parser sees the same second as the table: an expiry of now +
    // 7260 passes and now + 7261 fails. The identity is created before this, on the real clock.
    clock::FakeClock frozen(1'000'000, static_cast<double>(clock::unix_seconds()));  // the limits are to the second
    const std::int64_t now = clock::unix_seconds();
    const std::string pem = identity().pem;
    // Accepted values sit beside refused ones to pin the limits, such as ports 1024 and 65535
    // against 1023 and 65536. The two-certificate case cuts the PEM text in the middle and puts an
    // end and a begin line there. The case over 4096 characters ends in "x" because trailing
    // blanks alone would be trimmed away.
    const struct {
        const char* what;
        std::string value;
        bool passes;
    } cases[] = {
        {"the reference text", text(), true},
        {"white space inside", text("192.168.1.20: 28909"), false},
        {"port 1023", text("192.168.1.20:1023"), false},
        {"port 1024", text("192.168.1.20:1024"), true},
        {"port 65535", text("192.168.1.20:65535"), true},
        {"port 65536", text("192.168.1.20:65536"), false},
        {"an IPv6 endpoint", text("[::1]:28909"), false},
        {"an address part above 255", text("192.168.1.256:28909"), false},
        {"upper-case room id", text("192.168.1.20:28909", std::string(32, 'B')), false},
        {"a key of 63 characters", text("192.168.1.20:28909", std::string(32, 'b'), "", "", std::string(63, 'c')), false},
        {"an upper-case key", text("192.168.1.20:28909", std::string(32, 'b'), "", "", std::string(64, 'C')), false},
        {"an empty key", text("192.168.1.20:28909", std::string(32, 'b'), "", "", ""), true},
        {"expiry now", text("192.168.1.20:28909", std::string(32, 'b'), std::to_string(now)), false},
        {"expiry at the limit", text("192.168.1.20:28909", std::string(32, 'b'), std::to_string(now + 7260)), true},
        {"expiry past the limit", text("192.168.1.20:28909", std::string(32, 'b'), std::to_string(now + 7261)), false},
        {"expiry not decimal", text("192.168.1.20:28909", std::string(32, 'b'), "12e9"), false},
        {"a sixth field", text() + "#", false},
        {"a fourth field only", "QZ14@1.2.3.4:28909#" + std::string(32, 'b') + "#" + std::to_string(now + 60) + "#abcd", false},
        {"certificate field of 2801 characters", text("192.168.1.20:28909", std::string(32, 'b'), "", std::string(2801, 'A')), false},
        {"certificate field outside the alphabet", text("192.168.1.20:28909", std::string(32, 'b'), "", "AAA*"), false},
        {"two certificates", text("192.168.1.20:28909", std::string(32, 'b'), "", crypto::base64_encode(pem.substr(0, 600) + "\n-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\n" + pem.substr(600))), false},
        {"a text that is not a certificate", text("192.168.1.20:28909", std::string(32, 'b'), "", crypto::base64_encode("hello")), false},
        {"over 4096 characters", text() + std::string(4096, ' ') + "x", false},
        {"another prefix", "QZ15@" + text().substr(5), false},
    };
    for (const auto& c : cases) EXPECT_EQ(!lan_identity::parse(c.value).empty(), c.passes) << c.what;
}

TEST(LanIdentity, ProofsAndConstantTimeEquality) {
    // The transcript ties a proof to the room, its expiry, its certificate and two 64-digit
    // values. One second more in the expiry is enough to change it.
    const std::string t = lan_identity::transcript(identity().room, identity().expires, identity().pem,
                                                   std::string(64, '1'), std::string(64, '2'));
    EXPECT_TRUE(lan_identity::hex(t, 64));
    EXPECT_NE(t, lan_identity::transcript(identity().room, identity().expires + 1, identity().pem,
                                          std::string(64, '1'), std::string(64, '2')));
    // The role is part of the proof, so with the same key and transcript the client's answer
    // cannot serve as the host's.
    const std::string client = lan_identity::proof(identity().key, "client", t);
    const std::string host = lan_identity::proof(identity().key, "host", t);
    EXPECT_NE(client, host);
    // The second argument is a Record, so it may hold another type: the number 5 compares as
    // unequal instead of raising an error. Case and length count too.
    EXPECT_TRUE(lan_identity::equal(client, Record(client)));
    std::string upper = client;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(lan_identity::equal(client, Record(upper)));
    EXPECT_FALSE(lan_identity::equal(client, Record(client.substr(1))));
    EXPECT_FALSE(lan_identity::equal(client, Record(5)));
    // The same role and transcript under another key give a different proof.
    EXPECT_FALSE(lan_identity::equal(lan_identity::proof(std::string(64, 'd'), "client", t), Record(client)));
}

// A secret of the wrong form does not make create fail; it draws a fresh 64-digit key. The room id
// is new as well.
TEST(LanIdentity, CreateDrawsAKeyForAMalformedSecret) {
    const auto room = lan_identity::create("ABC");
    ASSERT_FALSE(room.empty());
    EXPECT_TRUE(lan_identity::hex(room.key, 64));
    EXPECT_NE(room.room, identity().room);
}
