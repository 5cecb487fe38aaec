// Axis-aligned 2D rectangle (position = top-left corner in UI space, y down) and a 2D affine
// transform for canvas drawing.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math/vector2.hpp"

namespace velkstra {

struct Rect2 {
    Vector2 position;
    Vector2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 center() const { return position + size * 0.5f; }
    // Left and top edges count as inside, right and bottom do not, so a point on the border of two
    // adjoining rectangles belongs to just one.
    constexpr bool has_point(Vector2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Edges may touch here, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x && o.end().y <= end().y;
    }
    constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
    Rect2 intersection(const Rect2& o) const {
        const float x0 = std::max(position.x, o.position.x), y0 = std::max(position.y, o.position.y);
        const float x1 = std::min(end().x, o.end().x), y1 = std::min(end().y, o.end().y);
        // Rectangles that merely touch count as disjoint. (0, 0, 10, 10) with (10, 0, 5, 5) gives
        // x0 = x1 = 10, hence zero size, and intersects reports false.
        if (x1 <= x0 || y1 <= y0) return Rect2(x0, y0, 0, 0);
        return Rect2(x0, y0, x1 - x0, y1 - y0);
    }
    bool intersects(const Rect2& o) const { return intersection(o).has_area(); }
    // An empty rectangle still contributes its position, so start a running merge from a real one,
    // not from Rect2().
    Rect2 merge(const Rect2& o) const {
        const float x0 = std::min(position.x, o.position.x), y0 = std::min(position.y, o.position.y);
        const float x1 = std::max(end().x, o.end().x), y1 = std::max(end().y, o.end().y);
        return Rect2(x0, y0, x1 - x0, y1 - y0);
    }
    // The centre stays put. A negative amount shrinks and can make the size negative, which
    // has_area then rejects.
    Rect2 grow(float by) const { return Rect2(position.x - by, position.y - by, size.x + 2 * by, size.y + 2 * by); }
    constexpr bool operator==(const Rect2&) const = default;
};

// Columns x, y and the origin: p' = x * p.x + y * p.y + origin.
struct Transform2D {
    Vector2 x{1, 0};
    Vector2 y{0, 1};
    Vector2 origin;

    constexpr Transform2D() = default;
    constexpr Transform2D(Vector2 x_, Vector2 y_, Vector2 o) : x(x_), y(y_), origin(o) {}
    static Transform2D translation(Vector2 t) { return {{1, 0}, {0, 1}, t}; }
    static Transform2D scaling(Vector2 s) { return {{s.x, 0}, {0, s.y}, {}}; }
    // Turns +x towards +y, which looks clockwise on screen with y down.
    static Transform2D rotation(float a) {
        const float c = std::cos(a), s = std::sin(a);
        return {{c, s}, {-s, c}, {}};
    }
    constexpr Vector2 xform(Vector2 p) const { return x * p.x + y * p.y + origin; }
    constexpr Vector2 basis_xform(Vector2 p) const { return x * p.x + y * p.y; }
    // The right operand applies first: translation(10, 0) * scaling(2, 2) sends (1, 0) to (12, 0),
    // the reverse order to (22, 0).
    constexpr Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
    Transform2D affine_inverse() const {
        const float det = x.x * y.y - x.y * y.x;
        // A transform that flattens the plane has no inverse; the identity is returned.
        if (det == 0.0f) return {};
        const float inv = 1.0f / det;
        const Vector2 ix{y.y * inv, -x.y * inv}, iy{-y.x * inv, x.x * inv};
        const Transform2D r{ix, iy, {}};
        // The origin must pass through the inverted axes before it is negated, since p = inv(p' -
        // origin).
        return {ix, iy, -r.basis_xform(origin)};
    }
    constexpr bool operator==(const Transform2D&) const = default;
};

}  // namespace velkstra
