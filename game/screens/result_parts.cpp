/*
 * Turns scores into display text and empties a node of its children at once.
 */
#include "game/screens/result_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/results/participant_results.hpp"

namespace velkstra::game::result_parts {

std::string points(double value) {
    if (!std::isfinite(value)) value = 0.0;
    char text[64];
    const double whole = std::nearbyint(value);
    if (participant_results::equal(value, whole)) {
        // Negative zero compares equal to 0.0 and is replaced, so "-0" is not printed.
        std::snprintf(text, sizeof text, "%.0f", whole == 0.0 ? 0.0 : whole);
        return text;
    }
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // 12.5 is printed as "12.50", loses one zero and ends as "12,5"; 3.25 becomes "3,25".
    if (!out.empty() && out.back() == '0') out.pop_back();
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

void clear(Node& node) {
    while (!node.children().empty()) node.remove_child(node.children().back().get());
}

}  // namespace velkstra::game::result_parts
