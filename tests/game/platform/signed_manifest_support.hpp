// Signed update manifests for the tests of the update service and panel: a release key made once
// per run (never stored), releases of a given version on a given origin, and their envelopes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::test_support {

inline const std::string MANIFEST_CERTIFICATE(64, 'a');

// PKCS#8 PEM of this run's release key.
const std::string& release_key();
// Points the update channel at `origin` ("https://127.0.0.1:<port>") with this run's key.
void use_test_channel(const std::string& origin, const std::string& ca_file);
// A release that passes every field rule, its package on `origin`.
Record test_release(std::int64_t version, const std::string& origin);
// {"payload", "signature"} over the payload's JSON text, signed with `key`.
std::string signed_envelope(const Record& payload, const std::string& key = release_key());

}  // namespace velkstra::test_support
