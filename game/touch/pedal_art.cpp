/*
 * Paints the gas and brake pedals pixel by pixel and keeps one texture per kind. texture works out
 * the pixel size, pedal and reverse_badge append layers from back to front, and paint blends them
 * in that order, so the order of the push_back calls decides what covers what. y grows downwards
 * from the top edge. The cache has no lock, so calls must not overlap between threads.
 */
#include "game/touch/pedal_art.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velkstra::game::pedal_art {

namespace {

// The picture is a stack of layers, each a signed distance (negative inside) and a colour,
// painted over each other. Units: the picture's width is 1. Coverage comes from the distance,
// so the edges are smooth without sampling a pixel several times.
struct Layer {
    std::function<float(Vector2)> distance;
    // Takes the point as well, so a layer can shade across its area, as metal does.
    std::function<Color(Vector2)> colour;
    float softness = 0;  // extra blur of the edge, in units (the shadow)
};

// Measures to a box shrunk by r and then subtracts r, which rounds the corners. For the box 0 to 1
// with r 0.1, the point (1, 0.5) gives 0.1 − 0.1 = 0, on the edge, and the centre gives −0.5. r
// must not exceed half the shorter side.
float rounded_box(Vector2 p, float x0, float y0, float x1, float y1, float r) {
    const Vector2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
    const Vector2 half{(x1 - x0) / 2 - r, (y1 - y0) / 2 - r};
    const float qx = std::abs(p.x - centre.x) - half.x, qy = std::abs(p.y - centre.y) - half.y;
    const float outside = Vector2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.length();
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float circle(Vector2 p, Vector2 c, float r) { return p.distance_to(c) - r; }

// A bar of thickness `w` with round ends from a to b.
float bar(Vector2 p, Vector2 a, Vector2 b, float w) {
    const Vector2 ab = b - a, ap = p - a;
    // t is the nearest point's place along the segment; clamping it makes the round ends. If a
    // equals b, the small divisor floor avoids 0 / 0 and the bar becomes a disc.
    const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / std::max(1e-9f, ab.length_squared()), 0.0f, 1.0f);
    return (ap - ab * t).length() - w / 2;
}

std::function<Color(Vector2)> flat(Color c) {
    return [c](Vector2) { return c; };
}
// Brushed metal: light at the top, darker towards the bottom.
std::function<Color(Vector2)> metal(float top, float bottom) {
    return [top, bottom](Vector2 p) {
        const float t = std::clamp((p.y - top) / std::max(1e-6f, bottom - top), 0.0f, 1.0f);
        return Color::hex("#E6EBF0").lerp(Color::hex("#9DA8B4"), t);
    };
}

const Color INK = Color::hex("#202936");
const Color RIM = Color::hex("#2B323A");
const Color RUBBER = Color::hex("#242A31");
const Color RIB = Color::hex("#56626F");
const Color RIB_EDGE = Color::hex("#76828F");

// Shadow, hinge, rimmed plate, coloured band, ribbed rubber: what both pedals share.
void pedal(std::vector<Layer>& out, float height, float plate_x0, float plate_x1, Color band, int ribs) {
    const float top = 0.04f, bottom = height - 0.08f;
    const float radius = 0.11f;
    // The shadow goes in first so that everything else covers it. The lambdas capture by value
    // because paint runs them after this function has returned.
    out.push_back({[=](Vector2 p) { return rounded_box(p, plate_x0 + 0.02f, top + 0.04f, plate_x1 + 0.03f, bottom + 0.05f, radius); },
                   flat(Color(0, 0, 0, 0.4f)), 0.03f});
    // The hinge the pedal swings on, half hidden under the plate's foot.
    const float hinge_y = height - 0.055f;
    out.push_back({[=](Vector2 p) { return bar(p, {0.24f, hinge_y}, {0.76f, hinge_y}, 0.075f); }, flat(RIM)});
    // Thinner than the bar beneath by 0.025, so a dark outline of 0.0125 shows along both sides.
    out.push_back({[=](Vector2 p) { return bar(p, {0.25f, hinge_y}, {0.75f, hinge_y}, 0.05f); },
                   flat(Color::hex("#7D8893"))});
    out.push_back({[=](Vector2 p) { return rounded_box(p, plate_x0, top, plate_x1, bottom, radius); }, flat(RIM)});
    // The radius shrinks by the same 0.025 as the sides, which keeps the rim equally wide around
    // the corners.
    out.push_back({[=](Vector2 p) { return rounded_box(p, plate_x0 + 0.025f, top + 0.025f, plate_x1 - 0.025f, bottom - 0.025f, radius - 0.025f); },
                   metal(top, bottom)});
    const float band_y0 = top + 0.06f, band_y1 = band_y0 + 0.07f;
    const float inner_x0 = plate_x0 + 0.1f, inner_x1 = plate_x1 - 0.1f;
    out.push_back({[=](Vector2 p) { return rounded_box(p, inner_x0, band_y0, inner_x1, band_y1, 0.03f); }, flat(band)});
    const float rubber_y0 = band_y1 + 0.05f, rubber_y1 = bottom - 0.08f;
    out.push_back({[=](Vector2 p) { return rounded_box(p, inner_x0, rubber_y0, inner_x1, rubber_y1, 0.06f); }, flat(RUBBER)});
    // Dividing by ribs + 1 leaves the same step before the first rib and after the last. For gas,
    // 275 / 215 px high, the rubber runs from 0.22 to about 1.119, so the step is about 0.112 and
    // the first rib sits near 0.332.
    const float pitch = (rubber_y1 - rubber_y0) / static_cast<float>(ribs + 1);
    for (int i = 1; i <= ribs; ++i) {
        const float y = rubber_y0 + pitch * static_cast<float>(i);
        const Vector2 a{inner_x0 + 0.06f, y}, b{inner_x1 - 0.06f, y};
        out.push_back({[=](Vector2 p) { return bar(p, a, b, 0.045f); }, flat(RIB)});
        // A thin light line just above the rib's middle; it reaches 0.019 up, inside the rib's
        // half thickness of 0.0225.
        out.push_back({[=](Vector2 p) { return bar(p, a - Vector2{0, 0.012f}, b - Vector2{0, 0.012f}, 0.014f); }, flat(RIB_EDGE)});
    }
}

// A yellow badge with a dark "R" centred at `c`, `s` wide: the brake also drives backwards.
void reverse_badge(std::vector<Layer>& out, Vector2 c, float s) {
    const Color badge = Color::hex("#F6C945");
    const float x0 = c.x - s / 2, y0 = c.y - s / 2;
    // Maps fractions of the badge to picture units, so the letter scales and moves with it.
    auto at = [=](float u, float v) { return Vector2{x0 + u * s, y0 + v * s}; };
    out.push_back({[=](Vector2 p) { return rounded_box(p, x0 - 0.015f, y0 - 0.015f, x0 + s + 0.015f, y0 + s + 0.015f, 0.06f); }, flat(INK)});
    out.push_back({[=](Vector2 p) { return rounded_box(p, x0, y0, x0 + s, y0 + s, 0.045f); }, flat(badge)});
    const Vector2 bowl = at(0.54f, 0.37f);
    out.push_back({[=](Vector2 p) {
                       const Vector2 a = at(0.26f, 0.16f), b = at(0.44f, 0.84f), d = at(0.54f, 0.56f);
                       const float stem = rounded_box(p, a.x, a.y, b.x, b.y, 0.004f);
                       const float top = rounded_box(p, a.x, a.y, d.x, d.y, 0.004f);
                       // The smallest distance joins the three shapes into one, without seams
                       // between them.
                       return std::min({stem, top, circle(p, bowl, 0.2f * s)});
                   },
                   flat(INK)});
    // The hole of the letter is badge colour painted on top, so it must come after the dark shape.
    out.push_back({[=](Vector2 p) {
                       const Vector2 a = at(0.44f, 0.3f), b = at(0.54f, 0.44f);
                       return std::min(rounded_box(p, a.x, a.y, b.x, b.y, 0.002f), circle(p, bowl, 0.07f * s));
                   },
                   flat(badge)});
    out.push_back({[=](Vector2 p) { return bar(p, at(0.5f, 0.55f), at(0.72f, 0.82f), 0.17f * s); }, flat(INK)});
}

TextureRef paint(const std::vector<Layer>& layers, int width, int height) {
    // Transparent pixels carry the rim's colour, so filtering fades edges to the rim, not black.
    Image image(width, height, Color(RIM.r, RIM.g, RIM.b, 0));
    const float unit = static_cast<float>(width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Samples the pixel's centre. Both axes are divided by the width, so circles stay
            // round in a picture that is not square.
            const Vector2 p{(static_cast<float>(x) + 0.5f) / unit, (static_cast<float>(y) + 0.5f) / unit};
            Color out = image.get_pixel(x, y);
            for (const Layer& layer : layers) {
                // The edge fades over one pixel plus the softness: coverage is 0.5 on the outline,
                // 1 half an edge inside and 0 half an edge outside.
                const float edge = 1.0f / unit + layer.softness;
                const float cover = std::clamp(0.5f - layer.distance(p) / edge, 0.0f, 1.0f);
                if (cover <= 0) continue;
                const Color c = layer.colour(p);
                const float a = c.a * cover;
                // Blends over what is already there with colours not multiplied by alpha, hence
                // the division. A shadow of alpha 0.4 on an empty pixel gives alpha 0.4 and its
                // own colour unchanged.
                const float alpha = a + out.a * (1 - a);
                // Guards that division when both the layer and the pixel are fully transparent.
                if (alpha <= 0) continue;
                const float keep = out.a * (1 - a);
                out = Color((c.r * a + out.r * keep) / alpha, (c.g * a + out.g * keep) / alpha,
                            (c.b * a + out.b * keep) / alpha, alpha);
            }
            image.set_pixel(x, y, out);
        }
    auto texture = std::make_shared<Texture2D>(std::move(image));
    texture->repeat = Texture2D::Repeat::Clamp;
    texture->filter = Texture2D::Filter::Linear;
    return texture;
}

}  // namespace

TextureRef texture(std::string_view kind, Vector2 crop_size) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if ((kind != "gas" && kind != "brake") || !(crop_size.x > 0) || !(crop_size.y > 0)) return nullptr;
    static std::map<std::string, TextureRef, std::less<>> cache;
    // Only the kind is the key: the first crop_size fixes the picture, and later sizes are not
    // looked at.
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    // The gas crop of 861 × 1099 becomes 215 × 275 pixels; the floor of 8 keeps tiny crops
    // paintable.
    const int width = std::max(8, static_cast<int>(std::lround(crop_size.x * SCALE)));
    const int height = std::max(8, static_cast<int>(std::lround(crop_size.y * SCALE)));
    // Taken from the rounded sizes, so the layout ends exactly at the picture's lower edge.
    const float h = static_cast<float>(height) / static_cast<float>(width);
    std::vector<Layer> layers;
    if (kind == "gas") {
        pedal(layers, h, 0.06f, 0.94f, Color::hex("#FF9800"), 7);
    } else {
        pedal(layers, h, 0.05f, 0.95f, Color::hex("#E5483B"), 4);
        // The middle of the rubber, repeating pedal's own offsets: it runs from 0.22 to h − 0.16.
        // With the brake at 261 × 222 pixels, h is about 0.851 and the middle about 0.455. Change
        // these numbers together with those in pedal.
        const float rubber_mid = (0.04f + 0.06f + 0.07f + 0.05f + h - 0.16f) / 2;
        reverse_badge(layers, {0.5f, rubber_mid}, 0.26f);
    }
    TextureRef made = paint(layers, width, height);
    cache.emplace(std::string(kind), made);
    return made;
}

}  // namespace velkstra::game::pedal_art
