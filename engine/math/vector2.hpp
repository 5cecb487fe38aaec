// 2D vector of floats (UI coordinates, ground-plane maths).
#pragma once

#include <cmath>

namespace velkstra {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Multiplies component by component; use dot for the scalar product.
    constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vector2&) const = default;

    constexpr float dot(Vector2 o) const { return x * o.x + y * o.y; }
    // The z part of the 3D cross product: (1, 0) with (0, 1) gives 1, and swapping them gives -1.
    // Zero means parallel, or a zero vector.
    constexpr float cross(Vector2 o) const { return x * o.y - y * o.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float length_squared() const { return x * x + y * y; }
    // A zero vector stays zero instead of dividing by 0, so the result is not guaranteed to have
    // unit length.
    Vector2 normalized() const {
        const float l = length();
        return l > 0.0f ? Vector2{x / l, y / l} : Vector2{};
    }
    float distance_to(Vector2 o) const { return (*this - o).length(); }
    float angle() const { return std::atan2(y, x); }
    // Same sense as Transform2D::rotation: (1, 0) turned by pi / 2 becomes (0, 1), up to rounding.
    Vector2 rotated(float a) const {
        const float c = std::cos(a), s = std::sin(a);
        return {x * c - y * s, x * s + y * c};
    }
    // Unclamped, so t = 2 lands as far beyond the target again.
    Vector2 lerp(Vector2 to, float t) const { return *this + (to - *this) * t; }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

}  // namespace velkstra
