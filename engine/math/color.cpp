/*
 * Converts colours between hex text, HSV and float channels. Parsing and formatting mirror each
 * other: to_hex rounds to the same 0..255 steps that parse_hex divides by 255, so six- or
 * eight-digit text survives a round trip apart from its '#' and letter case.
 */
#include "engine/math/color.hpp"

#include <cmath>
#include <cstdio>

namespace velkstra {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside 0..15, so callers detect a bad digit with a single `< 0` test.
    return -1;
}

}  // namespace

std::optional<Color> Color::parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() == 3) {
        int v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = hex_digit(text[i]);
            if (v[i] < 0) return std::nullopt;
        }
        // Times 17 doubles the digit: 'f' gives 15 * 17 = 255 and '8' gives 136, which is 0x88.
        return Color(v[0] * 17 / 255.0f, v[1] * 17 / 255.0f, v[2] * 17 / 255.0f);
    }
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts at 1 so six-digit text, which fills just three channels, comes out opaque.
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = (hi * 16 + lo) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
}

Color Color::hex(std::string_view text, Color fallback) { return parse_hex(text).value_or(fallback); }

Color Color::from_hsv(float h, float s, float v, float alpha) {
    // Hue counts in turns and wraps: -0.25 becomes 0.75.
    h = h - std::floor(h);
    const float c = v * s;
    const float hp = h * 6.0f;
    const float xv = c * (1.0f - std::abs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // With h = 0.25, hp is 1.5 and xv is c / 2, so sector 1 gives r = c / 2, g = c. The % 6
    // matters when a tiny negative hue rounds up to exactly 1: hp = 6 then falls back to sector 0.
    switch (static_cast<int>(hp) % 6) {
        case 0: r = c; g = xv; break;
        case 1: r = xv; g = c; break;
        case 2: g = c; b = xv; break;
        case 3: g = xv; b = c; break;
        case 4: r = xv; b = c; break;
        default: r = c; b = xv; break;
    }
    const float m = v - c;
    return Color(r + m, g + m, b + m, alpha);
}

std::string Color::to_hex(bool with_alpha) const {
    auto byte = [](float f) {
        // Emission values above 1 saturate at ff here.
        const float c = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        return static_cast<unsigned>(std::lround(c * 255.0f));
    };
    char buf[16];
    if (with_alpha)
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    else
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(r), byte(g), byte(b));
    return buf;
}

bool Color::is_equal_approx(const Color& o, float eps) const {
    return std::abs(r - o.r) <= eps && std::abs(g - o.g) <= eps && std::abs(b - o.b) <= eps && std::abs(a - o.a) <= eps;
}

}  // namespace velkstra
