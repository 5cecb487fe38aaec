// Linear RGBA colour of floats in [0, 1] (values above 1 are allowed for emission).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkstra {

// Plain value type whose arithmetic never clamps, so intermediate results may leave [0, 1]; to_hex
// is where channels are limited to a byte.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // "#RRGGBB", "#RRGGBBAA", "RRGGBB", "RRGGBBAA", "#RGB": nullopt for anything else.
    static std::optional<Color> parse_hex(std::string_view text);
    // Like parse_hex, falling back to `fallback` on a malformed text.
    static Color hex(std::string_view text, Color fallback = Color(1, 0, 1));
    static constexpr Color from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static Color from_hsv(float h, float s, float v, float a = 1.0f);

    std::string to_hex(bool with_alpha = false) const;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha along with the colour: halving an opaque colour leaves a = 0.5. Use with_alpha
    // afterwards to keep a chosen opacity.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Exact float comparison; computed colours usually need is_equal_approx.
    constexpr bool operator==(const Color&) const = default;
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    // t is not clamped, so values outside 0..1 extrapolate past either end.
    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    // The white target carries this colour's own alpha, so opacity stays as it was; darkened does
    // the same with black.
    Color lightened(float amount) const { return lerp(Color(1, 1, 1, a), amount); }
    Color darkened(float amount) const { return lerp(Color(0, 0, 0, a), amount); }
    // The weights sum to 1, so white gives 1 up to rounding and greys give their own level.
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
    bool is_equal_approx(const Color& o, float eps = 1e-4f) const;
};

}  // namespace velkstra
