/*
 * Inserts control points in order of offset and interpolates linearly between neighbours, with one
 * pair of templates serving both number curves and colour gradients.
 */
#include "engine/render/curve.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra {
namespace {

template <typename Points, typename Value>
void insert_sorted(Points& points, float offset, Value value) {
    // NaN has no place in a sorted list, so a point with a non-finite offset is dropped.
    if (!std::isfinite(offset)) return;
    offset = std::clamp(offset, 0.0f, 1.0f);
    // upper_bound puts a repeated offset after its equals, so two points at one offset form a
    // step.
    const auto at = std::upper_bound(points.begin(), points.end(), offset,
                                     [](float o, const auto& p) { return o < p.first; });
    points.insert(at, {offset, value});
}

template <typename Points, typename Value, typename Lerp>
Value sample_points(const Points& points, float t, Value none, Lerp lerp) {
    if (points.empty()) return none;
    // Written as a negation so that a NaN t also takes the first value.
    if (!(t > points.front().first)) return points.front().second;
    if (t >= points.back().first) return points.back().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // With points (0, 2) and (0.5, 4), t = 0.125 gives f = 0.25 and the value 2.5. At a step
        // between the ends, t equal to the shared offset takes the earlier point's value.
        if (t <= points[i].first) {
            const float span = points[i].first - points[i - 1].first;
            const float f = span > 0.0f ? (t - points[i - 1].first) / span : 1.0f;
            return lerp(points[i - 1].second, points[i].second, f);
        }
    }
    return points.back().second;
}

}  // namespace

Curve::Curve(std::initializer_list<std::pair<float, float>> points) {
    for (const auto& [o, v] : points) add_point(o, v);
}
void Curve::add_point(float offset, float value) { insert_sorted(points_, offset, value); }
float Curve::sample(float t) const {
    return sample_points(points_, t, 1.0f, [](float a, float b, float f) { return a + (b - a) * f; });
}

Gradient::Gradient(std::initializer_list<std::pair<float, Color>> points) {
    for (const auto& [o, c] : points) add_point(o, c);
}
void Gradient::add_point(float offset, Color color) { insert_sorted(points_, offset, color); }
Color Gradient::sample(float t) const {
    return sample_points(points_, t, Color(1, 1, 1, 1), [](const Color& a, const Color& b, float f) { return a.lerp(b, f); });
}

}  // namespace velkstra
