/*
 * Draws pictograms from simple geometry and hangs them beside labels. A kind name selects a list
 * of shapes, which is sampled into a white texture whose alpha holds the drawing, and the texture
 * is cached under that name. Attaching one adds a sibling picture next to the label, shifts the
 * label to make room and ties the picture's visibility to the label's. The order of shapes in a
 * list matters, because holes are cut by later shapes.
 */
#include "game/hud/hud_icons.hpp"

#include <cmath>
#include <map>
#include <vector>

#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game::hud_icons {

namespace {

// A drawing is a list of coverage shapes on the 32-unit grid; later shapes paint over (or cut
// out of) earlier ones. Coverage is sampled at pixel centres, which is plenty at 4× scale.
struct Shape {
    enum Kind { Polygon, Circle, Ring } kind = Polygon;
    std::vector<Vector2> points;  // polygon
    Vector2 centre;
    float radius = 0, width = 0;  // circle radius; ring outer radius and thickness
    float alpha = 1;              // 0 cuts a hole
};

bool inside_polygon(const std::vector<Vector2>& pts, Vector2 p) {
    bool in = false;
    // Even-odd test: each edge crossed by a ray towards +x flips the result. Starting j at the
    // last point closes the outline; with no points that index wraps, but the loop does not run.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Vector2 a = pts[i], b = pts[j];
        // Comparing both ends with the same strict test skips horizontal edges, so the division
        // cannot be by zero, and counts a corner shared by two edges consistently.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

bool covers(const Shape& s, Vector2 p) {
    switch (s.kind) {
        case Shape::Polygon: return inside_polygon(s.points, p);
        case Shape::Circle: return (p - s.centre).length() <= s.radius;
        case Shape::Ring: {
            const float d = (p - s.centre).length();
            return d <= s.radius && d >= s.radius - s.width;
        }
    }
    return false;
}

Shape poly(std::vector<Vector2> pts, float alpha = 1) { return {Shape::Polygon, std::move(pts), {}, 0, 0, alpha}; }
Shape rect(float x0, float y0, float x1, float y1, float alpha = 1) {
    return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, alpha);
}
Shape circle(Vector2 c, float r, float alpha = 1) { return {Shape::Circle, {}, c, r, 0, alpha}; }
Shape ring(Vector2 c, float r, float w) { return {Shape::Ring, {}, c, r, w, 1}; }
// A bar of thickness `w` from a to b.
Shape bar(Vector2 a, Vector2 b, float w, float alpha = 1) {
    Vector2 d = b - a;
    const float l = d.length();
    // Two equal points have no direction to divide by, so they give an empty rectangle, which
    // covers no sample.
    if (l <= 0) return rect(a.x, a.y, a.x, a.y, alpha);
    // The normal has half the thickness, one half for either side. From (24.5, 6.5) to (27, 9) at
    // width 2.6 it is about (-0.92, 0.92).
    const Vector2 n{-d.y / l * w / 2, d.x / l * w / 2};
    return poly({a + n, b + n, b - n, a - n}, alpha);
}

std::vector<Shape> drawing(std::string_view kind) {
    std::vector<Shape> s;
    if (kind == "boost") {
        s.push_back(poly({{19, 1}, {6, 18}, {14.5f, 18}, {11, 31}, {26, 12}, {17.5f, 12}, {22, 1}}));
    } else if (kind == "shield") {
        const std::vector<Vector2> outer{{16, 2}, {28, 6.5f}, {27, 17}, {16, 30}, {5, 17}, {4, 6.5f}};
        std::vector<Vector2> inner;
        // Shrinks the outline to 70 % about (16, 16.5), so the top point (16, 2) moves to (16,
        // 6.35). Cutting this shape out leaves the rim.
        for (Vector2 p : outer) inner.push_back(Vector2{16, 16.5f} + (p - Vector2{16, 16.5f}) * 0.7f);
        s.push_back(poly(outer));
        s.push_back(poly(inner, 0));
        // The left half of the inside, filled at 55 %.
        std::vector<Vector2> left;
        // Clamping x flattens the right half onto the centre line, where it encloses no area: the
        // inner point at x 23.7 moves to 16.
        for (Vector2 p : inner) left.push_back({std::min(p.x, 16.0f), p.y});
        s.push_back(poly(left, 0.55f));
    } else if (kind == "attempts") {
        s.push_back(rect(5, 3, 7.5f, 30));
        s.push_back(rect(7.5f, 4, 27, 18));
        s.push_back(rect(9, 5.5f, 25.5f, 16.5f, 0));
        // Repaints 8 of the 15 cells inside the hole just cut, so it has to follow the cut. Five
        // columns of 3.3 span 9 to 25.5, the full width of the hole.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col)
                if ((row + col) % 2 == 0) {
                    const float x = 9 + col * 3.3f, y = 5.5f + row * 3.67f;
                    s.push_back(rect(x, y, x + 3.3f, y + 3.67f));
                }
    } else if (kind == "ramp_time") {
        s.push_back(ring({16, 18}, 12, 2.8f));
        s.push_back(rect(14.8f, 10, 17.2f, 18.5f));
        s.push_back(rect(13, 1.5f, 19, 4.2f));
        s.push_back(rect(15, 4.2f, 17, 6.4f));
        s.push_back(bar({24.5f, 6.5f}, {27, 9}, 2.6f));
    } else if (kind == "eliminations") {
        s.push_back(circle({16, 14}, 11.5f));
        s.push_back(rect(9.5f, 18, 22.5f, 29));
        s.push_back(circle({11.5f, 14}, 3.2f, 0));
        s.push_back(circle({20.5f, 14}, 3.2f, 0));
        s.push_back(poly({{16, 18.5f}, {14.2f, 22}, {17.8f, 22}}, 0));
        for (float x : {12.8f, 16.0f, 19.2f}) s.push_back(rect(x - 0.7f, 24.5f, x + 0.7f, 29, 0));
    } else if (kind == "assists") {
        s.push_back(bar({2, 13}, {12, 10}, 5));
        s.push_back(bar({30, 13}, {20, 10}, 5));
        s.push_back(poly({{10, 9}, {19, 8.5f}, {25, 14}, {18, 22}, {13, 20}, {8, 15}}));
        for (float k = 0; k < 4; ++k) s.push_back(bar({12 + k * 2.6f, 17 + k * 0.6f}, {10 + k * 2.6f, 25}, 2.2f));
    } else if (kind == "damage") {
        std::vector<Vector2> star;
        for (int i = 0; i < 20; ++i) {
            const double a = i * 3.14159265358979 / 10.0;
            // Points are 18° apart. Even ones are tips, alternating between radius 15 and 12.5,
            // and odd ones are the notches at 6.5, which makes ten spikes.
            const float r = (i % 2 == 0) ? (i % 4 == 0 ? 15.0f : 12.5f) : 6.5f;
            star.push_back({16 + r * static_cast<float>(std::cos(a)), 16 + r * static_cast<float>(std::sin(a))});
        }
        s.push_back(poly(star));
    } else if (kind == "defenses") {
        s.push_back(poly({{10, 14}, {22, 14}, {25, 20}, {7, 20}}));
        s.push_back(rect(5.5f, 20, 26.5f, 28));
        s.push_back(rect(7, 28, 11, 31));
        s.push_back(rect(21, 28, 25, 31));
        s.push_back(poly({{11.5f, 15.5f}, {20.5f, 15.5f}, {22.5f, 19}, {9.5f, 19}}, 0));
        s.push_back(circle({10, 23.5f}, 2, 0));
        s.push_back(circle({22, 23.5f}, 2, 0));
        // Five short alarm rays fanned above the roof.
        for (int i = 0; i < 5; ++i) {
            // The angles run from 27° to 153° in steps of 31.5°. Both components are negated
            // because y grows downwards: the middle ray, at 90°, goes up from (16, 6.5) to (16,
            // 2).
            const double a = 3.14159265358979 * (0.15 + 0.175 * i);
            const Vector2 dir{static_cast<float>(-std::cos(a)), static_cast<float>(-std::sin(a))};
            s.push_back(bar(Vector2{16, 14} + dir * 7.5f, Vector2{16, 14} + dir * 12.0f, 1.8f));
        }
    }
    return s;
}

TextureRef rasterise(const std::vector<Shape>& shapes) {
    const int size = GRID * SCALE;
    Image image(size, size, Color(1, 1, 1, 0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Converts a pixel centre to grid units; pixel 0 samples at 0.125.
            const Vector2 p{(x + 0.5f) / SCALE, (y + 0.5f) / SCALE};
            float alpha = 0;
            // The last covering shape replaces the alpha instead of blending with it. That is how
            // alpha 0 cuts a hole and how a later shape can fill it again.
            for (const Shape& s : shapes)
                if (covers(s, p)) alpha = s.alpha;
            if (alpha > 0) image.set_pixel(x, y, Color(1, 1, 1, alpha));
        }
    auto texture = std::make_shared<Texture2D>(std::move(image));
    texture->repeat = Texture2D::Repeat::Clamp;
    return texture;
}

bool white_kind(std::string_view kind) { return kind == "attempts" || kind == "assists"; }

}  // namespace

TextureRef texture(std::string_view kind) {
    // The transparent comparator lets a string_view be looked up without building a string first.
    static std::map<std::string, TextureRef, std::less<>> cache;
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    std::vector<Shape> shapes = drawing(kind);
    // An unknown kind is not cached; it yields null again on the next call.
    if (shapes.empty()) return nullptr;
    TextureRef made = rasterise(shapes);
    cache.emplace(std::string(kind), made);
    return made;
}

// Meant to run once per label: a further call would add another picture and shift and narrow the
// label again.
void attach(Label& value, std::string_view kind) {
    TextureRef picture = texture(kind);
    Node* parent = value.parent();
    if (!picture || !parent) return;
    auto icon = std::make_unique<TextureRect>(value.name() + "Icon");
    icon->set_texture(picture);
    icon->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    icon->ignore_texture_size = true;
    icon->mouse_filter = MouseFilter::Ignore;
    // Uses the label's position from before the shift below; moving the label first would put the
    // picture 20 px too far right.
    icon->set_position(value.position() + Vector2{0, 5});
    icon->set_size({16, 18});
    // The texture is white, so modulating by white leaves it as drawn, while the accent colour
    // tints the other kinds.
    icon->modulate = white_kind(kind) ? Color(1, 1, 1) : hud_theme::ACCENT;
    icon->set_visible(value.is_visible());
    TextureRect* raw = parent->add(std::move(icon));
    value.set_position(value.position() + Vector2{20, 0});
    value.set_size({value.size().x - 20, value.size().y});
    // The handle is looked up again at each visibility change, so a picture that no longer exists
    // is skipped instead of being reached through a stale pointer.
    const Handle<TextureRect> handle(raw);
    value.visibility_changed.connect(raw, [handle, &value] {
        if (TextureRect* i = handle.get()) i->set_visible(value.is_visible());
    });
}

}  // namespace velkstra::game::hud_icons
