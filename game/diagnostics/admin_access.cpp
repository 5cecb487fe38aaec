/*
 * Hashes the address verified for a session and compares the hex text with the configured digest,
 * which a test can replace at run time. Each refusal comes before the hash is made.
 */
#include "game/diagnostics/admin_access.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/hash.hpp"

#ifndef VELKSTRA_ADMIN_DIGEST
#define VELKSTRA_ADMIN_DIGEST ""
#endif

namespace velkstra::game::admin_access {
namespace {

std::string& test_digest() {
    static std::string digest;
    return digest;
}

}  // namespace

std::string admin_digest() { return test_digest().empty() ? std::string(VELKSTRA_ADMIN_DIGEST) : test_digest(); }

void set_admin_digest_for_tests(const std::string& digest) { test_digest() = digest; }

std::string normal_address(const std::string& address) {
    const auto first = address.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = address.find_last_not_of(" \t\r\n");
    std::string text = address.substr(first, last - first + 1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string address_digest(const std::string& address) { return hash::sha256_hex(normal_address(address)); }

bool allowed(const AccountSession* session) {
    if (!session || !session->is_valid() || session->user_id().empty() || session->is_expired()) return false;
    const std::string digest = admin_digest();
    const std::string address = session->verified_address();
    // SHA-256 in hex has 64 characters, so a digest of another length admits nobody.
    if (digest.size() != 64 || address.empty()) return false;
    return address_digest(address) == digest;
}

}  // namespace velkstra::game::admin_access
