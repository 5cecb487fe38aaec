// 3D vector of floats. Conventions: forward is -z, right +x, up +y.
#pragma once

#include <cmath>

namespace velkstra {

// Members start at zero, so a default Vector3 equals zero().
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, -1}; }
    static constexpr Vector3 back() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    // There is no range check: 0 is x, 1 is y and every other index reads z.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // Component-wise, as used for scaling per axis; dot and cross are separate.
    constexpr Vector3 operator*(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 cross(const Vector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float length_squared() const { return x * x + y * y + z * z; }
    // A zero vector comes back as zero, so code that needs a real direction must check for it.
    Vector3 normalized() const {
        const float l = length();
        return l > 0.0f ? Vector3{x / l, y / l, z / l} : Vector3{};
    }
    // Tests the squared length, which saves a root; the tolerance on the length itself is
    // therefore about half, 5e-5.
    bool is_normalized() const { return std::abs(length_squared() - 1.0f) < 1e-4f; }
    float distance_to(const Vector3& o) const { return (*this - o).length(); }
    // Avoids the square root; compare it with a squared limit.
    float distance_squared_to(const Vector3& o) const { return (*this - o).length_squared(); }
    Vector3 lerp(const Vector3& to, float t) const { return *this + (to - *this) * t; }
    Vector3 abs() const { return {std::abs(x), std::abs(y), std::abs(z)}; }
    // Component along a unit normal removed.
    Vector3 slide(const Vector3& n) const { return *this - n * dot(n); }
    // `onto` may have any length because its square is divided out: (3, 4, 0) onto (2, 0, 0)
    // scales by 6 / 4 and gives (3, 0, 0). A zero `onto` gives zero.
    Vector3 project(const Vector3& onto) const {
        const float d = onto.length_squared();
        return d > 0.0f ? onto * (dot(onto) / d) : Vector3{};
    }
    // atan2 needs neither unit vectors nor a clamp, and stays accurate for tiny angles where acos
    // does not. The result lies in 0..pi.
    float angle_to(const Vector3& o) const { return std::atan2(cross(o).length(), dot(o)); }
    // Angle to `o` about `axis`, positive counter-clockwise looking down the axis.
    float signed_angle_to(const Vector3& o, const Vector3& axis) const {
        const Vector3 c = cross(o);
        const float a = std::atan2(c.length(), dot(o));
        // The axis only decides the sign, and its length does not matter. When the cross product
        // is zero, as for opposite vectors, the angle stays positive.
        return c.dot(axis) < 0.0f ? -a : a;
    }
    Vector3 limit_length(float max_len) const {
        const float l = length();
        // Shorter vectors pass through unchanged; longer ones keep their direction. The l > 0 test
        // rules out dividing by zero.
        return (l > max_len && l > 0.0f) ? *this * (max_len / l) : *this;
    }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool is_equal_approx(const Vector3& o, float eps = 1e-5f) const {
        // The difference is judged per component, not as a distance, and NaN in either vector
        // makes this false.
        return std::abs(x - o.x) <= eps && std::abs(y - o.y) <= eps && std::abs(z - o.z) <= eps;
    }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Horizontal forward direction of a yaw angle: a -> (-sin a, 0, -cos a).
inline Vector3 yaw_forward(double yaw) {
    // Yaw 0 gives (0, 0, -1) and pi / 2 gives (-1, 0, 0), a turn to the left. The sine and cosine
    // are taken in double and narrowed last.
    return {static_cast<float>(-std::sin(yaw)), 0.0f, static_cast<float>(-std::cos(yaw))};
}

// Yaw of a direction in the conventions above (inverse of yaw_forward on the ground plane).
inline double yaw_of(const Vector3& dir) { return std::atan2(-dir.x, -dir.z); }

// Signed angle about +y from a to b, positive counter-clockwise seen from above.
inline double signed_yaw(const Vector3& a, const Vector3& b) {
    // Height is ignored. From (0, 0, -1) to (-1, 0, 0), cross_y is 1 and dot is 0, so the result
    // is +pi / 2, matching yaw_forward. Widening before the multiplication keeps products of
    // floats exact.
    const double cross_y = static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.z) * b.z;
    return std::atan2(cross_y, dot);
}

}  // namespace velkstra
