// Hashes used across the program: SHA-256 (records, receipts, files), HMAC-SHA256, and a
// portable string hash (FNV-1a, 32 bits over the UTF-8 bytes) that gives the same integer on
// every platform, for seeds drawn from texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkstra::hash {

std::string sha256_hex(std::string_view bytes);
std::string sha256_raw(std::string_view bytes);  // 32 raw bytes
std::string hmac_sha256_hex(std::string_view key, std::string_view message);
std::string hmac_sha256_raw(std::string_view key, std::string_view message);

std::uint32_t string_hash(std::string_view text);

std::string to_hex(std::string_view bytes);

}  // namespace velkstra::hash
