/*
 * Turns numbers into text for the results pieces, in the language of the moment. The Record form
 * of figure only unpacks the value and passes it to the double form, and with_numbers fills
 * patterns itself without handing them to printf.
 */
#include "game/results/result_text.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/translation.hpp"
#include "game/core/numbers.hpp"

namespace velkstra::game::result_text {

bool english() { return translation::english(); }

std::string txt(std::string_view fr, std::string_view en) { return std::string(english() ? en : fr); }

std::string figure(double value, int decimals, std::string_view suffix) {
    if (!std::isfinite(value) || std::abs(value) > 1e15) return "—";
    char text[64];
    if (decimals <= 0) {
        // Rounded before printing, because printf commonly takes 2.5 to 2 where this gives 3. A
        // value such as -0.4 rounds to negative zero, which would print "-0"; the comparison below
        // swaps it for plain zero.
        const double whole = std::round(value);  // half away from zero
        std::snprintf(text, sizeof text, "%.0f", whole == 0.0 ? 0.0 : whole);
    } else {
        const double scaled = std::round(value * 10.0) / 10.0;
        std::snprintf(text, sizeof text, "%.1f", scaled == 0.0 ? 0.0 : scaled);
    }
    std::string out = text;
    if (!english())
        for (char& c : out)
            if (c == '.') c = ',';
    return out + std::string(suffix);
}

std::string figure(const Record& value, int decimals, std::string_view suffix) {
    const std::optional<double> v = numbers::finite(value);
    return v ? figure(*v, decimals, suffix) : std::string("—");
}

std::string with_numbers(std::string_view pattern, std::initializer_list<long long> values) {
    std::string out;
    auto next = values.begin();
    // Once the values run out, a further "%d" is copied as it stands.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && next != values.end()) {
            out += std::to_string(*next++);
            ++i;
        } else if (pattern[i] == '%' && i + 3 < pattern.size() && pattern.substr(i, 4) == "%02d" && next != values.end()) {
            char two[32];
            std::snprintf(two, sizeof two, "%02lld", *next++);
            out += two;
            i += 3;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace velkstra::game::result_text
