/*
 * Two constant tables are searched in order: `band` classifies what `find` returns, while
 * `range_for_age` settles 12 by hand and then scans the offered table alone. The tables are
 * static, so returned pointers and spans never dangle.
 */
#include "game/services/age_ranges.hpp"

#include <array>

namespace velkstra::game::age_ranges {
namespace {

constexpr std::array<AgeRange, 9> OFFERED = {{
    {"under9", "Moins de 9 ans", 0, 8},
    {"9_12", "9–12 ans", 9, 12},
    {"13_17", "13–17 ans", 13, 17},
    {"18_24", "18–24 ans", 18, 24},
    {"25_34", "25–34 ans", 25, 34},
    {"35_44", "35–44 ans", 35, 44},
    {"45_54", "45–54 ans", 45, 54},
    {"55_64", "55–64 ans", 55, 64},
    {"65_plus", "65 ans et plus", 65, 120},
}};

constexpr std::array<AgeRange, 4> LEGACY = {{
    {"9_11", "9–11 ans", 9, 11},
    {"12", "12 ans", 12, 12},
    {"13_15", "13–15 ans", 13, 15},
    {"16_17", "16–17 ans", 16, 17},
}};

}  // namespace

std::span<const AgeRange> offered() { return OFFERED; }
std::span<const AgeRange> legacy() { return LEGACY; }

const AgeRange* find(std::string_view id) {
    for (const AgeRange& r : OFFERED)
        if (r.id == id) return &r;
    for (const AgeRange& r : LEGACY)
        if (r.id == id) return &r;
    return nullptr;
}

std::string_view band(std::string_view id) {
    const AgeRange* r = find(id);
    if (!r) return UNKNOWN;
    // Must precede the next test, which 12 to 12 would also pass. "9_12" has min 9, so it falls
    // through to `UNDER12`.
    if (r->min == 12 && r->max == 12) return TWELVE_PENDING;
    if (r->max <= 12) return UNDER12;
    return OLDER;
}

std::string range_for_age(std::int64_t years) {
    // Without this, the scan would give "9_12", whose band is under12 rather than twelve_pending.
    if (years == 12) return "12";
    for (const AgeRange& r : OFFERED)
        if (years >= r.min && years <= r.max) return std::string(r.id);
    return {};
}

}  // namespace velkstra::game::age_ranges
