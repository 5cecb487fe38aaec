/*
 * Turns one 3D label into an image. Glyph coverage is first copied from the font's atlas pages
 * into a float buffer, that buffer is widened into an outline buffer, and the two are blended
 * pixel by pixel into the result. A separate colour buffer is filled only once a colour glyph
 * turns up. These buffers share the image's row-by-row layout, so one index addresses the same
 * pixel in each of them.
 */
#include "engine/ui/label_text.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/ui/font.hpp"

namespace velkstra {
namespace {

// Large enough for any name tag; a runaway text must not allocate a giant image.
constexpr int MAX_SIDE = 4096;

}  // namespace

Image rasterize_label(const Label3D& label) {
    if (label.text.empty()) return {};
    FontRef font = label.font.empty() ? nullptr : Font::load_asset(label.font);
    if (!font) font = Font::default_font();
    if (!font) return {};
    const int size = std::clamp(label.font_size, 1, 512);
    // One row of glyphs per line: a "\n" starts the next line one line height lower.
    std::vector<std::string_view> lines;
    {
        const std::string_view all = label.text;
        std::size_t start = 0;
        while (true) {
            const std::size_t nl = all.find('\n', start);
            lines.push_back(all.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
    }
    const float line_height = font->line_height(size);
    // Integer halving turns the diameter into a radius: outline_size 12 gives radius 6 and pad 7,
    // so the image is 14 pixels wider than its text. The extra pixel of padding leaves a clear
    // border beyond the outline.
    const int radius = std::clamp(label.outline_size / 2, 0, 64);
    const int pad = radius + 1;
    const int w = std::min(MAX_SIDE, static_cast<int>(std::ceil(font->string_width(label.text, size))) + 2 * pad);
    const int h = std::min(MAX_SIDE, static_cast<int>(std::ceil(line_height * static_cast<float>(lines.size()))) + 2 * pad);
    // Without any width or height besides the padding there is nothing to draw, so the caller gets
    // an empty image.
    if (w <= 2 * pad || h <= 2 * pad) return {};

    std::vector<float> text(static_cast<std::size_t>(w) * h, 0.0f);
    std::vector<Color> tint;  // the colours of colour glyphs (emoji); empty while all is white text
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const ShapedText& shaped = font->shape(lines[line], size);
        const float baseline = static_cast<float>(pad) + std::round(font->ascent(size) + line_height * static_cast<float>(line));
        for (const ShapedGlyph& sg : shaped.glyphs) {
            const Font::AtlasGlyph& g = sg.face->atlas_glyph(sg.glyph, size);
            if (g.page < 0) continue;
            const Image& page = sg.face->atlas_pages()[static_cast<std::size_t>(g.page)]->image();
            // The first colour glyph creates the buffer filled with white, which is the right
            // colour for the plain glyphs already copied.
            if (g.color && tint.empty()) tint.assign(text.size(), Color(1, 1, 1));
            const int x0 = pad + static_cast<int>(std::round(sg.x + g.bearing.x));
            const int y0 = static_cast<int>(std::round(baseline + sg.y_offset + g.bearing.y));
            const int sx = static_cast<int>(g.source.position.x), sy = static_cast<int>(g.source.position.y);
            const int gw = static_cast<int>(g.source.size.x), gh = static_cast<int>(g.source.size.y);
            for (int y = 0; y < gh; ++y) {
                const int ty = y0 + y;
                // Glyph pixels can fall outside the image, for instance when MAX_SIDE has cut its
                // size; they are dropped here and in the column test below.
                if (ty < 0 || ty >= h) continue;
                for (int x = 0; x < gw; ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= w) continue;
                    const std::size_t from = (static_cast<std::size_t>(sy + y) * page.width() + static_cast<std::size_t>(sx + x)) * 4;
                    const std::size_t at = static_cast<std::size_t>(ty) * w + tx;
                    // Alpha is the coverage of both kinds of glyph.
                    const auto* p = page.pixels().data() + from;
                    const float c = p[3] / 255.0f;
                    // Where glyphs overlap, the higher coverage wins and a tie keeps the earlier
                    // glyph. Coverage and tint are written together, so a pixel's colour comes
                    // from the glyph that supplied its alpha.
                    if (c <= text[at]) continue;
                    text[at] = c;
                    if (!tint.empty()) tint[at] = g.color ? Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f) : Color(1, 1, 1);
                }
            }
        }
    }

    // The outline is the text's coverage grown by a disc: each covered pixel stamps it.
    std::vector<float> outline = text;
    // Stamps read from text and write to outline; working in a single buffer would let freshly
    // stamped pixels spread again.
    if (radius > 0) {
        std::vector<int> reach(static_cast<std::size_t>(radius) + 1);
        // Half-width of the disc at each distance from its centre row: radius 3 gives 3, 2, 2, 0.
        for (int dy = 0; dy <= radius; ++dy) reach[dy] = static_cast<int>(std::floor(std::sqrt(double(radius * radius - dy * dy))));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float c = text[static_cast<std::size_t>(y) * w + x];
                if (c <= 0.0f) continue;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= h) continue;
                    const int span = reach[std::abs(dy)];
                    float* row = outline.data() + static_cast<std::size_t>(yy) * w;
                    // Taking the maximum instead of a sum keeps coverage within 0 to 1 and
                    // preserves soft glyph edges where stamps overlap.
                    for (int xx = std::max(0, x - span); xx <= std::min(w - 1, x + span); ++xx) row[xx] = std::max(row[xx], c);
                }
            }
    }

    Image image(w, h);
    const Color edge = label.outline_modulate;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const float t = text[i];
            const float o = radius > 0 ? outline[i] * edge.a : 0.0f;
            // White text (or an emoji's own colours) over the outline, kept unpremultiplied.
            const float a = t + o * (1.0f - t);
            // Also keeps the divisions by a below from dividing by zero.
            if (a <= 0.0f) continue;
            // The share of the outline that shows through the text. With t = 0.25 and o = 0.5, k
            // is 0.375 and a is 0.625, so white ink over a black edge comes out as 0.25 / 0.625 =
            // 0.4 grey.
            const float k = o * (1.0f - t);
            const Color ink = tint.empty() ? Color(1, 1, 1) : tint[i];
            image.set_pixel(x, y, Color((ink.r * t + edge.r * k) / a, (ink.g * t + edge.g * k) / a, (ink.b * t + edge.b * k) / a, a));
        }
    return image;
}

void install_label_rasterizer() {
    // A rasterizer that is already set stays in place, so repeated calls change nothing.
    if (!label_rasterizer()) set_label_rasterizer(rasterize_label);
}

}  // namespace velkstra
