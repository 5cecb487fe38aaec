/*
 * Checks the helpers that turn outside values into numbers, dates and text. Each number goes
 * through three readings that differ in strictness, with -1 as the fallback that marks a refusal.
 * Dates are read strictly, and text is measured in code points.
 */
#include "game/core/numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/progression/experience.hpp"
#include "game/core/text.hpp"

namespace velkstra::game {
namespace {

TEST(NumbersTest, ValuesFromOutsideAreRangeChecked) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        Record value;
        std::int64_t as_int;  // int_or(value, -1)
        bool non_negative;
        std::int64_t as_count;  // count_or(value, -1)
    };
    // The integer reading cuts 2.7 down to 2, while the count reading takes only whole values from
    // 0 to 10^12 inclusive. 1e300 fits neither but is still non-negative; infinity, text and
    // booleans fail all three.
    const Case cases[] = {
        {"integer", 42, 42, true, 42},
        {"whole real", 42.0, 42, true, 42},
        {"fraction", 2.7, 2, true, -1},
        {"negative", -3, -3, false, -1},
        {"10^12", 1e12, 1000000000000, true, 1000000000000},
        {"past 10^12", 1e12 + 1, 1000000000001, true, -1},
        {"beyond int64", 1e300, -1, true, -1},
        {"unsigned beyond int64", std::numeric_limits<std::uint64_t>::max(), -1, true, -1},
        {"infinity", inf, -1, false, -1},
        {"text", "12", -1, false, -1},
        {"boolean", true, -1, false, -1},
        {"null", nullptr, -1, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numbers::int_or(c.value, -1), c.as_int) << c.label;
        EXPECT_EQ(numbers::count_or(c.value, -1), c.as_count) << c.label;
        EXPECT_EQ(numbers::non_negative(c.value), c.non_negative) << c.label;
    }
    // A ledger whose total cannot be an integer reads as no XP rather than a wrapped number.
    EXPECT_EQ(experience::progress_of(Record{{"xp", {{"total", 1e300}}}}).total, 0);
}

TEST(NumbersTest, DatesOutsideYears1To9999AreInvalid) {
    EXPECT_EQ(numbers::parse_iso("1970-01-01T00:00:00"), 0);
    EXPECT_EQ(numbers::parse_iso("2026-12-31T23:59:59"), 1798761599);
    // Each text breaks one rule: year range, month, separator, hour 24, missing seconds, nothing
    // at all.
    for (const char* bad : {"10000-01-01T00:00:00", "0000-01-01T00:00:00", "2026-13-01T00:00:00", "2026-12-31 23:59:59",
                            "2026-12-31T24:00:00", "2026-12-31T23:59", ""})
        EXPECT_FALSE(numbers::parse_iso(bad).has_value()) << bad;
    // Only the length is checked, since the local time depends on the machine's zone.
    EXPECT_EQ(numbers::local_iso(0).size(), 19u);
}

TEST(TextTest, CodePointsNotBytes) {
    // É and ï take two bytes each, so these six letters are eight bytes.
    EXPECT_EQ(text::length("Éloïse"), 6u);
    EXPECT_EQ(text::left("Zoé🚗xyz", 4), "Zoé🚗");
    EXPECT_EQ(text::left("ab\xC3", 5), "ab\xEF\xBF\xBD");  // a torn sequence becomes U+FFFD
    EXPECT_EQ(text::trim_control("\t\n Léa \x01"), "Léa");
    EXPECT_EQ(text::to_lower("ÉLOÏSE ŒUVRE ΔΣ ДЖ"), "éloïse œuvre δσ дж");
}

}  // namespace
}  // namespace velkstra::game
