/*
 * Checks the Base64 codec, the string comparison and the RSA key and certificate helpers by plain
 * calls, with a generated key feeding the certificate test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/crypto/crypto.hpp"

using namespace velkstra;

TEST(Crypto, Base64RoundTripAndStrictDecode) {
    // Lengths 0 to 6 meet each remainder modulo 3, so no, two and one padding characters all
    // occur. The last string passes its length because the zero byte would otherwise end it at
    // once.
    for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        const auto decoded = crypto::base64_decode(crypto::base64_encode(s));
        ASSERT_TRUE(decoded.has_value()) << s;
        EXPECT_EQ(*decoded, s);
    }
    EXPECT_EQ(crypto::base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(crypto::base64_decode("Zm9vYg=="), "foob");
    EXPECT_EQ(crypto::base64_decode("Zm9vYmE="), "fooba");
    // Padding only ends the text: within it, or after it, the text is refused.
    for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v YmFy", "Zm9v\nYmFy", "Zm9*", "Zg==Zm9v", "Zm8=Zm9v", "Zm9v=m9v",
                            "====", "Zm9v\xc3\xa9Zm"})
        EXPECT_FALSE(crypto::base64_decode(bad).has_value()) << bad;
}

TEST(Crypto, ConstantTimeEqual) {
    EXPECT_TRUE(crypto::constant_time_equal("abc", "abc"));
    EXPECT_FALSE(crypto::constant_time_equal("abc", "abd"));
    EXPECT_FALSE(crypto::constant_time_equal("abc", "abcd"));
    EXPECT_TRUE(crypto::constant_time_equal("", ""));
}

TEST(Crypto, SelfSignedCertificate) {
    // The PEM key made here signs the certificate below, so a failed key stops the test first.
    const std::string key = crypto::generate_rsa_key(2048);
    ASSERT_NE(key.find("PRIVATE KEY"), std::string::npos);
    const std::string pem = crypto::self_signed_certificate(key, {"room.test", "Org", "FR"}, 1700000000, 1800000000);
    ASSERT_FALSE(pem.empty());
    EXPECT_TRUE(crypto::certificate_loads(pem));
    EXPECT_FALSE(crypto::certificate_loads("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
    // A key that cannot be read yields an empty string, which callers must test for.
    EXPECT_EQ(crypto::self_signed_certificate("not a key", {"a", "b", "FR"}, 0, 1), "");
}
