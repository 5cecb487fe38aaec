/*
 * Places a texture inside the control's rectangle and issues the draw calls for it. region_size
 * gives the natural size in texture pixels; draw_geometry combines it with the stretch mode into a
 * destination in the control's own units and a source in texture pixels. draw then takes one of
 * three paths from that pair: a grid of tiles, one plain rectangle, or a quad with explicit UVs
 * when the image is flipped.
 */
#include "engine/ui/texture_rect.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velkstra {

namespace {
// A region with area decides the size even when no texture is set; with neither, the result is
// zero, which draw_geometry treats as an unknown size.
Vector2 region_size(const TextureRect& t) {
    if (t.region.has_area()) return t.region.size;
    return t.texture ? Vector2(static_cast<float>(t.texture->width()), static_cast<float>(t.texture->height())) : Vector2();
}
}  // namespace

std::uint64_t TextureRect::minimum_inputs() const {
    return (MinimumInputs() << ignore_texture_size << region_size(*this)).value();
}

Vector2 TextureRect::get_minimum_size() const {
    if (ignore_texture_size || !texture) return {};
    return region_size(*this);
}

void TextureRect::draw_geometry(Rect2& dest, Rect2& source) const {
    const Vector2 ts = region_size(*this);
    const Vector2 s = size();
    source = region.has_area() ? region : Rect2({}, ts);
    dest = Rect2({}, s);
    // With an unknown size the destination stays the whole control and the source stays without
    // area; leaving here also avoids dividing by zero below.
    if (!(ts.x > 0 && ts.y > 0)) return;
    switch (stretch_mode) {
        case Stretch::Scale:
        case Stretch::Tile:
            break;
        case Stretch::Keep:
            dest = Rect2({}, ts);
            break;
        case Stretch::KeepCentered:
            // Floor keeps the offset whole: a 64-wide texture in a 101-wide control starts at 18,
            // not 18.5. A texture larger than the control gets a negative offset and sticks out on
            // both sides.
            dest = Rect2(std::floor((s.x - ts.x) * 0.5f), std::floor((s.y - ts.y) * 0.5f), ts.x, ts.y);
            break;
        case Stretch::KeepAspect:
        case Stretch::KeepAspectCentered: {
            // The smaller ratio fits both axes: a 50x50 texture in a 200x100 control gives min(4,
            // 2) = 2, so it is drawn 100x100, at x = 50 when centred.
            const float k = std::min(s.x / ts.x, s.y / ts.y);
            const Vector2 d = ts * k;
            dest = Rect2(stretch_mode == Stretch::KeepAspect ? Vector2() : (s - d) * 0.5f, d);
            break;
        }
        case Stretch::KeepAspectCovered: {
            // The larger ratio leaves no gap, and the source is cropped instead of the destination
            // growing: 50x50 in 200x100 gives k = 4, so 50x25 texture pixels are shown, starting
            // 12.5 down.
            const float k = std::max(s.x / ts.x, s.y / ts.y);
            const Vector2 shown = s / k;  // texture pixels that fit
            source = Rect2(source.position + (ts - shown) * 0.5f, shown);
            break;
        }
    }
}

void TextureRect::draw() {
    if (!texture) return;
    Rect2 dest, source;
    draw_geometry(dest, source);
    if (!dest.has_area()) return;
    if (stretch_mode == Stretch::Tile) {
        const Vector2 ts = source.size;
        // A zero step would keep the loops below from ending.
        if (!(ts.x > 0 && ts.y > 0)) return;
        for (float y = 0; y < dest.size.y; y += ts.y)
            for (float x = 0; x < dest.size.x; x += ts.x) {
                // The last column and row are cut, not squeezed, because the same part size is
                // used for destination and source: a 100-wide control with 64-wide tiles draws 64,
                // then 36.
                const Vector2 part(std::min(ts.x, dest.size.x - x), std::min(ts.y, dest.size.y - y));
                draw_texture_rect(texture, Rect2(x, y, part.x, part.y), Color(1, 1, 1), Rect2(source.position, part));
            }
        return;
    }
    if (!flip_h && !flip_v) {
        draw_texture_rect(texture, dest, Color(1, 1, 1), source);
        return;
    }
    // Flipped: explicit UVs (a negative source has no area for the rectangle helper). A texture
    // of unknown size (a viewport's render target) is shown whole, as the unflipped path does.
    const float tw = static_cast<float>(std::max(1, texture->width())), th = static_cast<float>(std::max(1, texture->height()));
    Vector2 u0(0, 0), u1(1, 1);
    if (source.has_area()) {
        u0 = Vector2(source.position.x / tw, source.position.y / th);
        u1 = Vector2(source.end().x / tw, source.end().y / th);
    }
    // Swapping the UV ends mirrors the image while the quad's corners stay where they are.
    if (flip_h) std::swap(u0.x, u1.x);
    if (flip_v) std::swap(u0.y, u1.y);
    const Vector2 a = dest.position, b = dest.end();
    draw_polygon({a, {b.x, a.y}, b, {a.x, b.y}}, {Color(1, 1, 1)}, {u0, {u1.x, u0.y}, u1, {u0.x, u1.y}}, texture);
}

}  // namespace velkstra
