// Curve and Gradient: piecewise-linear functions of t in [0, 1] (particle size and colour over
// life). Points are kept sorted by offset; outside the points the end values hold.
#pragma once

#include <utility>
#include <vector>

#include "engine/math/color.hpp"

namespace velkstra {

class Curve {
public:
    Curve() = default;
    Curve(std::initializer_list<std::pair<float, float>> points);
    void add_point(float offset, float value);
    float sample(float t) const;  // 1 when the curve has no point
    bool empty() const { return points_.empty(); }
    const std::vector<std::pair<float, float>>& points() const { return points_; }

private:
    std::vector<std::pair<float, float>> points_;
};

class Gradient {
public:
    Gradient() = default;
    Gradient(std::initializer_list<std::pair<float, Color>> points);
    void add_point(float offset, Color color);
    Color sample(float t) const;  // white when the gradient has no point
    bool empty() const { return points_.empty(); }
    const std::vector<std::pair<float, Color>>& points() const { return points_; }

private:
    std::vector<std::pair<float, Color>> points_;
};

}  // namespace velkstra
