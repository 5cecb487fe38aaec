/*
 * Lowers 2D shapes to indexed triangles and records them, with clip changes, as an ordered command
 * list. Most shapes are built in the caller's frame and end in add_triangles, which bakes the
 * current transform into the vertices and joins the batch to the previous command when it can.
 * Effect quads append their own command instead. Because positions are stored already transformed,
 * a later push or pop leaves recorded shapes alone, and batches added under different transforms
 * can share one command.
 */
#include "engine/render/canvas.hpp"

#include <cmath>

namespace velkstra {
namespace {

// Twice the signed area of a, b, c; the sign tells which way the corner at b turns.
float cross3(Vector2 a, Vector2 b, Vector2 c) { return (b - a).cross(c - a); }

bool point_in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    const float d1 = cross3(a, b, p), d2 = cross3(b, c, p), d3 = cross3(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    // A point is outside only when the signs are mixed. Points on an edge or a corner count as
    // inside, so a repeated point under another index blocks an ear.
    return !(neg && pos);
}

// Ear clipping of a simple polygon; returns indices into `pts`.
std::vector<std::uint32_t> triangulate(const std::vector<Vector2>& pts) {
    std::vector<std::uint32_t> out;
    const std::size_t n = pts.size();
    if (n < 3) return out;
    float area = 0.0f;
    for (std::size_t i = 0; i < n; ++i) area += pts[i].cross(pts[(i + 1) % n]);
    std::vector<std::uint32_t> v(n);
    // Brings both windings to positive area, so a positive turn below means a convex corner
    // whichever way the caller listed the points.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(area > 0 ? i : n - 1 - i);
    std::size_t guard = 0;
    // Each pass removes one corner or breaks out, so n - 3 passes are enough; the guard is only an
    // upper bound.
    while (v.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::uint32_t ia = v[(i + v.size() - 1) % v.size()], ib = v[i], ic = v[(i + 1) % v.size()];
            // Collinear corners (zero turn) are passed over too, since their triangle would cover
            // nothing.
            if (cross3(pts[ia], pts[ib], pts[ic]) <= 0.0f) continue;  // reflex
            bool inside = false;
            for (const std::uint32_t k : v)
                if (k != ia && k != ib && k != ic && point_in_triangle(pts[k], pts[ia], pts[ib], pts[ic])) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            // Cutting the ear a, b, c removes only b; its neighbours stay and are tested again
            // from the start in the next pass.
            out.insert(out.end(), {ia, ib, ic});
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate: fall back to a fan below
    }
    if (v.size() == 3) {
        out.insert(out.end(), {v[0], v[1], v[2]});
    } else {
        // Reached with more than three corners when no ear was found. The fan from the first
        // corner still uses every remaining corner, but is exact only if what remains is convex.
        for (std::size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
    }
    return out;
}

}  // namespace

// The new transform applies first and the enclosing ones after it, so nested frames compose from
// the inside out.
void CanvasDrawList::push_transform(const Transform2D& t) { transform_stack_.push_back(transform_stack_.back() * t); }

void CanvasDrawList::pop_transform() {
    // The bottom entry is never popped, because transform() reads the back of the stack without
    // checking.
    if (transform_stack_.size() > 1) transform_stack_.pop_back();
}

void CanvasDrawList::push_clip(const Rect2& rect) {
    CanvasCommand c;
    c.kind = CanvasCommand::Kind::PushClip;
    // Two opposite corners are enough without rotation. The min and abs restore order under a
    // mirroring transform: x from 10 to 30 scaled by -1 gives -10 and -30, stored as position -30,
    // width 20.
    const Vector2 a = transform().xform(rect.position), b = transform().xform(rect.end());
    c.clip = Rect2(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    commands_.push_back(std::move(c));
}

void CanvasDrawList::pop_clip() {
    CanvasCommand c;
    c.kind = CanvasCommand::Kind::PopClip;
    commands_.push_back(std::move(c));
}

void CanvasDrawList::add_triangles(std::vector<CanvasVertex> vertices, std::vector<std::uint32_t> indices,
                                   TextureRef texture, bool alpha_only) {
    if (vertices.empty() || indices.size() < 3) return;
    const Transform2D& t = transform();
    for (auto& v : vertices) v.position = t.xform(v.position);
    // Consecutive batches with the same texture merge, which keeps draw calls low for text.
    if (!commands_.empty()) {
        CanvasCommand& last = commands_.back();
        // Only the last command is considered, so drawing order is kept: a clip change, an effect
        // or another texture in between starts a new batch.
        if (last.kind == CanvasCommand::Kind::Triangles && last.effect.empty() && last.texture == texture && last.texture_is_alpha == alpha_only &&
            last.vertices.size() + vertices.size() < 60000) {
            // Incoming indices count from zero, so they shift by the vertices already there: a
            // quad joining a batch of 8 turns index 2 into 10. The base must be read before the
            // insert.
            const auto base = static_cast<std::uint32_t>(last.vertices.size());
            last.vertices.insert(last.vertices.end(), vertices.begin(), vertices.end());
            for (const auto i : indices) last.indices.push_back(base + i);
            return;
        }
    }
    CanvasCommand c;
    c.vertices = std::move(vertices);
    c.indices = std::move(indices);
    c.texture = std::move(texture);
    c.texture_is_alpha = alpha_only;
    commands_.push_back(std::move(c));
}

void CanvasDrawList::add_rect(const Rect2& r, const Color& color) {
    if (!r.has_area()) return;
    const Vector2 a = r.position, b = r.end();
    add_triangles({{a, {0, 0}, color}, {{b.x, a.y}, {1, 0}, color}, {b, {1, 1}, color}, {{a.x, b.y}, {0, 1}, color}},
                  {0, 1, 2, 0, 2, 3});
}

void CanvasDrawList::add_rect_outline(const Rect2& r, const Color& color, float width) {
    const float w = width;
    // The strips lie inside the rectangle. The side strips are shortened by the width at both ends
    // so that translucent corners are not blended twice: a height of 50 with width 2 leaves sides
    // 46 high.
    add_rect(Rect2(r.position.x, r.position.y, r.size.x, w), color);
    add_rect(Rect2(r.position.x, r.end().y - w, r.size.x, w), color);
    add_rect(Rect2(r.position.x, r.position.y + w, w, r.size.y - 2 * w), color);
    add_rect(Rect2(r.end().x - w, r.position.y + w, w, r.size.y - 2 * w), color);
}

void CanvasDrawList::add_line(Vector2 a, Vector2 b, const Color& color, float width) {
    const Vector2 d = (b - a).normalized();
    // A zero direction has no perpendicular to widen along, so no quad is made.
    if (d.length_squared() == 0.0f) return;
    const Vector2 n = Vector2(-d.y, d.x) * (width * 0.5f);
    add_triangles({{a + n, {}, color}, {b + n, {}, color}, {b - n, {}, color}, {a - n, {}, color}}, {0, 1, 2, 0, 2, 3});
}

void CanvasDrawList::add_polyline(const std::vector<Vector2>& points, const Color& color, float width, bool closed) {
    // Segments are separate quads with square ends and no joins, so wide lines show a notch on the
    // outside of sharp bends.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) add_line(points[i], points[i + 1], color, width);
    // With two points the closing segment would only draw the same line again.
    if (closed && points.size() > 2) add_line(points.back(), points.front(), color, width);
}

void CanvasDrawList::add_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                                 const std::vector<Vector2>& uvs, TextureRef texture) {
    if (points.size() < 3 || colors.empty()) return;
    std::vector<CanvasVertex> verts(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        verts[i].position = points[i];
        // Any colour count other than one per point falls back to the first colour for the whole
        // polygon.
        verts[i].color = colors.size() == points.size() ? colors[i] : colors.front();
        verts[i].uv = i < uvs.size() ? uvs[i] : Vector2();
    }
    add_triangles(std::move(verts), triangulate(points), std::move(texture));
}

void CanvasDrawList::add_circle(Vector2 center, float radius, const Color& color, int segments) {
    if (radius <= 0.0f || segments < 3) return;
    std::vector<CanvasVertex> verts;
    std::vector<std::uint32_t> idx;
    verts.push_back({center, {}, color});
    // Runs to segments inclusive: the last rim vertex repeats the first position, so the closing
    // triangle needs no index wrap. With 32 segments that is 34 vertices, centre included, and 96
    // indices.
    for (int i = 0; i <= segments; ++i) {
        const float a = static_cast<float>(i) / segments * 6.2831853f;
        verts.push_back({center + Vector2(std::cos(a), std::sin(a)) * radius, {}, color});
        if (i > 0) idx.insert(idx.end(), {0u, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)});
    }
    add_triangles(std::move(verts), std::move(idx));
}

void CanvasDrawList::add_arc(Vector2 center, float radius, float start_angle, float end_angle, const Color& color,
                             float width, int segments) {
    if (segments < 1) return;
    std::vector<Vector2> pts;
    for (int i = 0; i <= segments; ++i) {
        // An end angle below the start sweeps the other way.
        const float a = start_angle + (end_angle - start_angle) * static_cast<float>(i) / segments;
        pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    add_polyline(pts, color, width);
}

void CanvasDrawList::add_texture_rect(const TextureRef& texture, const Rect2& rect, const Color& modulate, Rect2 source,
                                      bool alpha_only) {
    if (!texture || !rect.has_area()) return;
    // At least 1, so that an empty texture does not divide by zero below.
    const float tw = static_cast<float>(std::max(1, texture->width())), th = static_cast<float>(std::max(1, texture->height()));
    if (!source.has_area()) source = Rect2(0, 0, tw, th);
    // Texture pixels to 0..1: a source from x = 64, 64 wide, in a 256 wide texture spans u 0.25 to
    // 0.5.
    const Vector2 u0(source.position.x / tw, source.position.y / th), u1(source.end().x / tw, source.end().y / th);
    const Vector2 a = rect.position, b = rect.end();
    add_triangles({{a, u0, modulate}, {{b.x, a.y}, {u1.x, u0.y}, modulate}, {b, u1, modulate}, {{a.x, b.y}, {u0.x, u1.y}, modulate}},
                  {0, 1, 2, 0, 2, 3}, texture, alpha_only);
}

void CanvasDrawList::add_effect_rect(const std::string& effect, const Rect2& rect, const std::array<float, 4>& params,
                                     bool reads_backdrop, const TextureRef& texture, const Color& modulate, Rect2 source) {
    if (!rect.has_area()) return;
    Vector2 u0(0, 0), u1(1, 1);
    if (texture) {
        const float tw = static_cast<float>(std::max(1, texture->width())), th = static_cast<float>(std::max(1, texture->height()));
        if (!source.has_area()) source = Rect2(0, 0, tw, th);
        u0 = Vector2(source.position.x / tw, source.position.y / th);
        u1 = Vector2(source.end().x / tw, source.end().y / th);
    }
    const Vector2 a = rect.position, b = rect.end();
    const Transform2D& t = transform();
    CanvasCommand c;
    // This quad bypasses add_triangles, so the transform has to be applied here.
    c.vertices = {{t.xform(a), u0, modulate}, {t.xform({b.x, a.y}), {u1.x, u0.y}, modulate}, {t.xform(b), u1, modulate},
                  {t.xform({a.x, b.y}), {u0.x, u1.y}, modulate}};
    c.indices = {0, 1, 2, 0, 2, 3};
    c.texture = texture;
    c.effect = effect;
    c.effect_params = params;
    c.reads_backdrop = reads_backdrop;
    // Bounds are taken over all four transformed corners, so they also enclose a rotated quad: a
    // 10 × 10 square turned 45° gets bounds about 14.1 wide.
    Vector2 lo = c.vertices[0].position, hi = lo;
    for (const CanvasVertex& v : c.vertices) {
        lo = Vector2(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y));
        hi = Vector2(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y));
    }
    c.effect_rect = Rect2(lo, hi - lo);
    commands_.push_back(std::move(c));
}

}  // namespace velkstra
