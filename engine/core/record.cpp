/*
 * Writes Records as text, parses text back into them and reads typed values out of them. The
 * canonical writer recurses through a value and gives equal content the same bytes, which the hash
 * relies on. Parsing checks size and nesting before the JSON library builds anything. The typed
 * readers share one lookup that gives null for a missing key or a non-object, and then fall back
 * when the type does not fit.
 */
#include "engine/core/record.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/hash.hpp"
#include "engine/core/json_depth.hpp"

namespace velkstra::records {
namespace {

// Two below 2^53. Up to here a double holds each whole number exactly, so the conversion to an
// integer loses nothing.
constexpr double MAX_WHOLE = 9007199254740990.0;

void write_string(std::string& out, const std::string& s) {
    // nlohmann's serializer escapes control characters and quotes; `replace` turns invalid UTF-8
    // into U+FFFD instead of throwing.
    out += Record(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_real(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // 3.0 is written as 3, while 2.5 goes to the serializer below. So does 1e300: it is whole, but
    // casting it to long long would overflow.
    if (d == std::floor(d) && std::abs(d) <= MAX_WHOLE) {
        out += std::to_string(static_cast<long long>(d));  // -0.0 becomes "0"
        return;
    }
    out += Record(d).dump();  // shortest round-trip form
}

void write_canonical(std::string& out, const Record& v) {
    switch (v.type()) {
        case Record::value_t::object: {
            // Record keeps insertion order, so the sorting has to happen here. Pointers to the
            // keys are sorted rather than copies, and they stay valid because v is not changed.
            std::vector<const std::string*> keys;
            keys.reserve(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(&it.key());
            std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
            out += '{';
            bool first = true;
            for (const std::string* k : keys) {
                if (!first) out += ',';
                first = false;
                write_string(out, *k);
                out += ':';
                write_canonical(out, v.at(*k));
            }
            out += '}';
            break;
        }
        case Record::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                write_canonical(out, e);
            }
            out += ']';
            break;
        }
        case Record::value_t::number_float: write_real(out, v.get<double>()); break;
        case Record::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
        case Record::value_t::discarded: out += "null"; break;
        default: out += v.dump(); break;  // null, booleans, integers
    }
}

}  // namespace

// For example, {"b": 1.0, "a": [2.5, true]} becomes {"a":[2.5,true],"b":1}. Lists keep their
// order; only object keys are sorted.
std::string canonical_json(const Record& value) {
    std::string out;
    write_canonical(out, value);
    return out;
}

std::string canonical_sha256(const Record& value) { return hash::sha256_hex(canonical_json(value)); }

std::string to_json(const Record& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A flat scan without recursion, so deep input cannot exhaust the stack here. It only counts
// brackets outside strings and leaves validity to the parser: with limit 1, [[1]] is refused at
// its second bracket, while ["[["] passes.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') --depth;
    }
    return false;
}

std::optional<Record> parse_json(std::string_view text, std::size_t max_bytes) {
    if (text.size() > max_bytes) return std::nullopt;
    // Must come before the parse, because handling the built value recurses as deep as the text
    // nests.
    if (nested_deeper_than(text, MAX_NESTING)) return std::nullopt;
    // The false turns exceptions off: bad text yields a discarded value, tested next.
    Record parsed = Record::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Booleans and numeric strings are not numbers here. Integers beyond 2^53 may be rounded by the
// conversion to double.
std::optional<double> as_number(const Record& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::int64_t> as_integer(const Record& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    const auto d = as_number(v);
    // A real counts as an integer only when it is whole and within MAX_WHOLE: 7.0 gives 7, 7.5
    // gives nullopt.
    if (!d || *d != std::floor(*d) || std::abs(*d) > MAX_WHOLE) return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

namespace {
// The pointer leads into r, so it holds only while r lives and is not modified.
const Record* find(const Record& r, std::string_view key) {
    if (!r.is_object()) return nullptr;
    const auto it = r.find(key);
    return it == r.end() ? nullptr : &*it;
}
}  // namespace

bool get_bool(const Record& r, std::string_view key, bool fallback) {
    const Record* v = find(r, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::int64_t get_int(const Record& r, std::string_view key, std::int64_t fallback) {
    const Record* v = find(r, key);
    if (!v) return fallback;
    if (const auto i = as_integer(*v)) return *i;
    // Reached by reals that as_integer refuses: 7.9 gives 7 and -7.9 gives -7. The bound lies just
    // under the int64 limit, about 9.22e18, so the cast cannot overflow.
    if (const auto d = as_number(*v)) {
        // Reals are truncated toward zero, as an int() conversion would.
        if (std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    }
    return fallback;
}

double get_real(const Record& r, std::string_view key, double fallback) {
    const Record* v = find(r, key);
    if (!v) return fallback;
    return as_number(*v).value_or(fallback);
}

std::string get_text(const Record& r, std::string_view key, std::string_view fallback) {
    const Record* v = find(r, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

// Returns a copy, so changing the result leaves r as it was.
Record get_list(const Record& r, std::string_view key) {
    const Record* v = find(r, key);
    return v && v->is_array() ? *v : Record::array();
}

// The result refers into r or to one shared null, so r must outlive it; do not keep the reference
// when passing a temporary.
const Record& field(const Record& r, std::string_view key) {
    static const Record absent;
    const Record* v = find(r, key);
    return v ? *v : absent;
}

Record get_record(const Record& r, std::string_view key) {
    const Record* v = find(r, key);
    return v && v->is_object() ? *v : Record::object();
}

// The fallback is clamped too: a missing key with fallback 0 and range 1 to 10 gives 1. std::clamp
// requires lo <= hi.
std::int64_t get_int_clamped(const Record& r, std::string_view key, std::int64_t fallback, std::int64_t lo, std::int64_t hi) {
    return std::clamp(get_int(r, key, fallback), lo, hi);
}

double get_real_clamped(const Record& r, std::string_view key, double fallback, double lo, double hi) {
    return std::clamp(get_real(r, key, fallback), lo, hi);
}

}  // namespace velkstra::records
