// Record: the string-keyed dictionary that crosses every border (files, peers, server, other
// subsystems). Insertion order is kept. Canonical JSON (sorted keys, no spaces, whole reals
// written as integers) is the comparison form, and its SHA-256 detects changes.
//
// Readers below never throw: a missing key or a value of the wrong type gives the fallback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velkstra {

using Record = nlohmann::ordered_json;

namespace records {

// Canonical text: sorted keys, no spaces, reals that are whole and within +/-9007199254740990
// written as integers (so 3.0 and 3 compare equal), non-finite numbers as null, strings as UTF-8
// (invalid bytes replaced by U+FFFD).
std::string canonical_json(const Record& value);
// Lower-case hex SHA-256 of the canonical text.
std::string canonical_sha256(const Record& value);

// Compact JSON text (insertion order kept); never throws.
std::string to_json(const Record& value);
// Deepest nesting of lists and maps a parsed text may hold. Copying, writing and comparing a
// value recurse, so a text nested deeper (a damaged or hostile file) is refused when parsed.
inline constexpr int MAX_NESTING = 128;
// Parses JSON text no longer than `max_bytes`; nullopt on any error (including oversize and
// nesting deeper than MAX_NESTING).
std::optional<Record> parse_json(std::string_view text, std::size_t max_bytes = 4u << 20);

// Typed reads with fallbacks. Numbers: ints and reals both accepted where a number is asked;
// non-finite reals give the fallback.
bool get_bool(const Record& r, std::string_view key, bool fallback = false);
std::int64_t get_int(const Record& r, std::string_view key, std::int64_t fallback = 0);
double get_real(const Record& r, std::string_view key, double fallback = 0.0);
std::string get_text(const Record& r, std::string_view key, std::string_view fallback = {});
Record get_list(const Record& r, std::string_view key);    // empty array when absent / not a list
Record get_record(const Record& r, std::string_view key);  // empty object when absent / not an object
// The value under `key` as it is, without a copy; null when absent or `r` is not an object.
// Never inserts, unlike `operator[]`.
const Record& field(const Record& r, std::string_view key);

// The value as a number, if it is one and finite.
std::optional<double> as_number(const Record& v);
std::optional<std::int64_t> as_integer(const Record& v);  // whole finite numbers only

// Number readers that also clamp into [lo, hi].
std::int64_t get_int_clamped(const Record& r, std::string_view key, std::int64_t fallback, std::int64_t lo, std::int64_t hi);
double get_real_clamped(const Record& r, std::string_view key, double fallback, double lo, double hi);

}  // namespace records
}  // namespace velkstra
