/*
 * Resolves the margins of a style and turns a flat box into coloured triangles on a draw list. The
 * drawing first fits the corner radii to the rectangle, then traces outlines as point lists; a fan
 * fills one outline and a ring fills the band between two. Outlines traced from the same radii and
 * detail have the same number of points whatever their inset, and the border depends on that to
 * pair outer and inner points by index. Shadow, fill and border are added in that order, so that
 * later parts cover earlier ones.
 */
#include "engine/ui/style_box.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/control.hpp"

namespace velkstra {
namespace {

constexpr float PI = 3.14159265358979f;

// Points of a rounded rectangle, clockwise on screen from the top-left corner. `inset` moves the
// edges inward (a border's inner edge); the corner centres stay where the outer arcs put them so
// inner corners follow the outer ones.
std::vector<Vector2> rounded_outline(const Rect2& r, const std::array<float, 4>& radii, const std::array<float, 4>& inset,
                                     int detail) {
    const float x0 = r.position.x, y0 = r.position.y, x1 = r.end().x, y1 = r.end().y;
    const float il = inset[0], it = inset[1], ir = inset[2], ib = inset[3];
    struct CornerDef {
        float cx, cy, rx, ry, start;
        int steps;
    };
    const float tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
    // The count comes from the outer radius, not from what the inset leaves of it, so an inner
    // outline keeps as many points as its outer one even where its arc shrinks to a point. A
    // detail below 1 still gives one segment, a straight cut across the corner.
    auto steps = [&](float radius) { return radius > 0.0f ? std::max(1, detail) : 0; };
    // Each centre lies at the larger of radius and inset. With radius 10 and inset 4 it is 10 from
    // the edge and the inner arc has radius 6; with inset 14 it moves to 14 and the radius becomes
    // 0, a sharp inner corner. Different insets on the two sides give an elliptical arc.
    const CornerDef corners[4] = {
        {x0 + std::max(tl, il), y0 + std::max(tl, it), std::max(tl, il) - il, std::max(tl, it) - it, PI, steps(tl)},
        {x1 - std::max(tr, ir), y0 + std::max(tr, it), std::max(tr, ir) - ir, std::max(tr, it) - it, 1.5f * PI, steps(tr)},
        {x1 - std::max(br, ir), y1 - std::max(br, ib), std::max(br, ir) - ir, std::max(br, ib) - ib, 0.0f, steps(br)},
        {x0 + std::max(bl, il), y1 - std::max(bl, ib), std::max(bl, il) - il, std::max(bl, ib) - ib, 0.5f * PI, steps(bl)},
    };
    std::vector<Vector2> pts;
    for (const CornerDef& c : corners) {
        // Both ends of the quarter turn are included: 8 steps give 9 points, a square corner gives
        // one.
        for (int i = 0; i <= c.steps; ++i) {
            const float a = c.start + (c.steps == 0 ? 0.0f : 0.5f * PI * static_cast<float>(i) / c.steps);
            if (c.steps == 0) {
                // Square corner: the corner point itself.
                const float sx = std::cos(c.start + 0.25f * PI) < 0 ? -1.0f : 1.0f;
                const float sy = std::sin(c.start + 0.25f * PI) < 0 ? -1.0f : 1.0f;
                pts.push_back({c.cx + sx * c.rx, c.cy + sy * c.ry});
            } else {
                pts.push_back({c.cx + std::cos(a) * c.rx, c.cy + std::sin(a) * c.ry});
            }
        }
    }
    return pts;
}

void add_fan(CanvasDrawList& list, const std::vector<Vector2>& pts, const Color& color) {
    if (pts.size() < 3) return;
    std::vector<CanvasVertex> v;
    v.reserve(pts.size());
    for (const Vector2& p : pts) v.push_back({p, {}, color});
    std::vector<std::uint32_t> idx;
    // Fanning out from point 0 works because the outline is convex. Four points give the triangles
    // 0,1,2 and 0,2,3.
    for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) idx.insert(idx.end(), {0u, i, i + 1});
    list.add_triangles(std::move(v), std::move(idx));
}

// Triangles between two outlines with the same number of points.
void add_ring(CanvasDrawList& list, const std::vector<Vector2>& outer, const std::vector<Vector2>& inner,
              const Color& outer_color, const Color& inner_color) {
    const std::size_t n = outer.size();
    // Points are paired by index, so outlines of different lengths add nothing.
    if (n < 3 || inner.size() != n) return;
    std::vector<CanvasVertex> v;
    v.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        v.push_back({outer[i], {}, outer_color});
        v.push_back({inner[i], {}, inner_color});
    }
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % static_cast<std::uint32_t>(n);
        // Outer points sit at even indices and inner ones at odd. Each step adds two triangles,
        // and the modulo closes the ring: with n = 4 and i = 3, j is 0 and they are 6,0,1 and
        // 6,1,7.
        idx.insert(idx.end(), {2 * i, 2 * j, 2 * j + 1, 2 * i, 2 * j + 1, 2 * i + 1});
    }
    list.add_triangles(std::move(v), std::move(idx));
}

}  // namespace

float StyleBox::content_margin(Side side) const {
    const float m = content_margins_[static_cast<int>(side)];
    // Zero is a real margin; any negative value, not just -1, selects the default.
    return m >= 0.0f ? m : default_margin(side);
}

void StyleBox::set_content_margin(Side side, float value) { content_margins_[static_cast<int>(side)] = value; }

Vector2 StyleBox::minimum_size() const {
    return {content_margin(Side::Left) + content_margin(Side::Right), content_margin(Side::Top) + content_margin(Side::Bottom)};
}

Rect2 StyleBox::content_rect(const Rect2& r) const {
    const float l = content_margin(Side::Left), t = content_margin(Side::Top);
    // Margins wider than the rectangle give an empty size, not a negative one: a width of 20 with
    // 15 on both sides leaves 0, still starting 15 in.
    return Rect2(r.position.x + l, r.position.y + t, std::max(0.0f, r.size.x - l - content_margin(Side::Right)),
                 std::max(0.0f, r.size.y - t - content_margin(Side::Bottom)));
}

void StyleBoxFlat::set_border_width(Side side, float width) { border_width[static_cast<int>(side)] = std::max(0.0f, width); }
float StyleBoxFlat::get_border_width(Side side) const { return border_width[static_cast<int>(side)]; }

std::array<float, 4> StyleBoxFlat::fitted_radii(Vector2 size) const {
    std::array<float, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = std::max(0.0f, corner_radius[i]);
    // The tightest side decides one common factor, so the corners keep their proportions.
    float factor = 1.0f;
    auto fit = [&](float a, float b, float side) {
        // Two radii of 30 on a side of 40 give 40 / 60, so both become 20 and every other corner
        // shrinks by the same factor. The second test keeps a zero sum out of the division.
        if (a + b > side && a + b > 0.0f) factor = std::min(factor, std::max(0.0f, side) / (a + b));
    };
    fit(r[0], r[1], size.x);
    fit(r[3], r[2], size.x);
    fit(r[0], r[3], size.y);
    fit(r[1], r[2], size.y);
    for (float& v : r) v *= factor;
    return r;
}

void StyleBoxFlat::draw(CanvasDrawList& list, const Rect2& given, const Color& modulate) const {
    // Radii, border and shadow are all worked out from the expanded rectangle, not from the one
    // given.
    const Rect2 rect = drawn_rect(given);
    if (!rect.has_area()) return;
    const std::array<float, 4> radii = fitted_radii(rect.size);
    const std::array<float, 4> none{0, 0, 0, 0};

    if (shadow_size > 0.0f && shadow_color.a > 0.0f) {
        const Rect2 base(rect.position + shadow_offset, rect.size);
        std::array<float, 4> grown_radii;
        for (int i = 0; i < 4; ++i) grown_radii[i] = radii[i] + shadow_size;
        const auto inner = rounded_outline(base, radii, none, corner_detail);
        const auto outer = rounded_outline(base.grow(shadow_size), grown_radii, none, corner_detail);
        const Color c = shadow_color * modulate;
        add_ring(list, outer, inner, c.with_alpha(0.0f), c);
        add_fan(list, inner, c);
    }

    std::array<float, 4> inset;
    // Even indices are left and right, odd ones top and bottom. Capping each at half the box stops
    // opposite borders from crossing: a width of 10 with borders of 8 gets 5 and 5.
    for (int i = 0; i < 4; ++i) inset[i] = std::min(border_width[i], i % 2 == 0 ? rect.size.x * 0.5f : rect.size.y * 0.5f);
    const bool has_border = std::any_of(inset.begin(), inset.end(), [](float w) { return w > 0.0f; });
    const auto outer = rounded_outline(rect, radii, none, corner_detail);
    const auto inner = has_border ? rounded_outline(rect, radii, inset, corner_detail) : outer;
    // The fill stops at the border's inner edge, so a translucent border does not mix with
    // bg_color. Without a border the inner outline is the outer one and the fill reaches the edge.
    if (draw_center && bg_color.a > 0.0f) add_fan(list, inner, bg_color * modulate);
    if (has_border && border_color.a > 0.0f) {
        const Color c = border_color * modulate;
        add_ring(list, outer, inner, c, c);
    }
}

}  // namespace velkstra
