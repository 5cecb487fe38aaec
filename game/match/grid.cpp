/*
 * Works on plain lists of slot numbers where the index is the grid position. Lists start from
 * identity(), are mixed by shuffled() or reordered in place by order_by_standing(), and
 * positions_of() inverts them. No state is kept between calls; the only outside effect is the
 * draws taken from the caller's generator.
 */
#include "game/match/grid.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra::game::grid {

// Even positions stand at -1.75 and odd ones at +1.75, so k = 3 gives 1.75 across and 22 + 2.9 * 3
// = 30.7 m back. A negative k counts as 0.
Vector3 slot(int k) {
    k = std::max(0, k);
    const double lateral = (k % 2 == 0) ? -COLUMN_OFFSET : COLUMN_OFFSET;
    return Vector3(static_cast<float>(lateral), static_cast<float>(HEIGHT),
                   static_cast<float>(START_DISTANCE + ROW_SPACING * k));
}

bool nearly_equal(double a, double b) { return math::nearly_equal(a, b); }

std::vector<int> shuffled(int n, RandomGenerator& rng) {
    std::vector<int> list = identity(n);
    for (int i = n - 1; i >= 1; --i) {
        const int j = rng.randi_range(0, i);
        std::swap(list[i], list[j]);
    }
    return list;
}

namespace {
// A NaN or infinite score also reads as 0, so it cannot upset the comparisons.
double at(const std::vector<double>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) && std::isfinite(v[i]) ? v[i] : 0.0;
}
int at(const std::vector<int>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : 0; }
}  // namespace

void order_by_standing(std::vector<int>& list, const std::vector<double>& scores, const std::vector<int>& victories) {
    auto better = [&](int a, int b) {
        const double sa = at(scores, a), sb = at(scores, b);
        if (nearly_equal(sa, sb)) return at(victories, a) > at(victories, b);
        return sa > sb;
    };
    // The strict comparison stops a slot behind its equal: scores {5, 9, 5} turn {0, 1, 2} into
    // {0, 2, 1}.
    for (std::size_t i = 1; i < list.size(); ++i) {
        std::size_t k = i;
        while (k > 0 && better(list[k - 1], list[k])) {
            std::swap(list[k - 1], list[k]);
            --k;
        }
    }
}

// For example {2, 0, 1} gives {1, 2, 0}. Out-of-range slots are skipped, and a slot that is never
// listed keeps 0.
std::vector<int> positions_of(const std::vector<int>& list) {
    std::vector<int> order(list.size(), 0);
    for (std::size_t p = 0; p < list.size(); ++p)
        if (list[p] >= 0 && list[p] < static_cast<int>(list.size())) order[list[p]] = static_cast<int>(p);
    return order;
}

std::vector<int> identity(int n) {
    std::vector<int> list(std::max(0, n));
    for (int i = 0; i < static_cast<int>(list.size()); ++i) list[i] = i;
    return list;
}

}  // namespace velkstra::game::grid
