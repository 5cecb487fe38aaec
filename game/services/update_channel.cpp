/*
 * Holds one process-wide Settings value, created from the build's defaults on first use or
 * supplied beforehand through set_settings().
 */
#include "game/services/update_channel.hpp"

#include <optional>
#include <utility>

namespace velkstra::game::update_channel {
namespace {

// The release key's public half (3072-bit RSA).
constexpr const char* RELEASE_PUBLIC_KEY =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBojANBgkqhkiG9w0BAQEFAAOCAY8AMIIBigKCAYEAuDTO/uR80kIqAX37UN7Q\n"
    "0ec9ehCY9p2pB6kxXsNws1taklWlIWOlRHOmopNTc/YMeTiEC1NVdsuCJenBP2P0\n"
    "VKc7la5jlJ1Oa28VLYUNW/sQFiyattf9BPOs1+UVAKkeKTzfSy6LaxcIy8krFcqo\n"
    "v4aUfX9wm02kYeen20gsUiruNy5JGNvXkGf+LsZ6wdfTTRUeBVA+FnX0G3OftP9q\n"
    "HK2fJ5iSvqyrifCsB85xfP2DowgaLGsr40tyziZJ4qf2BHwcvZMb/uosebEMufKn\n"
    "3naOZc+4PS5+PooOCqQSUjYu7q9k8j/0go+I/47U46NB7jUHHUQdsC5NpU3UARq8\n"
    "T1ADQfMjurgxKgFfyPvR7Oo6jCr4UFd28nTtt15r56n5EAc3OrnvbYusa3631OdN\n"
    "3FeC7Z1550jaqH14G4S9TnQDuQNGlRLSm6ZaB8FVbLe+t/ywGN1qMIsE4qAcbEsz\n"
    "8Fc7hOVpskmTcjMMir/fBdyPRZposyPeubbnuY61sV3XAgMBAAE=\n"
    "-----END PUBLIC KEY-----\n";

std::optional<Settings> current;

}  // namespace

Settings defaults() {
    Settings s;
    s.manifest_url = "https://velkstra.app/updates/android/latest.json";
    // This must stay the origin of the URL above, so a change of host means changing both.
    s.download_origin = "https://velkstra.app";
    s.legacy_origin = "https://downloads.velkstra.app";
    s.certificate_sha256 = "4f6b8e2d9c1a3b5e7f90d2c4a6e8b0d1f3a5c7e9b1d3f5a7c9e1b3d5f7a9c1e3";
    s.public_key_pem = RELEASE_PUBLIC_KEY;
    return s;
}

const Settings& settings() {
    if (!current) current = defaults();
    return *current;
}

// Replaces the whole struct without merging, so to change one field, start from a copy of
// settings(). A reference obtained earlier from settings() then shows the new values, but pointers
// into its old strings may no longer be valid.
void set_settings(Settings settings) { current = std::move(settings); }

}  // namespace velkstra::game::update_channel
