// Draws the cosmetic art into an asset folder: the wrap livery textures, the sticker pictures,
// the avatar pictures, the icon sheet and the number atlas, at the paths the catalogues name,
// the mode chooser's three pictures (menu/modes/, and as WebP in modes/ for the home's cards)
// and the store's pack posters (store/posters/). Everything is
// drawn from signed distances with one pixel of anti-aliasing, from the item's id alone, so a
// build always gets the same pictures: bold shapes with a dark outline that still read on a car
// roof at phone resolution. Run at build time into the build's asset folder; never committed.
//
// The number atlas draws each digit to fill exactly its box of number_atlas, and each sticker's
// badge fills exactly its visible rectangle of sticker_placement: the tables describe the art.
//
// Usage: velkstra_art_gen <assets dir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <webp/encode.h>

#include "engine/core/hash.hpp"
#include "engine/render/image.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/number_atlas.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/car_view/sticker_placement.hpp"

using namespace velkstra;
using namespace velkstra::game;
namespace fs = std::filesystem;

namespace {

struct V2 {
    double x = 0, y = 0;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double len(V2 a) { return std::sqrt(dot(a, a)); }

using Sdf = std::function<double(V2)>;

Sdf circle(V2 c, double r) {
    return [=](V2 p) { return len(p - c) - r; };
}
Sdf ellipse(V2 c, double rx, double ry) {
    return [=](V2 p) {
        const V2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        return (len(q) - 1.0) * std::min(rx, ry);
    };
}
Sdf rounded_box(V2 c, V2 half, double r) {
    return [=](V2 p) {
        const V2 d{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
        const V2 m{std::max(d.x, 0.0), std::max(d.y, 0.0)};
        return len(m) + std::min(std::max(d.x, d.y), 0.0) - r;
    };
}
Sdf segment(V2 a, V2 b, double r) {
    return [=](V2 p) {
        const V2 pa = p - a, ba = b - a;
        const double h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-9), 0.0, 1.0);
        return len(pa - ba * h) - r;
    };
}
Sdf polygon(std::vector<V2> pts) {
    return [pts](V2 p) {
        double d = 1e9;
        bool inside = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const V2 e = pts[j] - pts[i], w = p - pts[i];
            const double h = std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9), 0.0, 1.0);
            d = std::min(d, len(w - e * h));
            if (((pts[i].y > p.y) != (pts[j].y > p.y)) &&
                p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}
Sdf unite(std::vector<Sdf> parts) {
    return [parts](V2 p) {
        double d = 1e9;
        for (const Sdf& s : parts) d = std::min(d, s(p));
        return d;
    };
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

const Rgb INK = hex(0x1B222A);
const Rgb PAPER = hex(0xF4F0E5);

class Canvas {
public:
    Canvas(int w, int h, Rgb fill, double alpha = 1.0) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h)) {
        for (auto& p : px_) p = {fill, alpha};
    }
    // Coverage from the distance in pixels (one-pixel ramp); coordinates in pixels.
    void draw(const Sdf& shape, Rgb colour, double opacity = 1.0, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
        if (x1 < 0) x1 = w_;
        if (y1 < 0) y1 = h_;
        for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) {
                const double d = shape({x + 0.5, y + 0.5});
                const double a = std::clamp(0.5 - d, 0.0, 1.0) * opacity;
                if (a <= 0) continue;
                Px& p = px_[static_cast<std::size_t>(y * w_ + x)];
                const double out = a + p.a * (1 - a);
                p.c = out > 0 ? mix(p.c, colour, a / out) : colour;
                p.a = out;
            }
    }
    void each(const std::function<Rgb(int, int, Rgb)>& shade) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Px& p = px_[static_cast<std::size_t>(y * w_ + x)];
                p.c = shade(x, y, p.c);
            }
    }
    // PNG, or WebP (lossy, for the large pictures the menus show) by the path's extension.
    bool save(const fs::path& path) const {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (path.extension() == ".webp") {
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w_ * h_) * 4);
            for (std::size_t i = 0; i < px_.size(); ++i) {
                const Px& p = px_[i];
                const double channels[4] = {p.c.r, p.c.g, p.c.b, p.a};
                for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(channels[k], 0.0, 1.0) * 255));
            }
            std::uint8_t* encoded = nullptr;
            const std::size_t size = WebPEncodeRGBA(rgba.data(), w_, h_, w_ * 4, 88.0f, &encoded);
            bool written = false;
            if (size > 0) {
                std::FILE* file = std::fopen(path.c_str(), "wb");
                if (file) {
                    written = std::fwrite(encoded, 1, size, file) == size;
                    written = std::fclose(file) == 0 && written;
                }
            }
            WebPFree(encoded);
            if (!written) std::fprintf(stderr, "art_gen: %s not written\n", path.c_str());
            return written;
        }
        Image image(w_, h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Px& p = px_[static_cast<std::size_t>(y * w_ + x)];
                image.set_pixel(x, y, Color(float(p.c.r), float(p.c.g), float(p.c.b), float(p.a)));
            }
        return image.save_png(path);
    }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    struct Px {
        Rgb c;
        double a = 1;
    };
    int w_, h_;
    std::vector<Px> px_;
};

// A small generator seeded by the id: the same id always draws the same picture.
struct Dice {
    explicit Dice(std::string_view id) : state(hash::string_hash(id) * 2654435761u + 1u) {}
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFF) / double(0x1000000);
    }
    int pick(int n) { return std::min(n - 1, static_cast<int>(next() * n)); }
};

// Value noise on a lattice that wraps every `period` cells, so wraps tile on the car.
double lattice(int x, int y, int period, std::uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double noise(double x, double y, int period, std::uint32_t seed) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = lattice(xi, yi, period, seed), b = lattice(xi + 1, yi, period, seed);
    const double c = lattice(xi, yi + 1, period, seed), d = lattice(xi + 1, yi + 1, period, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double fbm(double u, double v, int period, std::uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u * period, v * period, period, seed + static_cast<std::uint32_t>(o));
        total += amp;
        amp *= 0.5;
        period *= 2;
    }
    return sum / total;
}

Rgb palette_colour(Dice& dice) {
    static const unsigned VIVID[] = {0xFF6B35, 0x258BDB, 0xE84550, 0x60AD55, 0xF6C945, 0x9661D4, 0xFF36A6,
                                     0x10B7B5, 0xCBEA36, 0xFF8A72, 0x3DDC97, 0x5B6CFF};
    return hex(VIVID[dice.pick(12)]);
}

// --- liveries (512 × 512, tiling) ---

void livery(const LiveryDesign& d, const fs::path& out) {
    constexpr int N = 512;
    Dice dice(d.id);
    const std::uint32_t seed = hash::string_hash(d.id);
    Canvas c(N, N, PAPER);
    const std::string id(d.id);
    if (d.theme == "camo") {
        Rgb tones[4];
        if (id.find("forest") != std::string::npos) tones[0] = hex(0x2F4A2A), tones[1] = hex(0x4F6B35), tones[2] = hex(0x1E2B1C), tones[3] = hex(0x8A8453);
        else if (id.find("arctic") != std::string::npos) tones[0] = hex(0xE8EEF2), tones[1] = hex(0xA9B7C2), tones[2] = hex(0x5E6E7B), tones[3] = hex(0xCFD9E0);
        else tones[0] = hex(0xD9BF8C), tones[1] = hex(0xB08A57), tones[2] = hex(0x7A5A3A), tones[3] = hex(0xE8D8B0);
        c.each([&](int x, int y, Rgb) {
            const double u = x / double(N), v = y / double(N);
            Rgb col = tones[0];
            if (fbm(u, v, 4, seed) > 0.52) col = tones[1];
            if (fbm(u, v, 4, seed + 9) > 0.58) col = tones[2];
            if (fbm(u, v, 8, seed + 17) > 0.66) col = tones[3];
            return col;
        });
    } else if (d.theme == "graffiti") {
        const Rgb base = id.find("night") != std::string::npos ? hex(0x141A2E) : hex(0x20293A);
        c.each([&](int, int, Rgb) { return base; });
        for (int i = 0; i < 22; ++i) {
            const Rgb col = palette_colour(dice);
            const V2 a{dice.next() * N, dice.next() * N};
            const V2 b = a + V2{(dice.next() - 0.5) * 300, (dice.next() - 0.5) * 300};
            const double r = 10 + dice.next() * 22;
            for (int ox = -1; ox <= 1; ++ox)
                for (int oy = -1; oy <= 1; ++oy) {
                    const V2 o{ox * double(N), oy * double(N)};
                    c.draw(segment(a + o, b + o, r + 5), INK);
                    c.draw(segment(a + o, b + o, r), col);
                    c.draw(circle(b + o + V2{r * 0.8, r * 1.6}, r * 0.45), col, 0.9);
                }
        }
    } else if (d.theme == "material") {
        const Rgb a = palette_colour(dice), b = hex(0x1B222A);
        c.each([&](int x, int y, Rgb) {
            const double u = x / double(N), v = y / double(N);
            if (id.find("magma") != std::string::npos) {
                const double n = fbm(u, v, 4, seed, 5);
                const double crack = 1.0 - std::min(1.0, std::abs(n - 0.5) * 14);
                return mix(hex(0x2A1410), mix(hex(0xFF5A1F), hex(0xFFD23F), crack), crack);
            }
            if (id.find("steel") != std::string::npos) {
                const double n = noise(u * 4, v * 160, 160, seed) * 0.6 + noise(u * 2, v * 40, 40, seed + 3) * 0.4;
                return mix(hex(0x8E979F), hex(0xD3D9DE), n);
            }
            if (id.find("origami") != std::string::npos) {
                const int cx = static_cast<int>(u * 8), cy = static_cast<int>(v * 8);
                const bool upper = (u * 8 - cx) > (v * 8 - cy);
                const double shade = lattice(cx * 2 + (upper ? 1 : 0), cy, 16, seed);
                return mix(hex(0xF2E9DA), a, 0.25 + 0.55 * shade);
            }
            const double veins = std::sin((u * 6 + fbm(u, v, 4, seed, 5) * 5) * 6.2831853);
            const double glow = std::pow(1.0 - std::abs(veins), 8.0);
            return mix(b, a, glow);
        });
    } else {
        const int kind = dice.pick(6);
        const Rgb a = palette_colour(dice), b = palette_colour(dice);
        const Rgb base = dice.next() < 0.5 ? INK : PAPER;
        c.each([&](int x, int y, Rgb) {
            const double u = x / double(N), v = y / double(N);
            switch (kind) {
                case 0: {  // diagonal bands
                    const double t = std::fmod(u * 4 + v * 4, 1.0);
                    return t < 0.33 ? a : (t < 0.5 ? b : base);
                }
                case 1: {  // tiger stripes
                    const double s = std::sin((u * 5 + fbm(u, v, 4, seed) * 1.6) * 6.2831853);
                    return s > 0.45 ? INK : a;
                }
                case 2: {  // scales
                    const double gx = u * 8, gy = v * 8;
                    const double fx = gx - std::floor(gx) - 0.5, fy = gy - std::floor(gy);
                    const double r = std::sqrt(fx * fx + fy * fy);
                    return r < 0.48 ? mix(a, b, r * 2) : base;
                }
                case 3: {  // halftone dots
                    const double gx = u * 16, gy = v * 16;
                    const double fx = gx - std::floor(gx) - 0.5, fy = gy - std::floor(gy) - 0.5;
                    return std::sqrt(fx * fx + fy * fy) < 0.2 + 0.25 * v ? a : base;
                }
                case 4: {  // chevrons
                    const double t = std::fmod(v * 6 + std::abs(u - 0.5) * 6 + 10, 1.0);
                    return t < 0.4 ? a : (t < 0.55 ? INK : b);
                }
                default: {  // contour lines
                    const double n = fbm(u, v, 4, seed, 4) * 12;
                    const double line = std::abs(n - std::round(n));
                    return line < 0.08 ? a : mix(base, b, 0.15);
                }
            }
        });
    }
    c.save(out);
}

// --- stickers (512 × 512, transparent; the badge fills the visible rectangle exactly) ---

Sdf symbol(int kind, V2 c, double s) {
    switch (kind) {
        case 0:  // lightning bolt
            return polygon({c + V2{0.15, -1} * s, c + V2{-0.55, 0.12} * s, c + V2{-0.05, 0.12} * s,
                            c + V2{-0.2, 1} * s, c + V2{0.55, -0.18} * s, c + V2{0.05, -0.18} * s});
        case 1: {  // star
            std::vector<V2> pts;
            for (int i = 0; i < 10; ++i) {
                const double a = -1.5707963 + i * 3.14159265 / 5, r = (i % 2 ? 0.42 : 1.0) * s;
                pts.push_back(c + V2{std::cos(a) * r, std::sin(a) * r});
            }
            return polygon(pts);
        }
        case 2:  // flame
            return unite({circle(c + V2{0, 0.35} * s, 0.55 * s),
                          polygon({c + V2{-0.55, 0.3} * s, c + V2{-0.1, -1} * s, c + V2{0.1, -0.35} * s,
                                   c + V2{0.35, -0.75} * s, c + V2{0.55, 0.3} * s})});
        case 3:  // crown
            return polygon({c + V2{-0.9, 0.6} * s, c + V2{-0.9, -0.6} * s, c + V2{-0.45, -0.05} * s, c + V2{0, -0.8} * s,
                            c + V2{0.45, -0.05} * s, c + V2{0.9, -0.6} * s, c + V2{0.9, 0.6} * s});
        case 4:  // wheel
            return [=](V2 p) {
                const double r = len(p - c);
                return std::max(std::abs(r - 0.7 * s) - 0.2 * s, -(0.18 * s - r)) * 1.0;
            };
        case 5:  // mountain
            return polygon({c + V2{-1, 0.7} * s, c + V2{-0.2, -0.8} * s, c + V2{0.2, -0.1} * s, c + V2{0.45, -0.45} * s,
                            c + V2{1, 0.7} * s});
        case 6:  // wings
            return unite({polygon({c + V2{-0.15, -0.2} * s, c + V2{-1, -0.6} * s, c + V2{-0.7, 0.1} * s,
                                   c + V2{-0.15, 0.35} * s}),
                          polygon({c + V2{0.15, -0.2} * s, c + V2{1, -0.6} * s, c + V2{0.7, 0.1} * s,
                                   c + V2{0.15, 0.35} * s}),
                          circle(c + V2{0, 0.05} * s, 0.22 * s)});
        default:  // rocket
            return unite({rounded_box(c, V2{0.28, 0.7} * s, 0.26 * s),
                          polygon({c + V2{-0.28, 0.3} * s, c + V2{-0.6, 0.85} * s, c + V2{0.6, 0.85} * s,
                                   c + V2{0.28, 0.3} * s}),
                          circle(c + V2{0, -0.15} * s, 0.12 * s)});
    }
}

void sticker(std::string_view id, const fs::path& out) {
    constexpr int N = 512;
    Dice dice(id);
    Canvas c(N, N, INK, 0.0);
    const sticker_placement::Rect r = sticker_placement::visible_uv(id);
    const double left = r.left * N, top = r.top * N, w = r.width * N, h = r.height * N;
    const V2 centre{left + w / 2, top + h / 2};
    const Rgb face = palette_colour(dice);
    const bool round = r.width < 0.999 ? dice.next() < 0.5 : true;
    // The badge's outer edge is the visible rectangle: ink outline, then the face.
    const Sdf outer = round ? ellipse(centre, w / 2 - 0.5, h / 2 - 0.5) : rounded_box(centre, V2{w / 2 - 0.5, h / 2 - 0.5}, std::min(w, h) * 0.18);
    const double rim = std::min(w, h) * 0.06;
    const Sdf inner = round ? ellipse(centre, w / 2 - rim, h / 2 - rim)
                            : rounded_box(centre, V2{w / 2 - rim, h / 2 - rim}, std::min(w, h) * 0.14);
    c.draw(outer, INK);
    c.draw(inner, face);
    int kind = dice.pick(8);
    if (id == "lightning" || id.find("lightning") != std::string_view::npos) kind = 0;
    if (id == "flame") kind = 2;
    if (id == "crown_ramp") kind = 3;
    if (id == "turbo_spool" || id.find("roue") != std::string_view::npos) kind = 4;
    if (id == "glacier_peak") kind = 5;
    if (id == "apex_wings" || id == "wrench_wings") kind = 6;
    if (id == "lunar_rocket") kind = 7;
    const double s = std::min(w, h) * 0.34;
    c.draw([&, sym = symbol(kind, centre, s)](V2 p) { return sym(p) - rim * 0.6; }, INK);
    c.draw(symbol(kind, centre, s), PAPER);
    c.save(out);
}

// --- avatars (256 × 256) ---

void avatar(std::string_view id, const fs::path& out) {
    constexpr int N = 256;
    Dice dice(id);
    Canvas c(N, N, INK, 0.0);
    const V2 mid{N / 2.0, N / 2.0};
    c.draw(circle(mid, N / 2.0 - 1), palette_colour(dice));
    c.draw(circle(mid + V2{0, N * 0.62}, N * 0.42), INK, 0.35);
    const Rgb skin = mix(hex(0xF2C9A0), palette_colour(dice), 0.25 * dice.next());
    const bool animal = dice.next() < 0.5;
    if (animal) {
        c.draw(polygon({mid + V2{-70, -30}, mid + V2{-58, -98}, mid + V2{-18, -58}}), INK);
        c.draw(polygon({mid + V2{70, -30}, mid + V2{58, -98}, mid + V2{18, -58}}), INK);
    }
    c.draw(circle(mid + V2{0, 6}, 68), INK);
    c.draw(circle(mid + V2{0, 6}, 62), skin);
    if (!animal) {  // helmet shell with a visor
        c.draw(ellipse(mid + V2{0, -18}, 72, 54), palette_colour(dice));
        c.draw(rounded_box(mid + V2{0, 4}, V2{56, 16}, 12), INK);
        c.draw(rounded_box(mid + V2{0, 4}, V2{50, 11}, 9), hex(0x7FD3FF));
    }
    const double eyes = animal ? 0.0 : 34.0;
    c.draw(circle(mid + V2{-22, eyes}, 8), INK);
    c.draw(circle(mid + V2{22, eyes}, 8), INK);
    c.draw(segment(mid + V2{-16, 44}, mid + V2{16, 44}, 4), INK);
    c.save(out);
}

// The trophy of cell 4 (season pass, victory cup): a gold cup with its two handles on a stem and
// an ink plinth, a paper glint on the bowl; drawn in the cell whose top-left corner is `o`.
void trophy(Canvas& c, V2 o) {
    const Rgb GOLD = hex(0xF6C945), DEEP = hex(0xD99A1E);
    const auto at = [o](double x, double y) { return V2{o.x + x, o.y + y}; };
    const int x0 = static_cast<int>(o.x), y0 = static_cast<int>(o.y), x1 = x0 + 256, y1 = y0 + 256;
    // The bowl: a box whose lower half rounds off, cut flat at its rim.
    const Sdf bowl = [=](V2 p) {
        const double round = ellipse(at(128, 92), 70, 82)(p);
        const double rim = at(0, 40).y - p.y;            // above the rim: outside
        const double lower = p.y - at(0, 150).y;          // below the bowl's foot: outside
        return std::max({round, rim, lower});
    };
    const Sdf handles = unite({[=](V2 p) { return std::abs(len(p - at(58, 88)) - 30) - 9; },
                               [=](V2 p) { return std::abs(len(p - at(198, 88)) - 30) - 9; }});
    const Sdf stem = unite({rounded_box(at(128, 170), {14, 22}, 5), rounded_box(at(128, 196), {40, 9}, 5)});
    const Sdf plinth = rounded_box(at(128, 222), {62, 18}, 7);
    // An ink outline under everything keeps the cup legible on light and dark plates.
    const Sdf whole = unite({bowl, handles, stem, plinth});
    c.draw([&](V2 p) { return whole(p) - 7; }, INK, 1.0, x0, y0, x1, y1);
    c.draw(handles, DEEP, 1.0, x0, y0, x1, y1);
    c.draw(bowl, GOLD, 1.0, x0, y0, x1, y1);
    c.draw(stem, DEEP, 1.0, x0, y0, x1, y1);
    c.draw(plinth, INK, 1.0, x0, y0, x1, y1);
    c.draw(rounded_box(at(128, 222), {34, 6}, 3), GOLD, 1.0, x0, y0, x1, y1);
    c.draw(segment(at(92, 62), at(98, 112), 8), PAPER, 0.75, x0, y0, x1, y1);
    c.draw(segment(at(96, 44), at(160, 44), 5), DEEP, 1.0, x0, y0, x1, y1);
}

// The menu's line icons (local play, online play, account, settings): a paper figure over an ink
// outline, like the trophy, so they read on the dark and the accent plates alike. Each draws in
// the cell whose top-left corner is `o`.
void outlined(Canvas& c, V2 o, const Sdf& figure) {
    const int x0 = static_cast<int>(o.x), y0 = static_cast<int>(o.y), x1 = x0 + 256, y1 = y0 + 256;
    c.draw([&](V2 p) { return figure(p) - 7; }, INK, 1.0, x0, y0, x1, y1);
    c.draw(figure, PAPER, 1.0, x0, y0, x1, y1);
}

// Cell 1, local play: the three arcs and the dot of a Wi-Fi sign.
void wifi(Canvas& c, V2 o) {
    const V2 base = o + V2{128, 196};
    std::vector<Sdf> parts = {circle(base, 20)};
    for (const double r : {62.0, 104.0, 146.0 - 4.0})
        parts.push_back([=](V2 p) {
            const V2 d = p - base;
            const double ring = std::abs(len(d) - r) - 13;
            // The upper quarter-circle either side of the vertical, cut by two 45° rays.
            const double wedge = (std::abs(d.x) + d.y) * 0.7071;
            return std::max(ring, wedge);
        });
    outlined(c, o, unite(parts));
}

// Cell 2, online play: a globe with its meridian and two parallels.
void globe(Canvas& c, V2 o) {
    const V2 mid = o + V2{128, 128};
    const double R = 96;
    const Sdf ring = [=](V2 p) { return std::abs(len(p - mid) - R) - 11; };
    const Sdf meridian = [=](V2 p) {
        const V2 q{(p.x - mid.x) / 0.42, p.y - mid.y};
        return std::max(std::abs(len(q) - R) * 0.42 - 9, len(p - mid) - R);
    };
    const Sdf equator = [=](V2 p) { return std::max(std::abs(p.y - mid.y) - 9, len(p - mid) - R); };
    const Sdf parallels = [=](V2 p) {
        return std::max(std::abs(std::abs(p.y - mid.y) - 50) - 8, len(p - mid) - R);
    };
    outlined(c, o, unite({ring, meridian, equator, parallels}));
}

// Cell 3, the account: a head over the shoulders of a bust.
void account(Canvas& c, V2 o) {
    const V2 mid = o + V2{128, 0};
    const Sdf head = circle(mid + V2{0, 92}, 46);
    const Sdf bust = [=](V2 p) {
        return std::max(ellipse(mid + V2{0, 222}, 86, 76)(p), p.y - (o.y + 214));
    };
    outlined(c, o, unite({head, bust}));
}

// Cell 5, updates: an arrow down into an open tray.
void download(Canvas& c, V2 o) {
    const auto at = [o](double x, double y) { return V2{o.x + x, o.y + y}; };
    const Sdf shaft = segment(at(128, 40), at(128, 138), 16);
    const Sdf head = polygon({at(72, 118), at(184, 118), at(128, 176)});
    const Sdf tray = unite({segment(at(56, 164), at(56, 214), 14), segment(at(56, 214), at(200, 214), 14),
                            segment(at(200, 214), at(200, 164), 14)});
    outlined(c, o, unite({shaft, head, tray}));
}

// Cell 6, settings: a gear of eight teeth round a hole.
void gear(Canvas& c, V2 o) {
    const V2 mid = o + V2{128, 128};
    const double pi = std::acos(-1.0);
    std::vector<Sdf> parts = {circle(mid, 72)};
    for (int i = 0; i < 8; ++i) {
        const double a = i * pi / 4;
        const V2 dir{std::cos(a), std::sin(a)};
        parts.push_back(segment(mid + dir * 70, mid + dir * 96, 16));
    }
    const Sdf wheel = unite(parts);
    outlined(c, o, [=](V2 p) { return std::max(wheel(p), -(len(p - mid) - 30)); });
}

// The icon sheet: 4 × 2 cells of 256 (menu/icon_cells names them): the helmet in the top-left
// one, local play, online play, the account, the trophy in cell 4, updates, settings in cell 6.
void icon_sheet(const fs::path& out) {
    const fs::path helmet = out.parent_path() / "avatars" / "helmet.png";
    Canvas sheet(1024, 512, INK, 0.0);
    wifi(sheet, {256, 0});
    globe(sheet, {512, 0});
    account(sheet, {768, 0});
    trophy(sheet, {0, 256});
    download(sheet, {256, 256});
    gear(sheet, {512, 256});
    sheet.save(out);
    std::optional<Image> cell = Image::load(helmet);
    std::optional<Image> whole = Image::load(out);
    if (!cell || !whole) return;
    for (int y = 0; y < cell->height(); ++y)
        for (int x = 0; x < cell->width(); ++x) whole->set_pixel(x, y, cell->get_pixel(x, y));
    whole->save_png(out);
}

// The padlock over locked cosmetics: an ink body with a paper keyhole under a thick shackle.
void padlock(const fs::path& out) {
    Canvas c(128, 128, INK, 0.0);
    c.draw([](V2 p) { return std::abs(len(p - V2{64, 50}) - 26) - 9; }, INK, 1.0, 0, 0, 128, 62);
    c.draw(rounded_box({64, 84}, {40, 32}, 10), INK);
    c.draw(rounded_box({64, 84}, {34, 26}, 7), hex(0xFF6B35));
    c.draw(circle({64, 78}, 8), PAPER);
    c.draw(rounded_box({64, 92}, {4, 10}, 3), PAPER);
    c.save(out);
}

// --- touch controls (1254 square, transparent) ---
// The pedals and the steering stick are drawn inside the regions the controls crop out of these
// pictures (their `crop` rectangles), so the margins around stay clear.

const Rgb RUBBER = hex(0x2B3138);
const Rgb STEEL = hex(0xB9C2CC);
const Rgb ACCENT = hex(0xFF6B35);

// A ridged pedal plate filling the region at `o` of size `s`, with `mark` drawn over its middle.
void pedal(V2 o, V2 s, const Sdf& mark, Rgb colour, const fs::path& out) {
    Canvas c(1254, 1254, INK, 0.0);
    const V2 mid = o + s * 0.5;
    const double r = std::min(s.x, s.y) * 0.14;
    c.draw(rounded_box(mid, s * 0.5, r), STEEL);
    c.draw(rounded_box(mid, s * 0.5 - V2{26, 26}, r * 0.8), RUBBER);
    const double left = o.x + s.x * 0.16, right = o.x + s.x * 0.84;
    for (double y = o.y + s.y * 0.14; y < o.y + s.y * 0.88; y += s.y * 0.09)
        c.draw(segment({left, y}, {right, y}, 13), hex(0x3C444D));
    c.draw(mark, colour);
    c.save(out);
}

void pedal_art(const fs::path& dir) {
    // The accelerator (region 222, 88, 861 × 1099): an arrow pointing forward.
    const V2 g{222 + 861 / 2.0, 88 + 1099 / 2.0};
    pedal({222, 88}, {861, 1099},
          unite({polygon({g + V2{0, -190}, g + V2{170, 10}, g + V2{-170, 10}}), rounded_box(g + V2{0, 90}, {62, 110}, 12)}),
          hex(0xFF9800), dir / "pedal_accelerator.png");
    // The brake, which also reverses (region 134, 245, 1043 × 886): two bars over a back arrow.
    const V2 b{134 + 1043 / 2.0, 245 + 886 / 2.0};
    pedal({134, 245}, {1043, 886},
          unite({rounded_box(b + V2{-70, -60}, {36, 140}, 12), rounded_box(b + V2{70, -60}, {36, 140}, 12),
                 polygon({b + V2{-150, 180}, b + V2{-40, 110}, b + V2{-40, 250}}), rounded_box(b + V2{50, 180}, {100, 26}, 10)}),
          hex(0xF6C945), dir / "pedal_brake_reverse.png");
}

void joystick_art(const fs::path& dir) {
    {
        // The base (region 49, 43, 1149 × 1140): a ring with the two steering directions.
        Canvas c(1254, 1254, INK, 0.0);
        const V2 m{49 + 1149 / 2.0, 43 + 1140 / 2.0};
        const double r = 1140 / 2.0 - 4;
        c.draw(circle(m, r), RUBBER, 0.85);
        c.draw([m, r](V2 p) { return std::abs(len(p - m) - (r - 22)) - 14; }, STEEL);
        c.draw([m, r](V2 p) { return std::abs(len(p - m) - r * 0.42) - 6; }, hex(0x4A535D));
        for (const double side : {-1.0, 1.0})
            c.draw(polygon({m + V2{side * (r - 70), 0}, m + V2{side * (r - 190), -90}, m + V2{side * (r - 190), 90}}), PAPER);
        c.save(dir / "joystick_base.png");
    }
    {
        // The thumb (region 78, 76, 1094 × 1090): a domed knob with a grip ring.
        Canvas c(1254, 1254, INK, 0.0);
        const V2 m{78 + 1094 / 2.0, 76 + 1090 / 2.0};
        const double r = 1090 / 2.0 - 4;
        c.draw(circle(m, r), hex(0x1F252C));
        c.draw(circle(m, r - 40), hex(0xE9EDF1));
        c.draw(circle(m + V2{-r * 0.18, -r * 0.2}, r * 0.45), PAPER, 0.8);
        c.draw([m, r](V2 p) { return std::abs(len(p - m) - r * 0.62) - 12; }, STEEL);
        c.draw(circle(m, r * 0.16), ACCENT);
        c.save(dir / "joystick_thumb.png");
    }
}

// --- number atlas (1280 × 1280, transparent, ink digits) ---

// Segments of a digit in a unit box (y down): a top, b top right, c bottom right, d bottom,
// e bottom left, f top left, g middle.
const char* SEGMENTS[10] = {"abcdef", "1", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};

void digit(Canvas& canvas, int d, const number_atlas::Box& box) {
    const double W = canvas.width();
    const double x0 = box.left * W, y0 = box.top * W, w = box.width * W, h = box.height * W;
    const double r = std::min(w * 0.2, h * 0.1);
    const double L = x0 + r, R = x0 + w - r, T = y0 + r, B = y0 + h - r, M = y0 + h / 2;
    std::vector<Sdf> parts;
    if (d == 1) {
        const double cx = x0 + w * 0.62;
        parts = {segment({cx, T}, {cx, B}, r), segment({L, T + h * 0.2}, {cx, T}, r), segment({L, B}, {R, B}, r)};
    } else {
        for (const char* s = SEGMENTS[d]; *s; ++s) switch (*s) {
                case 'a': parts.push_back(segment({L, T}, {R, T}, r)); break;
                case 'b': parts.push_back(segment({R, T}, {R, M}, r)); break;
                case 'c': parts.push_back(segment({R, M}, {R, B}, r)); break;
                case 'd': parts.push_back(segment({L, B}, {R, B}, r)); break;
                case 'e': parts.push_back(segment({L, M}, {L, B}, r)); break;
                case 'f': parts.push_back(segment({L, T}, {L, M}, r)); break;
                case 'g': parts.push_back(segment({L, M}, {R, M}, r)); break;
            }
    }
    // Drawn half a pixel inside so the anti-aliased edge stays within the box.
    const Sdf shape = unite(parts);
    canvas.draw([&](V2 p) { return shape(p) + 0.5; }, INK, 1.0, static_cast<int>(x0) - 2, static_cast<int>(y0) - 2,
                static_cast<int>(x0 + w) + 3, static_cast<int>(y0 + h) + 3);
}

void numbers(const fs::path& out) {
    Canvas c(1280, 1280, INK, 0.0);
    for (int n = 1; n <= 99; ++n) {
        digit(c, n / 10, number_atlas::digit_box(n, 0));
        digit(c, n % 10, number_atlas::digit_box(n, 1));
    }
    c.save(out);
}

// --- the mode chooser's three pictures (1280 × 720) ---

// `shape` seen from a frame turned by `angle` about `centre` (to draw a tilted part).
Sdf turned(Sdf shape, V2 centre, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return [=](V2 p) {
        const V2 d = p - centre;
        return shape({centre.x + d.x * c + d.y * s, centre.y - d.x * s + d.y * c});
    };
}

// A car side-on, nose to the right, its wheels' bottom at `ground` below `at`, `k` times the
// base size (160 long), tilted by `angle`.
void side_car(Canvas& c, V2 at, double k, double angle, Rgb paint) {
    const auto at_k = [&](double x, double y) { return V2{at.x + x * k, at.y + y * k}; };
    const Sdf body = rounded_box(at_k(0, -34), V2{80 * k, 20 * k}, 12 * k);
    const Sdf cabin = polygon({at_k(-44, -52), at_k(-28, -86), at_k(26, -86), at_k(52, -52)});
    const Sdf glass = polygon({at_k(-34, -56), at_k(-22, -80), at_k(20, -80), at_k(40, -56)});
    const Sdf wheels = unite({circle(at_k(-48, -14), 18 * k), circle(at_k(50, -14), 18 * k)});
    const Sdf hubs = unite({circle(at_k(-48, -14), 7 * k), circle(at_k(50, -14), 7 * k)});
    const Sdf whole = unite({body, cabin, wheels});
    c.draw(turned([&](V2 p) { return whole(p) - 3 * k; }, at, angle), INK);
    c.draw(turned(unite({body, cabin}), at, angle), paint);
    c.draw(turned(glass, at, angle), hex(0x9CC8E6));
    c.draw(turned(rounded_box(at_k(0, -30), V2{80 * k, 3 * k}, 2 * k), at, angle), INK, 0.35);
    c.draw(turned(wheels, at, angle), INK);
    c.draw(turned(hubs, at, angle), hex(0xB9C2CC));
}

// A car from above, nose along `angle` (0: to the right).
void top_car(Canvas& c, V2 at, double k, double angle, Rgb paint) {
    const Sdf body = rounded_box(at, V2{46 * k, 24 * k}, 10 * k);
    const Sdf wheels = unite({rounded_box({at.x - 28 * k, at.y - 26 * k}, V2{10 * k, 5 * k}, 2 * k),
                              rounded_box({at.x + 28 * k, at.y - 26 * k}, V2{10 * k, 5 * k}, 2 * k),
                              rounded_box({at.x - 28 * k, at.y + 26 * k}, V2{10 * k, 5 * k}, 2 * k),
                              rounded_box({at.x + 28 * k, at.y + 26 * k}, V2{10 * k, 5 * k}, 2 * k)});
    c.draw(turned(wheels, at, angle), INK);
    c.draw(turned([&](V2 p) { return body(p) - 3 * k; }, at, angle), INK);
    c.draw(turned(body, at, angle), paint);
    c.draw(turned(rounded_box({at.x - 4 * k, at.y}, V2{18 * k, 17 * k}, 6 * k), at, angle), hex(0x9CC8E6));
    c.draw(turned(rounded_box({at.x - 4 * k, at.y}, V2{12 * k, 13 * k}, 4 * k), at, angle), paint);
}

void sky(Canvas& c, Rgb top, Rgb horizon, double horizon_y) {
    c.each([&](int, int y, Rgb) { return mix(top, horizon, std::clamp(y / horizon_y, 0.0, 1.0)); });
}

// The tow truck side-on, facing right: its cab's front at `front`, the flatbed trailer behind with
// its ramp down to the road at the left.
void truck(Canvas& c, V2 front, double road) {
    const Rgb CAB = hex(0xFF6B35), STEEL = hex(0x7D8794);
    const double bed = road - 64;
    const Sdf cab = unite({rounded_box({front.x - 80, road - 92}, {80, 58}, 14), rounded_box({front.x - 24, road - 54}, {24, 22}, 8)});
    const Sdf trailer = rounded_box({front.x - 390, bed}, {220, 13}, 4);
    const Sdf ramp = polygon({{front.x - 610, bed - 13}, {front.x - 606, bed + 13}, {front.x - 720, road - 2}, {front.x - 736, road - 6}});
    const Sdf curbs = rounded_box({front.x - 390, bed - 16}, {220, 4}, 2);
    const Sdf wheels = unite({circle({front.x - 40, road - 24}, 24), circle({front.x - 140, road - 24}, 24),
                              circle({front.x - 300, road - 24}, 24), circle({front.x - 360, road - 24}, 24)});
    const Sdf whole = unite({cab, trailer, ramp, wheels});
    c.draw([&](V2 p) { return whole(p) - 4; }, INK);
    c.draw(trailer, STEEL);
    c.draw(curbs, hex(0xFF8A3D));
    c.draw(ramp, hex(0x5E6874));
    c.draw(cab, CAB);
    c.draw(polygon({{front.x - 118, road - 140}, {front.x - 54, road - 140}, {front.x - 40, road - 100}, {front.x - 118, road - 100}}),
           hex(0x9CC8E6));
    c.draw(wheels, INK);
}

void king_art(const fs::path& out) {
    // The deck sits high in the picture: the chooser frames King around a point 22 % down.
    const double up = 150;
    Canvas c(1280, 720, PAPER);
    sky(c, hex(0x7FB8E0), hex(0xF3E2BF), 330 - up);
    c.draw(ellipse({240, 360 - up}, 420, 120), hex(0xA8B98A));
    c.draw(ellipse({1040, 370 - up}, 460, 140), hex(0x94A97A));
    c.draw([up](V2 p) { return 330 - up - p.y; }, hex(0xD9C9A3));
    c.draw(rounded_box({640, 392 - up}, {700, 56}, 0), hex(0x4A525C));
    for (int x = 20; x < 1280; x += 120)
        c.draw(rounded_box({double(x), 392 - up}, {30, 4}, 2), PAPER, 0.9, x - 32, int(386 - up), x + 33, int(399 - up));
    truck(c, {1120, 0}, 372 - up);
    side_car(c, {610, 296 - up}, 0.95, 0.0, hex(0x258BDB));       // on the deck, holding
    side_car(c, {458, 330 - up}, 0.9, -0.38, hex(0xE84550));      // climbing the ramp
    side_car(c, {250, 420 - up}, 0.9, 0.0, hex(0x60AD55));        // charging in
    side_car(c, {90, 436 - up}, 0.8, 0.0, hex(0xF6C945));
    const V2 badge{780, 52};                                        // the hold's stopwatch over the deck
    c.draw(circle(badge, 40), hex(0xFF6B35));
    c.draw([badge](V2 p) { return std::abs(len(p - badge) - 29) - 5; }, PAPER);
    c.draw(segment(badge, badge + V2{0, -19}, 5), PAPER);
    c.draw(segment(badge, badge + V2{14, 9}, 5), PAPER);
    // The verge's gravel below the road.
    Dice gravel("king_verge");
    for (int i = 0; i < 260; ++i) {
        const V2 p{gravel.next() * 1280, 300 + gravel.next() * 420};
        c.draw(circle(p, 3 + gravel.next() * 3), hex(0xBFAE87), 0.8, int(p.x) - 7, int(p.y) - 7, int(p.x) + 8, int(p.y) + 8);
    }
    c.save(out);
}

void fugitif_art(const fs::path& out) {
    Canvas c(1280, 720, PAPER);
    sky(c, hex(0x2E3D5E), hex(0xF29B5A), 250);
    c.draw(circle({980, 226}, 70), hex(0xFFD27A), 0.9);
    c.draw([](V2 p) { return 250 - p.y; }, hex(0x2C5D7A));         // the sea behind the docks
    for (int x = 0; x < 1280; x += 160) c.draw(rounded_box({x + 60.0, 228}, {34, 22}, 3), hex(0x3B4656), 1.0, x + 24, 204, x + 97, 252);  // containers
    c.draw([](V2 p) { return 290 - p.y; }, hex(0xB4A68E));
    c.draw(rounded_box({640, 356}, {700, 50}, 0), hex(0x3F4750));
    for (int x = 40; x < 1280; x += 140) c.draw(rounded_box({double(x), 356}, {34, 4}, 2), PAPER, 0.85, x - 36, 350, x + 37, 363);
    truck(c, {1230, 0}, 386);
    for (int i = 0; i < 3; ++i) {
        const double x = 380 - i * 150.0, y = 392 + (i % 2) * 18.0;
        for (int l = 0; l < 3; ++l)                                  // speed lines
            c.draw(segment({x - 150 - l * 14.0, y - 40 - l * 14.0}, {x - 96 - l * 14.0, y - 40 - l * 14.0}, 3), PAPER, 0.7);
        side_car(c, {x, y}, 0.85, 0.0, i == 0 ? hex(0xE84550) : i == 1 ? hex(0x9661D4) : hex(0x10B7B5));
    }
    c.draw([](V2 p) { return 430 - p.y; }, hex(0x8C7F6A));
    c.save(out);
}

void coliseum_art(const fs::path& out) {
    Canvas c(1280, 720, hex(0x3A2E27));
    const V2 mid{640, 380};
    // The stands, a ring of crowd, then the wall and the earth floor.
    c.draw(ellipse(mid, 700, 380), hex(0x5B4636));
    Dice crowd("coliseum_crowd");
    for (int i = 0; i < 900; ++i) {
        const double a = crowd.next() * 6.2831853, r = 0.8 + crowd.next() * 0.19;
        const V2 p{mid.x + std::cos(a) * 700 * r, mid.y + std::sin(a) * 380 * r};
        const Rgb tones[] = {hex(0xF6C945), hex(0xE84550), hex(0x258BDB), PAPER, hex(0xFF6B35)};
        c.draw(circle(p, 5), tones[i % 5], 0.85, int(p.x) - 7, int(p.y) - 7, int(p.x) + 8, int(p.y) + 8);
    }
    c.draw(ellipse(mid, 560, 282), hex(0x8A5A3A));
    for (int i = 0; i < 24; ++i) {
        const double a = i * 6.2831853 / 24;
        const V2 p{mid.x + std::cos(a) * 548, mid.y + std::sin(a) * 274};
        c.draw(circle(p, 9), PAPER, 0.8, int(p.x) - 11, int(p.y) - 11, int(p.x) + 12, int(p.y) + 12);
    }
    c.draw(ellipse(mid, 526, 256), hex(0xC9955A));
    c.each([&](int x, int y, Rgb col) {
        const double d = len(V2{(x - mid.x) / 526.0, (y - mid.y) / 256.0});
        return d < 1.0 ? mix(col, hex(0xE0B27A), (1.0 - d) * 0.45) : col;
    });
    const struct {
        double x, y, a;
        unsigned colour;
    } cars[] = {{470, 360, 0.35, 0xFF6B35}, {600, 330, 3.5, 0x258BDB}, {820, 420, 2.6, 0x60AD55},
                {380, 500, -0.6, 0xF6C945}, {930, 300, 3.9, 0x9661D4}, {700, 520, -2.2, 0xE84550}};
    for (const auto& car : cars) top_car(c, {car.x, car.y}, 1.35, car.a, hex(car.colour));
    // The impact between the first two: a star burst.
    std::vector<V2> star;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 6.2831853 / 16, r = i % 2 ? 22 : 52;
        star.push_back({536 + std::cos(a) * r, 336 + std::sin(a) * r});
    }
    c.draw([&](V2 p) { return polygon(star)(p) - 4; }, INK);
    c.draw(polygon(star), hex(0xFFD27A));
    c.save(out);
}

fs::path under(const fs::path& root, std::string_view catalogue_path) {
    std::string_view p = catalogue_path;
    if (p.starts_with("assets/")) p.remove_prefix(7);
    return root / std::string(p);
}

// The store's pack posters (2:1 bands the cards crop to): a two-tone sky of the pack's colours,
// a racing stripe, cars of its colours charging across and a pennant, so each pack reads
// apart at a glance.
struct Poster {
    const char* id;
    unsigned sky, ground, cars[3];
};
constexpr Poster POSTERS[] = {
    {"premier-depart", 0x258BDB, 0xF3E2BF, {0xFF6B35, 0xF6C945, 0x60AD55}},
    {"atelier", 0x4A525C, 0xD9C9A3, {0xB8C2CC, 0xFF6B35, 0x258BDB}},
    {"garage-maudit", 0x2A1E3A, 0x5B4636, {0x9661D4, 0xFF6B35, 0x60AD55}},
    {"grand-air", 0x7FB8E0, 0xA8B98A, {0xE84550, 0xF6C945, 0x10B7B5}},
    {"imaginaire", 0x9661D4, 0xF29B5A, {0x10B7B5, 0xF6C945, 0xE84550}},
    {"instinct-sauvage", 0x3A5A2E, 0xBFAE87, {0xD99A1E, 0x1B222A, 0xE84550}},
    {"titan-monster-show", 0x1B222A, 0x8A5A3A, {0xE84550, 0xF6C945, 0x258BDB}},
};

void poster(const Poster& p, const fs::path& out) {
    Canvas c(768, 384, PAPER);
    sky(c, hex(p.sky), mix(hex(p.sky), PAPER, 0.45), 250);
    c.draw([](V2 q) { return 250 - q.y; }, hex(p.ground));
    Dice dice(p.id);
    const double tilt = -0.18 + dice.next() * 0.12;
    c.draw([tilt](V2 q) { return std::abs((q.y - 170) - (q.x - 384) * tilt) - 26; }, PAPER, 0.35);
    for (int i = 0; i < 3; ++i) {
        const double x = 600 - i * 190.0, y = 282 + (i % 2) * 22.0;
        for (int l = 0; l < 3; ++l)
            c.draw(segment({x - 170 - l * 16.0, y - 36 - l * 12.0}, {x - 110 - l * 16.0, y - 36 - l * 12.0}, 3), PAPER, 0.7);
        side_car(c, {x, y}, 0.72, 0.0, hex(p.cars[i]));
    }
    const V2 flag{84 + dice.next() * 40, 64};
    c.draw(segment(flag, flag + V2{0, 120}, 5), INK);
    c.draw(polygon({flag, flag + V2{92, 24}, flag + V2{0, 48}}), hex(p.cars[0]));
    c.save(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkstra_art_gen <assets dir>\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const LiveryDesign& d : livery_catalog::ITEMS) livery(d, under(root, d.texture));
    for (const StickerDesign& d : sticker_catalog::ITEMS) sticker(d.id, under(root, d.texture));
    for (const std::string_view id : {"lightning", "flame"})
        sticker(id, root / "progression/stickers" / (std::string(id) + ".png"));
    for (const std::string_view id : {"hw26a_sticker_jack", "hw26a_sticker_skull", "hw26a_sticker_bat"})
        sticker(id, root / "store/halloween" / (std::string(id) + ".png"));
    for (const AvatarEntry& e : avatar_catalog::ENTRIES) avatar(e.id, under(root, e.path));
    for (const std::string_view id : {"fox", "robot", "panda", "gold", "wolf"})
        avatar(id, root / "progression/avatars" / (std::string(id) + ".png"));
    avatar("helmet", root / "progression/avatars/helmet.png");
    icon_sheet(root / "progression/icons.png");
    padlock(root / "progression/locked.png");
    numbers(under(root, number_atlas::PATH));
    pedal_art(root / "controls/art");
    joystick_art(root / "controls/art");
    king_art(root / "menu/modes/king.png");
    fugitif_art(root / "menu/modes/fugitif.png");
    coliseum_art(root / "menu/modes/coliseum.png");
    // The same pictures where the home's cards and the online pages look for them.
    king_art(root / "modes/king_of_the_ramp.webp");
    fugitif_art(root / "modes/fugitif.webp");
    coliseum_art(root / "modes/coliseum.webp");
    for (const Poster& p : POSTERS) poster(p, root / "store/posters" / (std::string(p.id) + ".webp"));
    return 0;
}
