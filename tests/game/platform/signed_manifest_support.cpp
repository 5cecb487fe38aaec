/*
 * Makes update manifests that the client accepts as genuine, without a real release key. One RSA
 * key serves both sides: use_test_channel() gives its public half to the update channel, and
 * signed_envelope() signs with the private half by default. The channel settings stay changed
 * until the caller restores them.
 */
#include "signed_manifest_support.hpp"

#include "engine/crypto/crypto.hpp"
#include "game/services/update_channel.hpp"

namespace velkstra::test_support {

const std::string& release_key() {
    // Created on first use and then shared, because making a key is slow and the channel and the
    // envelopes must agree on it.
    static const std::string key = crypto::generate_rsa_key(2048);
    return key;
}

void use_test_channel(const std::string& origin, const std::string& ca_file) {
    game::update_channel::Settings s = game::update_channel::defaults();
    s.manifest_url = origin + "/updates/android/latest.json";
    s.download_origin = origin;
    s.legacy_origin = "https://old.velkstra.test";
    s.certificate_sha256 = MANIFEST_CERTIFICATE;
    s.public_key_pem = crypto::public_key_pem(release_key());
    s.ca_file = ca_file;
    game::update_channel::set_settings(s);
}

Record test_release(std::int64_t version, const std::string& origin) {
    return Record{{"schema", 1},
                  {"package_name", game::update_channel::PACKAGE_NAME},
                  {"channel", game::update_channel::CHANNEL},
                  {"certificate_sha256", MANIFEST_CERTIFICATE},
                  {"version_code", version},
                  {"version_name", "1." + std::to_string(version)},
                  {"notes", "Nouveaux circuits"},
                  {"apk_size_bytes", 12345678},
                  {"apk_sha256", std::string(64, 'b')},
                  {"apk_url", origin + "/velkstra-" + std::to_string(version) + ".apk?build=1"}};
}

std::string signed_envelope(const Record& payload, const std::string& key) {
    // Serialised once: the signature must cover the very bytes carried in the payload.
    const std::string text = payload.dump();
    return Record{{"payload", crypto::base64_encode(text)},
                  {"signature", crypto::base64_encode(crypto::sign_rsa_sha256(key, text))}}
        .dump();
}

}  // namespace velkstra::test_support
