// Scalar helpers with the game's conventions: lerp is not clamped, modulo is the positive
// remainder, angles wrap to [-pi, pi]. Kept inline: they sit in every hot loop.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkstra::math {

inline constexpr double PI = std::numbers::pi;
inline constexpr double TAU = 2.0 * std::numbers::pi;

template <typename T>
constexpr T lerp(T a, T b, T t) { return a + (b - a) * t; }

template <typename T>
constexpr T clamp(T x, T lo, T hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline double clamp01(double x) { return clamp(x, 0.0, 1.0); }

// f*f*(3-2f) with f = clamp((x-e0)/(e1-e0), 0, 1); a degenerate edge pair steps at e0.
inline double smoothstep(double e0, double e1, double x) {
    if (e1 == e0) return x < e0 ? 0.0 : 1.0;
    const double f = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return f * f * (3.0 - 2.0 * f);
}

// Positive remainder in [0, m); m <= 0 gives 0 rather than NaN.
inline double posmod(double x, double m) {
    if (!(m > 0.0)) return 0.0;
    double r = std::fmod(x, m);
    if (r < 0.0) r += m;
    if (r >= m) r = 0.0;  // -tiny + m rounds to m
    return r;
}

inline long long posmod(long long x, long long m) {
    if (m <= 0) return 0;
    long long r = x % m;
    return r < 0 ? r + m : r;
}

// Wraps an angle difference to [-pi, pi].
inline double wrap_angle(double a) {
    if (!std::isfinite(a)) return 0.0;
    double r = posmod(a + PI, TAU) - PI;
    return r;
}

inline double move_toward(double from, double to, double delta) {
    if (std::abs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

inline double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

inline double deg_to_rad(double d) { return d * PI / 180.0; }
inline double rad_to_deg(double r) { return r * 180.0 / PI; }

inline bool is_finite(double x) { return std::isfinite(x); }

// "Nearly equal": differ by less than 1e-5 times the first one's size, and in any case less than 1e-5.
inline bool nearly_equal(double a, double b) {
    const double d = std::abs(a - b);
    return d < 0.00001 * std::abs(a) || d < 0.00001;
}

inline double inverse_lerp(double a, double b, double v) {
    return a == b ? 0.0 : (v - a) / (b - a);
}

}  // namespace velkstra::math
