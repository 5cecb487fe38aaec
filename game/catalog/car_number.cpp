/*
 * Reads a loosely typed value as a whole number and keeps it only when it is a valid racing
 * number. `read` sorts by stored kind and leaves texts to `read_text`; `clean` then applies the
 * range, and `label` formats its result.
 */
#include "game/catalog/car_number.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

namespace velkstra::game::car_number {

namespace {

std::optional<long long> read_text(const std::string& text) {
    // The sign counts as a character: "07" and "+7" both read as 7, while "+12" is refused. This
    // also keeps the sum below from overflowing.
    if (text.empty() || text.size() > 2) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

std::optional<long long> read(const Record& value) {
    if (value.is_boolean()) return std::nullopt;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            // Large unsigned values are capped before the signed conversion, which could otherwise
            // turn them negative; 1000 is still out of range.
            return u > 1000 ? 1000 : static_cast<long long>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The size limit keeps the conversion to an integer defined.
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e9) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) return read_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

int clean(const Record& value, int fallback) {
    const auto v = read(value);
    if (!v || *v < MIN || *v > MAX) return fallback;
    return static_cast<int>(*v);
}

std::string label(const Record& value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", clean(value, 1));
    return text;
}

}  // namespace velkstra::game::car_number
