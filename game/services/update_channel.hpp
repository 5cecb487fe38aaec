// The update channel: where the signed release manifest is fetched, which origins a package may
// come from, and what a manifest must name to be this build's (version code, channel, package,
// signing-certificate digest, release public key).
//
// The hosts, the certificate digest and the release public key are deployment settings: the
// defaults below are this build's, and a release process or a test replaces them with
// `set_settings`. The repository holds no private key; the default public key's private half is
// the release process's alone.
//
// Invariants: `DOWNLOAD_ORIGIN` is the origin of `MANIFEST_URL`; the version code, channel and
// package are constants of the build, never settings.
#pragma once

#include <cstdint>
#include <string>

namespace velkstra::game::update_channel {

inline constexpr bool ENABLED = true;
inline constexpr std::int64_t CURRENT_VERSION_CODE = 94;
inline constexpr const char* CHANNEL = "internal";
inline constexpr const char* PACKAGE_NAME = "com.velkstra.myapp";

struct Settings {
    std::string manifest_url;        // https URL of "/updates/android/latest.json"
    std::string download_origin;     // origin of manifest_url: the only origin a package opens from
    std::string legacy_origin;       // older host, accepted in a manifest and rewritten
    std::string certificate_sha256;  // 64 lower-case hex: digest of the package signing certificate
    std::string public_key_pem;      // RSA SubjectPublicKeyInfo PEM that verifies manifests
    std::string tls_pin;             // "sha256//<base64>" of the update host's key; empty: no pin
    std::string ca_file;             // an extra TLS trust anchor (PEM file); empty: the system store
};

// This build's defaults.
Settings defaults();
// The settings in force (the defaults until replaced).
const Settings& settings();
void set_settings(Settings settings);

}  // namespace velkstra::game::update_channel
