/*
 * Builds pictures as SVG text: a pause screen reference, a sheet of controls, a paddock backdrop,
 * badge cards and 64 x 64 icons. Each picture function opens the svg element, appends shapes to
 * one string and closes the element itself, while the helpers for the race scene, buttons and
 * emblems return bare fragments to be placed inside it. SVG paints in document order, so the order
 * of the appends is the stacking order and moving a line can hide a shape. No state is kept
 * between calls beyond constants, so equal arguments give equal text. Captions and colours are
 * inserted without XML escaping, so they must not contain quotes, ampersands or angle brackets.
 */
#include "art_svg.hpp"

#include <cmath>
#include <cstdio>
#include <map>

namespace velkstra::art {
namespace {

// These strings are built during static initialisation, so the functions here must not be called
// from another source file's static initialiser, where they might still be empty.
const std::string INK = "#202936";
const std::string PAPER = "#F4F0E5";
const std::string ORANGE = "#FF6B35";
// Unlike the colours, which go between quotes as attribute values, TITLE and BODY are complete
// attributes and must be placed directly inside a text tag. They only name the fonts, so the
// renderer has to have them or the text widths change.
const std::string TITLE = "font-family=\"Barlow Condensed, Inter\" font-weight=\"800\"";
const std::string BODY = "font-family=\"Inter\"";

// Rounds to one decimal, which keeps the text short: 629.06 becomes 629.1. The decimal mark
// follows the C locale, and SVG needs a point, so the program must not switch to a numeric locale
// that writes a comma.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// The viewBox repeats the pixel size, so one user unit is one pixel and all coordinates below can
// be read as pixels. The element is left open, and the caller must append the closing tag.
std::string open(int w, int h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">";
}

// A drawn button: a pill with a darker under-edge, a top sheen and a centred caption.
std::string pill(double x, double y, double w, double h, const std::string& fill, const std::string& edge, const std::string& text_colour,
                 const std::string& caption, double font, const std::string& glyph = "") {
    // The corner radius follows the height, so buttons of different heights keep the same look:
    // 101 high gives 22.2.
    const double r = h * 0.22;
    std::string s;
    // The edge is a copy of the body moved down by 6 and painted first, so only its lowest 6 units
    // stay visible. The button therefore takes up h + 6 in height, which callers must allow for.
    s += "<rect x=\"" + num(x) + "\" y=\"" + num(y + 6) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" rx=\"" + num(r) +
         "\" fill=\"" + edge + "\"/>";
    s += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\" rx=\"" + num(r) +
         "\" fill=\"" + fill + "\"/>";
    // The sheen is inset by 6 on both sides, so w must be more than 12 or the rectangle gets no
    // valid width.
    s += "<rect x=\"" + num(x + 6) + "\" y=\"" + num(y + 5) + "\" width=\"" + num(w - 12) + "\" height=\"" + num(h * 0.42) +
         "\" rx=\"" + num(r * 0.8) + "\" fill=\"#ffffff\" opacity=\"0.16\"/>";
    // SVG places text by its baseline, so the baseline is set 0.36 of the font size below the
    // middle to centre capitals by eye. For y 562, h 101 and font 46 that is 562 + 50.5 + 16.56,
    // written as 629.1. The glyph is part of the same text, so it shifts the caption to the right
    // while the pair stays centred.
    s += "<text x=\"" + num(x + w / 2) + "\" y=\"" + num(y + h / 2 + font * 0.36) + "\" " + TITLE + " font-size=\"" + num(font) +
         "\" fill=\"" + text_colour + "\" text-anchor=\"middle\" letter-spacing=\"1.5\">" + glyph + caption + "</text>";
    return s;
}

// A frozen race seen through the pause: dusk sky, hills, the road running to the horizon, the
// trailer's silhouette and light streaks.
std::string race_scene(int w, int h) {
    // The result is a fragment to follow an opened svg element. Its gradient ids (sky, ground,
    // sun) share one namespace with whatever the caller adds, so ids defined later in the same
    // picture must differ.
    std::string s;
    s += "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#1b2a44\"/>"
         "<stop offset=\"0.55\" stop-color=\"#c2674a\"/><stop offset=\"1\" stop-color=\"#f0a35e\"/></linearGradient>"
         "<linearGradient id=\"ground\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#3b3a3f\"/>"
         "<stop offset=\"1\" stop-color=\"#141820\"/></linearGradient>"
         "<radialGradient id=\"sun\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0\" stop-color=\"#fff3c4\"/>"
         "<stop offset=\"1\" stop-color=\"#ffb36b\" stop-opacity=\"0\"/></radialGradient></defs>";
    const double horizon = h * 0.46;
    s += "<rect width=\"" + num(w) + "\" height=\"" + num(horizon) + "\" fill=\"url(#sky)\"/>";
    // The sun's centre is 40 above the horizon with a radius of 160, so its lower part reaches
    // below it. It must come before the hills and the ground, which cover that part.
    s += "<circle cx=\"" + num(w * 0.72) + "\" cy=\"" + num(horizon - 40) + "\" r=\"160\" fill=\"url(#sun)\"/>";
    // T continues the curve with the first control point mirrored, here to 0.64 of the width and
    // 50 below the horizon. The second slope thus dips slightly under the horizon, and the ground
    // painted next hides the dip.
    s += "<path d=\"M0 " + num(horizon) + " Q" + num(w * 0.2) + " " + num(horizon - 90) + " " + num(w * 0.42) + " " + num(horizon - 20) +
         " T" + num(w) + " " + num(horizon - 50) + " V" + num(horizon) + " Z\" fill=\"#4a3547\"/>";
    s += "<rect y=\"" + num(horizon) + "\" width=\"" + num(w) + "\" height=\"" + num(h - horizon) + "\" fill=\"url(#ground)\"/>";
    // The road narrows from 90% of the width at the bottom to 6% at the horizon, symmetric about
    // the middle, which is what lets the lane dashes below be centred on w * 0.5.
    s += "<path d=\"M" + num(w * 0.47) + " " + num(horizon) + " L" + num(w * 0.53) + " " + num(horizon) + " L" + num(w * 0.95) + " " +
         num(h) + " L" + num(w * 0.05) + " " + num(h) + " Z\" fill=\"#2b2f38\"/>";
    // Seven centre dashes are spaced evenly in t, and squaring t packs them together near the
    // horizon for perspective. The first runs from t 0.08 to 0.14, or 0.6% to 2% of the way down
    // the ground; the last runs from 0.92 to 0.98, or 85% to 96%. With more dashes at this spacing
    // t would pass 1 and they would leave the picture.
    for (int i = 0; i < 7; ++i) {
        const double t0 = 0.08 + i * 0.14, t1 = t0 + 0.06;
        auto y = [&](double t) { return horizon + (h - horizon) * t * t; };
        // These are half widths, growing with the same square as the position, from about 3 at the
        // horizon to about 22 at the bottom.
        const double w0 = 3 + 20 * t0 * t0, w1 = 3 + 20 * t1 * t1;
        s += "<path d=\"M" + num(w * 0.5 - w0) + " " + num(y(t0)) + " L" + num(w * 0.5 + w0) + " " + num(y(t0)) + " L" +
             num(w * 0.5 + w1) + " " + num(y(t1)) + " L" + num(w * 0.5 - w1) + " " + num(y(t1)) + " Z\" fill=\"#f4d35e\" opacity=\"0.8\"/>";
    }
    // The truck and its trailer deck ahead, the cars around it.
    s += "<rect x=\"" + num(w * 0.43) + "\" y=\"" + num(horizon + 40) + "\" width=\"" + num(w * 0.14) + "\" height=\"70\" rx=\"8\" fill=\"#151922\"/>";
    s += "<rect x=\"" + num(w * 0.445) + "\" y=\"" + num(horizon + 30) + "\" width=\"" + num(w * 0.11) + "\" height=\"14\" rx=\"4\" fill=\"" + ORANGE + "\"/>";
    // The positions of the cars scale with the picture but their sizes are fixed in pixels, so
    // another picture size changes how large they look against the road.
    s += "<rect x=\"" + num(w * 0.2) + "\" y=\"" + num(h * 0.74) + "\" width=\"180\" height=\"70\" rx=\"18\" fill=\"#2d6cdf\"/>";
    s += "<rect x=\"" + num(w * 0.7) + "\" y=\"" + num(h * 0.7) + "\" width=\"170\" height=\"66\" rx=\"18\" fill=\"#e63946\"/>";
    for (int i = 0; i < 14; ++i) {
        // Multiples of two fixed steps wrapped by fmod scatter the streaks without a random
        // generator, so the picture is the same on each run. At a width of 1664, streak 10 starts
        // at 1730 - 1664 = 66. The vertical range is h - horizon - 20, so h must be large enough
        // to keep that above zero.
        const double x = std::fmod(i * 173.0, w), y = horizon + 20 + std::fmod(i * 97.0, h - horizon - 20);
        s += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 120) + "\" y2=\"" + num(y + 8) +
             "\" stroke=\"#ffffff\" stroke-opacity=\"0.08\" stroke-width=\"3\"/>";
    }
    return s;
}

}  // namespace

// The scene scales with w and h, but the panel and everything on it sit at fixed coordinates. The
// panel ends at x 1132 and y 864, so a smaller picture crops it, and its middle at x 832 is the
// picture's middle only when w is 1664.
std::string pause_reference(int w, int h) {
    std::string s = open(w, h) + race_scene(w, h);
    // The panel, at 532, 50, 600 x 814 of the picture.
    const double px = 532, py = 50, pw = 600, ph = 814;
    // The filter region is extended by 20% on each side, 120 units across the width of 600, so the
    // blur, which fades out at about 48 (three deviations), is not cut off in a straight line.
    s += "<defs><linearGradient id=\"panel\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#fbf8f0\"/>"
         "<stop offset=\"1\" stop-color=\"#ebe5d6\"/></linearGradient>"
         "<filter id=\"shadow\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"140%\"><feGaussianBlur stdDeviation=\"16\"/></filter></defs>";
    s += "<rect x=\"" + num(px) + "\" y=\"" + num(py + 16) + "\" width=\"" + num(pw) + "\" height=\"" + num(ph) +
         "\" rx=\"34\" fill=\"#000\" fill-opacity=\"0.5\" filter=\"url(#shadow)\"/>";
    // A stroke is centred on its outline, so the inset of 3 puts the outer edge of the 6 wide
    // border exactly on the panel bounds. The radius of 31 plus 3 likewise matches the shadow's
    // 34.
    s += "<rect x=\"" + num(px + 3) + "\" y=\"" + num(py + 3) + "\" width=\"" + num(pw - 6) + "\" height=\"" + num(ph - 6) +
         "\" rx=\"31\" fill=\"url(#panel)\" stroke=\"" + ORANGE + "\" stroke-width=\"6\"/>";
    // The pause mark in an orange disc, the title and its line.
    s += "<circle cx=\"" + num(px + pw / 2) + "\" cy=\"" + num(py + 170) + "\" r=\"96\" fill=\"" + ORANGE + "\"/>";
    s += "<circle cx=\"" + num(px + pw / 2) + "\" cy=\"" + num(py + 170) + "\" r=\"80\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.35\" stroke-width=\"4\"/>";
    // The two bars lie 10 to 34 units either side of the disc's centre, and their height from 122
    // to 218 is centred on 170, the disc's own centre. Moving the disc means moving the bars too.
    s += "<rect x=\"" + num(px + pw / 2 - 34) + "\" y=\"" + num(py + 122) + "\" width=\"24\" height=\"96\" rx=\"7\" fill=\"" + PAPER + "\"/>";
    s += "<rect x=\"" + num(px + pw / 2 + 10) + "\" y=\"" + num(py + 122) + "\" width=\"24\" height=\"96\" rx=\"7\" fill=\"" + PAPER + "\"/>";
    s += "<text x=\"" + num(px + pw / 2) + "\" y=\"" + num(py + 360) + "\" " + TITLE + " font-size=\"104\" fill=\"" + INK +
         "\" text-anchor=\"middle\" letter-spacing=\"6\">PAUSE</text>";
    s += "<rect x=\"" + num(px + 200) + "\" y=\"" + num(py + 392) + "\" width=\"200\" height=\"6\" rx=\"3\" fill=\"" + ORANGE + "\"/>";
    s += "<text x=\"" + num(px + pw / 2) + "\" y=\"" + num(py + 450) + "\" " + BODY + " font-size=\"26\" fill=\"#65707C\" text-anchor=\"middle\">La course t’attend, pilote.</text>";
    // The two drawn buttons at their hit areas (54, 512, 492 x 107 and 55, 642, 492 x 103).
    s += pill(px + 54, py + 512, 492, 101, ORANGE, "#c44a1e", PAPER, "REPRENDRE", 46, "▶  ");
    // The heights passed are 6 less than the hit areas, because pill adds its under-edge below:
    // 101 + 6 = 107 and 97 + 6 = 103. The arrows and accented letters in the captions must reach
    // the output as UTF-8, the encoding XML assumes when none is declared.
    s += pill(px + 55, py + 642, 492, 97, "#34404E", "#1c232c", PAPER, "QUITTER LA PARTIE", 42);
    s += "</svg>";
    return s;
}

// All positions here are fixed, and w and h only set the canvas. The content reaches x 1485 (the
// rounded box with its stroke) and y 981 (the button row with its under-edge), so a smaller sheet
// would crop it.
std::string controls_strip(int w, int h) {
    std::string s = open(w, h);
    // With zero fill opacity this rectangle paints nothing, so the sheet stays transparent around
    // the controls.
    s += "<rect width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"#000\" fill-opacity=\"0\"/>";
    // Driving pads and the boost button of the HUD sheet.
    s += "<circle cx=\"220\" cy=\"260\" r=\"170\" fill=\"#1e2a3a\" stroke=\"" + ORANGE + "\" stroke-width=\"12\"/>";
    s += "<text x=\"220\" y=\"290\" " + std::string(TITLE) + " font-size=\"90\" fill=\"" + PAPER + "\" text-anchor=\"middle\">GAZ</text>";
    s += "<circle cx=\"620\" cy=\"260\" r=\"170\" fill=\"#1e2a3a\" stroke=\"#8aa0b8\" stroke-width=\"12\"/>";
    s += "<text x=\"620\" y=\"290\" " + std::string(TITLE) + " font-size=\"84\" fill=\"" + PAPER + "\" text-anchor=\"middle\">FREIN</text>";
    s += "<circle cx=\"1040\" cy=\"260\" r=\"150\" fill=\"" + std::string(ORANGE) + "\"/>";
    // The bolt's points span x 990 to 1090 and y 170 to 350, so it is centred on the disc at 1040,
    // 260.
    s += "<path d=\"M1010 170 L1090 250 L1045 250 L1070 350 L990 265 L1035 265 Z\" fill=\"" + std::string(PAPER) + "\"/>";
    s += "<rect x=\"1260\" y=\"120\" width=\"220\" height=\"280\" rx=\"40\" fill=\"#1e2a3a\" stroke=\"#5dd9ec\" stroke-width=\"10\"/>";
    s += "<circle cx=\"1370\" cy=\"260\" r=\"70\" fill=\"#5dd9ec\" fill-opacity=\"0.8\"/>";
    // The menu controls row at y 892: pause, resume, quit.
    s += pill(62, 892, 308, 83, "#1e2a3a", "#0c121a", PAPER, "PAUSE", 42, "❚❚  ");
    s += pill(424, 892, 319, 83, ORANGE, "#c44a1e", PAPER, "REPRENDRE", 40, "▶  ");
    // The one light button in the row, so its caption takes the ink colour to stay readable.
    s += pill(800, 892, 300, 83, PAPER, "#bdb6a6", INK, "RÉGLAGES", 40);
    s += pill(1162, 892, 314, 83, "#34404E", "#1c232c", PAPER, "QUITTER", 40, "✕  ");
    s += "</svg>";
    return s;
}

// The login screen's paddock: a pit lane under a warm sky, garages with their doors in the
// game's colours, a kerb and the lane's lines; the sky takes the logo, the tarmac the caption.
std::string paddock(int width, int height) {
    // Everything after this is a fraction of the width or height, so the scene fits any size,
    // though it stretches when the proportions change.
    std::string s = open(width, height);
    const double w = width, h = height;
    s += "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#ffd9a8\"/>"
         "<stop offset=\"1\" stop-color=\"#f4f0e5\"/></linearGradient>"
         "<linearGradient id=\"tarmac\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#3a4350\"/>"
         "<stop offset=\"1\" stop-color=\"#202936\"/></linearGradient></defs>";
    s += "<rect width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"url(#sky)\"/>";
    // The grandstand far away, then the garage block.
    const double stand = h * 0.40, block = h * 0.52, lane = h * 0.70;
    // For a height of 1000 the stand rises to y 340 and is filled down to 520. The wall painted
    // next starts at 420, so only the top 80 units of the stand remain visible.
    s += "<path d=\"M0 " + num(stand) + " L" + num(w * 0.25) + " " + num(stand - h * 0.06) + " L" + num(w * 0.75) + " " +
         num(stand - h * 0.06) + " L" + num(w) + " " + num(stand) + " V" + num(block) + " H0 Z\" fill=\"#c9c2b2\"/>";
    // The height is worked out so that the wall ends exactly at the lane: for 1000 it runs from
    // 420 to 700, leaving no strip of sky above the tarmac.
    s += "<rect y=\"" + num(stand + h * 0.02) + "\" width=\"" + num(w) + "\" height=\"" + num(lane - stand - h * 0.02) +
         "\" fill=\"#e6dfd0\"/>";
    s += "<rect y=\"" + num(stand + h * 0.02) + "\" width=\"" + num(w) + "\" height=\"" + num(h * 0.025) + "\" fill=\"" +
         std::string(ORANGE) + "\"/>";
    const char* doors[] = {"#ff6b35", "#2e86de", "#f5c542", "#27ae60", "#8e44ad", "#d64541"};
    // Must not exceed the number of colours in the list above, since the loop uses it to index
    // them.
    const int count = 6;
    // Six doors and seven gaps fill the width exactly. For a width of 1000 the gap is 20 and a
    // door is (1000 - 140) / 6 = 143.3, so the last door ends at 980 with one gap left.
    // Vertically, a height of 1000 puts the doors from 490 to 680, just above the lane at 700.
    const double gap = w * 0.02, door_w = (w - gap * (count + 1)) / count, top = block - h * 0.03, door_h = lane - top - h * 0.02;
    for (int i = 0; i < count; ++i) {
        const double x = gap + i * (door_w + gap);
        s += "<rect x=\"" + num(x) + "\" y=\"" + num(top) + "\" width=\"" + num(door_w) + "\" height=\"" + num(door_h) +
             "\" rx=\"" + num(w * 0.006) + "\" fill=\"" + doors[i] + "\"/>";
        for (int slat = 1; slat < 6; ++slat)
            s += "<rect x=\"" + num(x) + "\" y=\"" + num(top + door_h * slat / 6.0) + "\" width=\"" + num(door_w) +
                 "\" height=\"" + num(h * 0.004) + "\" fill=\"#000000\" opacity=\"0.18\"/>";
    }
    // The pit lane, its dashed line and the kerb of the track beyond.
    s += "<rect y=\"" + num(lane) + "\" width=\"" + num(w) + "\" height=\"" + num(h - lane) + "\" fill=\"url(#tarmac)\"/>";
    // Each dash covers 0.07 of the width in a step of 0.12. The ninth starts at 0.98 and is
    // cropped by the edge of the picture, so the line seems to run on.
    for (double x = w * 0.02; x < w; x += w * 0.12)
        s += "<rect x=\"" + num(x) + "\" y=\"" + num(lane + (h - lane) * 0.42) + "\" width=\"" + num(w * 0.07) + "\" height=\"" +
             num(h * 0.012) + "\" fill=\"#f4f0e5\" opacity=\"0.85\"/>";
    // The kerb along the garages; the bottom stays dark for the caption.
    const double kerb = lane, tile = w / 16.0;
    // The kerb lies over the top of the tarmac, so it must be painted after it. Sixteen tiles of w
    // / 16 span the width, even ones red and odd ones cream.
    for (int i = 0; i < 16; ++i)
        s += "<rect x=\"" + num(i * tile) + "\" y=\"" + num(kerb) + "\" width=\"" + num(tile) + "\" height=\"" + num(h * 0.03) +
             "\" fill=\"" + (i % 2 ? std::string("#f4f0e5") : std::string("#d64541")) + "\"/>";
    s += "</svg>";
    return s;
}

namespace {

// Emblems drawn in a 200 x 200 box centred on the origin, in the light colour with an ink edge.
std::string emblem(const std::string& kind, const std::string& light) {
    // Shared attribute sets: f for filled shapes with an ink outline, line for open strokes in ink
    // alone. Stroke widths are in the units of the 200 box, so they grow and shrink with the scale
    // the caller applies.
    const std::string f = "fill=\"" + light + "\" stroke=\"#0b1626\" stroke-width=\"6\" stroke-linejoin=\"round\"";
    const std::string line = "fill=\"none\" stroke=\"#0b1626\" stroke-width=\"8\" stroke-linecap=\"round\"";
    if (kind == "helmet")
        return "<path d=\"M-80 30 C-80 -50 -30 -80 20 -80 C70 -80 90 -40 90 0 L90 40 L10 40 L-10 60 L-80 60 Z\" " + f +
               "/><path d=\"M10 -20 H90 V20 H10 Z\" fill=\"#0b1626\" opacity=\"0.8\"/><path d=\"M-60 -10 C-40 -50 0 -60 30 -60\" " + line + "/>";
    if (kind == "trophy")
        return "<path d=\"M-55 -80 H55 V-30 C55 15 30 35 0 38 C-30 35 -55 15 -55 -30 Z\" " + f +
               "/><path d=\"M-55 -60 H-85 C-85 -20 -70 -5 -50 0 M55 -60 H85 C85 -20 70 -5 50 0\" " + line +
               "/><rect x=\"-15\" y=\"38\" width=\"30\" height=\"28\" " + f + "/><rect x=\"-50\" y=\"64\" width=\"100\" height=\"24\" rx=\"6\" " + f + "/>";
    if (kind == "wrench")
        return "<path d=\"M-70 60 L20 -30 C10 -60 30 -90 60 -85 L40 -62 L52 -40 L76 -48 C82 -20 60 2 30 -8 L-60 82 Z\" " + f + "/>";
    // Circles given without a centre default to 0, 0, which is the middle of the box.
    if (kind == "globe")
        return "<circle r=\"80\" " + f + "/><path d=\"M-80 0 H80 M0 -80 C-40 -40 -40 40 0 80 C40 40 40 -40 0 -80 M-68 -40 H68 M-68 40 H68\" " + line + "/>";
    // The slope goes from -90, 60 to 60, -40, which passes through the origin at about 34 degrees.
    // Rotating the car by -33 about the origin therefore lays it along the slope, its underside 6
    // units above it. Changing the ramp's points means changing the angle too.
    if (kind == "ramp")
        return "<path d=\"M-90 60 L60 -40 L90 -40 L90 60 Z\" " + f +
               "/><rect x=\"-40\" y=\"-40\" width=\"70\" height=\"34\" rx=\"10\" transform=\"rotate(-33)\" fill=\"#0b1626\"/><circle cx=\"-70\" cy=\"75\" r=\"14\" " + f + "/><circle cx=\"70\" cy=\"75\" r=\"14\" " + f + "/>";
    if (kind == "shield")
        return "<path d=\"M0 -90 L75 -60 C75 20 45 65 0 90 C-45 65 -75 20 -75 -60 Z\" " + f + "/><path d=\"M-35 0 L-8 28 L40 -28\" " + line + "/>";
    if (kind == "stopwatch")
        return "<circle cy=\"12\" r=\"76\" " + f + "/><rect x=\"-16\" y=\"-92\" width=\"32\" height=\"22\" rx=\"5\" " + f +
               "/><path d=\"M0 12 L0 -36 M0 12 L32 30\" " + line + "/>";
    // The arc's ends are 170 apart, twice the radius of 85, so it is exactly a half circle, and
    // the sweep flag takes it over the top.
    if (kind == "gauge")
        return "<path d=\"M-85 40 A85 85 0 1 1 85 40 Z\" " + f + "/><path d=\"M0 30 L55 -40\" " + line +
               "/><path d=\"M-60 -10 L-45 -6 M-30 -55 L-22 -42 M30 -55 L22 -42 M60 -10 L45 -6\" " + line + "/><circle cy=\"30\" r=\"12\" fill=\"#0b1626\"/>";
    if (kind == "road")
        return "<path d=\"M-30 -90 L30 -90 L85 90 L-85 90 Z\" " + f + "/><path d=\"M0 -70 V-40 M0 -10 V20 M0 50 V80\" " + line + "/>";
    // The large arc is drawn against the clock and leaves its opening on the right, where the
    // arrowhead goes. Here the stroke itself is the shape, so it takes the light colour instead of
    // the ink of the shared set.
    if (kind == "comeback")
        return "<path d=\"M60 -30 A70 70 0 1 0 70 30\" fill=\"none\" stroke=\"" + light + "\" stroke-width=\"34\" stroke-linecap=\"round\"/>"
               "<path d=\"M40 -70 L95 -40 L45 0 Z\" " + f + "/>";
    if (kind == "flame")
        return "<path d=\"M0 -90 C40 -40 70 -10 60 35 C52 75 20 90 0 90 C-20 90 -60 75 -62 30 C-64 -10 -30 -20 -20 -60 C-5 -30 5 -30 0 -90 Z\" " + f + "/>";
    if (kind == "crosshair")
        return "<circle r=\"70\" fill=\"none\" stroke=\"" + light + "\" stroke-width=\"18\"/><circle r=\"22\" " + f +
               "/><path d=\"M0 -95 V-50 M0 50 V95 M-95 0 H-50 M50 0 H95\" stroke=\"" + light + "\" stroke-width=\"16\" stroke-linecap=\"round\"/>";
    if (kind == "hands")
        return "<path d=\"M-90 10 L-40 -30 L0 -10 L40 -30 L90 10 L40 50 L0 30 L-40 50 Z\" " + f + "/><circle cx=\"0\" cy=\"-50\" r=\"18\" " + f + "/>";
    if (kind == "siren")
        return "<path d=\"M-50 40 V-20 C-50 -60 50 -60 50 -20 V40 Z\" " + f + "/><rect x=\"-75\" y=\"40\" width=\"150\" height=\"28\" rx=\"8\" " + f +
               "/><path d=\"M-90 -60 L-70 -45 M90 -60 L70 -45 M0 -95 V-75\" " + line + "/>";
    if (kind == "boarding")
        return "<rect x=\"-90\" y=\"10\" width=\"180\" height=\"40\" rx=\"8\" " + f + "/><path d=\"M-50 -20 C-30 -80 30 -80 50 -20\" " + line +
               "/><path d=\"M40 -40 L55 -15 L28 -12 Z\" fill=\"#0b1626\"/>";
    // An unknown kind gives a plain disc rather than an error, so a misspelt name shows up only in
    // the picture.
    return "<circle r=\"70\" " + f + "/>";
}

}  // namespace

// Layers from back to front: gradient, streaks, hexagons, glow, disc, emblem. The disc is sized by
// the width but placed at 30% of the height, so the layout suits upright cards; on a card wider
// than it is high the disc would run over the top.
std::string badge_art(const BadgeArt& a, int w, int h) {
    std::string s = open(w, h);
    s += "<defs><radialGradient id=\"bg\" cx=\"0.5\" cy=\"0.32\" r=\"0.8\"><stop offset=\"0\" stop-color=\"" + a.light +
         "\" stop-opacity=\"0.85\"/><stop offset=\"0.45\" stop-color=\"" + a.dark + "\"/><stop offset=\"1\" stop-color=\"#08111d\"/></radialGradient>"
         "<radialGradient id=\"glow\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.55\"/>"
         "<stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/></radialGradient></defs>";
    s += "<rect width=\"" + num(w) + "\" height=\"" + num(h) + "\" fill=\"url(#bg)\"/>";
    // Speed lines and a hexagon texture give the card depth behind the emblem.
    for (int i = 0; i < 12; ++i) {
        // The streaks begin at staggered x positions (-40, 20, 80) and climb to the right by 0.35
        // of the width. Their ends lie 40 past the right edge, so the cut ends are not seen.
        const double y = 30 + i * (h * 0.055);
        s += "<line x1=\"" + num(-40 + (i % 3) * 60) + "\" y1=\"" + num(y) + "\" x2=\"" + num(w + 40) + "\" y2=\"" + num(y - w * 0.35) +
             "\" stroke=\"#ffffff\" stroke-opacity=\"" + num(0.03 + (i % 4) * 0.015) + "\" stroke-width=\"" + num(6 + (i % 3) * 5) + "\"/>";
    }
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 7; ++col) {
            // Odd rows shift by 43, half the column pitch of 86, to give the staggered pattern.
            // The grid is in fixed units and does not follow the card: the last hexagon reaches x
            // 585 and y 622.
            const double cx = col * 86 + (row % 2) * 43, cy = row * 74;
            s += "<path d=\"M" + num(cx) + " " + num(cy - 30) + " l26 15 v30 l-26 15 l-26 -15 v-30 Z\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.05\" stroke-width=\"2\"/>";
        }
    const double cx = w * 0.5, cy = h * 0.3;
    s += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(w * 0.42) + "\" fill=\"url(#glow)\"/>";
    s += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(w * 0.3) + "\" fill=\"" + a.dark +
         "\" stroke=\"" + a.light + "\" stroke-width=\"8\" stroke-opacity=\"0.9\"/>";
    // The translation puts the emblem's origin on the disc's centre, and the scale ties its 200
    // box to the card width. At a width of 630 the scale is 1.5, so the box is 300 across inside a
    // disc of radius 189.
    s += "<g transform=\"translate(" + num(cx) + " " + num(cy) + ") scale(" + num(w / 420.0) + ")\">" + emblem(a.emblem, a.light) + "</g>";
    s += "</svg>";
    return s;
}

// Each row holds a key, the emblem kind, the dark colour and the light colour. Several badges
// reuse one emblem and differ by colour, as the trophies do. The kind has to match a name tested
// in emblem exactly; all those listed do, so none falls back to the plain disc.
std::vector<BadgeArt> badge_arts() {
    return {
        {"helmet_career", "helmet", "#1d3557", "#8ecae6"},     {"racing_victory", "trophy", "#5a3a07", "#ffc53d"},
        {"garage_mastery", "wrench", "#2b3a4a", "#a8dadc"},    {"world_tracks", "globe", "#1b4332", "#74c69d"},
        {"ramp_king", "ramp", "#5c2a12", "#ff8c5a"},           {"shield_defense", "shield", "#16324f", "#5dd9ec"},
        {"stopwatch_survival", "stopwatch", "#3c1642", "#e0aaff"}, {"speed_limit", "gauge", "#3a0f14", "#ff6b6b"},
        {"road_distance", "road", "#283618", "#dda15e"},       {"comeback", "comeback", "#432818", "#ffb703"},
        {"ramp_rounds", "ramp", "#5c2a12", "#ff9f68"},         {"ramp_successes", "trophy", "#5a3a07", "#ffd166"},
        {"ramp_streak_best", "flame", "#5a1a0a", "#ff7b39"},   {"ramp_useful_boardings", "boarding", "#1f3b4d", "#7fd1e8"},
        {"ramp_occupied", "stopwatch", "#2f2a57", "#b8b5ff"},  {"ramp_defenses", "shield", "#16324f", "#5dd9ec"},
        {"ramp_distance", "road", "#283618", "#e9c46a"},       {"coliseum_rounds", "crosshair", "#3d0c11", "#ff8fa3"},
        {"coliseum_successes", "trophy", "#4a1d08", "#ffb347"}, {"coliseum_streak_best", "flame", "#4a0d24", "#ff5d8f"},
        {"coliseum_damage", "flame", "#4a1408", "#ff6b35"},    {"coliseum_eliminations", "crosshair", "#2a0a12", "#ff4d6d"},
        {"coliseum_assists", "hands", "#123c3a", "#64dfdf"},   {"coliseum_survival", "shield", "#22223b", "#c9ada7"},
        {"fugitive_rounds", "siren", "#0b2545", "#8da9c4"},    {"fugitive_successes", "trophy", "#13315c", "#ffd166"},
        {"fugitive_distance", "road", "#1b3a4b", "#90e0ef"},   {"fugitive_defenses", "shield", "#0b2545", "#4cc9f0"},
        {"fugitive_survival", "stopwatch", "#1a1a40", "#7aa5ff"},
    };
}

// Must be kept in step with the branches of icon. Every key here has its own branch except "all",
// which relies on the final fallback, so a key added only here would silently get the same four
// dots.
std::vector<std::string> icon_keys() {
    return {"all",         "locked",     "in_progress", "obtained",      "equipped",         "new",
            "grade_bronze", "grade_silver", "grade_gold", "rounds",       "successes",        "streak_best",
            "useful_boardings", "occupied", "defenses",  "distance",      "damage",           "eliminations",
            "assists",     "survival"};
}

std::string icon(const std::string& key) {
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">";
    const std::string stroke = "fill=\"none\" stroke=\"#edf3fa\" stroke-width=\"5\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    // Radius 29 plus half of the 3 wide stroke reaches 30.5, which leaves a margin of 1.5 inside
    // the 64 box.
    auto disc = [&](const char* fill) {
        return "<circle cx=\"32\" cy=\"32\" r=\"29\" fill=\"" + std::string(fill) + "\" stroke=\"#0b1626\" stroke-width=\"3\"/>";
    };
    std::string body;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (key.rfind("grade_", 0) == 0) {
        static const std::map<std::string, std::pair<const char*, const char*>> GRADES = {
            {"grade_bronze", {"#cd7f32", "#f0b27a"}}, {"grade_silver", {"#9aa5b1", "#eef2f6"}}, {"grade_gold", {"#d4a017", "#fff1a8"}}};
        // The lookup throws std::out_of_range for a grade that is not in the map, unlike other
        // unknown keys, which get the fallback. A new grade needs its entry in the map first.
        const auto& [dark, light] = GRADES.at(key);
        // The ribbon is painted first so that the medal, whose top is at y 16, overlaps its tip at
        // y 18. All three grades use the gradient id m, which is fine in separate documents but
        // would clash if several were inlined into one page.
        body = "<defs><linearGradient id=\"m\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + std::string(light) +
               "\"/><stop offset=\"1\" stop-color=\"" + dark + "\"/></linearGradient></defs>"
               "<path d=\"M20 2 L32 18 L44 2 Z\" fill=\"#e63946\"/><circle cx=\"32\" cy=\"38\" r=\"22\" fill=\"url(#m)\" stroke=\"#0b1626\" stroke-width=\"3\"/>"
               "<path d=\"M32 25 L36 34 L46 35 L38 41 L41 51 L32 45 L23 51 L26 41 L18 35 L28 34 Z\" fill=\"#ffffff\" fill-opacity=\"0.75\"/>";
    } else if (key == "locked") {
        // The shackle's arc joins x 25 and 39 with radius 7, a half circle, and its legs end at y
        // 29 on the top edge of the lock's body.
        body = disc("#304964") + "<rect x=\"20\" y=\"29\" width=\"24\" height=\"19\" rx=\"4\" fill=\"#edf3fa\"/><path d=\"M25 29 V23 A7 7 0 0 1 39 23 V29\" " + stroke + "/>";
    } else if (key == "in_progress") {
        // The arc runs clockwise from the top to about 248 degrees, a little over two thirds of
        // the ring. It is a fixed drawing and shows no real progress value.
        body = disc("#16263d") + "<path d=\"M32 10 A22 22 0 1 1 12 40\" fill=\"none\" stroke=\"#5dd9ec\" stroke-width=\"6\" stroke-linecap=\"round\"/><path d=\"M32 20 V32 L40 38\" " + stroke + "/>";
    } else if (key == "obtained" || key == "new") {
        // Both keys share the tick on orange; "new" adds a dot, painted last because it straddles
        // the rim of the disc.
        body = disc("#FF6B35") + "<path d=\"M19 33 L28 42 L46 22\" " + stroke + "/>" +
               (key == "new" ? "<circle cx=\"52\" cy=\"12\" r=\"8\" fill=\"#5dd9ec\" stroke=\"#0b1626\" stroke-width=\"2\"/>" : "");
    } else if (key == "equipped") {
        body = disc("#5dd9ec") + "<path d=\"M32 14 L37 26 L50 27 L40 35 L43 48 L32 41 L21 48 L24 35 L14 27 L27 26 Z\" fill=\"#101c2d\"/>";
    } else if (key == "rounds") {
        body = disc("#16263d") + "<path d=\"M46 24 A16 16 0 1 0 48 36\" " + stroke + "/><path d=\"M40 18 L48 24 L40 29\" " + stroke + "/>";
    } else if (key == "successes") {
        body = disc("#16263d") + "<path d=\"M22 16 H42 V26 C42 34 37 38 32 38 C27 38 22 34 22 26 Z\" fill=\"#ffc53d\"/><path d=\"M32 38 V46 M24 48 H40\" " + stroke + "/>";
    } else if (key == "streak_best") {
        body = disc("#16263d") + "<path d=\"M32 12 C40 22 46 28 44 38 C42 46 36 50 32 50 C26 50 20 46 20 38 C20 30 28 28 28 20 C32 26 34 24 32 12 Z\" fill=\"#FF6B35\"/>";
    } else if (key == "useful_boardings") {
        body = disc("#16263d") + "<rect x=\"14\" y=\"36\" width=\"36\" height=\"8\" rx=\"2\" fill=\"#edf3fa\"/><path d=\"M20 30 C24 16 40 16 44 30\" " + stroke + "/>";
    } else if (key == "occupied") {
        body = disc("#16263d") + "<circle cx=\"32\" cy=\"34\" r=\"14\" " + stroke + "/><path d=\"M32 34 V26 M28 14 H36\" " + stroke + "/>";
    } else if (key == "defenses") {
        body = disc("#16263d") + "<path d=\"M32 12 L46 18 C46 34 40 44 32 50 C24 44 18 34 18 18 Z\" fill=\"#5dd9ec\"/>";
    } else if (key == "distance") {
        // The road is filled at a quarter opacity so that the centre dashes, in the same pale
        // colour, stand out against it.
        body = disc("#16263d") + "<path d=\"M26 14 L38 14 L48 50 L16 50 Z\" fill=\"#edf3fa\" fill-opacity=\"0.25\"/><path d=\"M32 18 V24 M32 30 V36 M32 42 V48\" " + stroke + "/>";
    } else if (key == "damage") {
        body = disc("#16263d") + "<path d=\"M32 10 L38 26 L54 26 L41 36 L46 52 L32 42 L18 52 L23 36 L10 26 L26 26 Z\" fill=\"#FF6B35\"/>";
    } else if (key == "eliminations") {
        body = disc("#16263d") + "<circle cx=\"32\" cy=\"32\" r=\"13\" " + stroke + "/><path d=\"M32 10 V20 M32 44 V54 M10 32 H20 M44 32 H54\" " + stroke + "/>";
    } else if (key == "assists") {
        body = disc("#16263d") + "<circle cx=\"24\" cy=\"26\" r=\"6\" fill=\"#edf3fa\"/><circle cx=\"40\" cy=\"26\" r=\"6\" fill=\"#edf3fa\"/><path d=\"M14 46 C16 36 32 36 32 46 C32 36 48 36 50 46\" " + stroke + "/>";
    } else if (key == "survival") {
        body = disc("#16263d") + "<path d=\"M32 48 C20 40 14 32 14 24 C14 18 19 14 24 14 C28 14 31 17 32 20 C33 17 36 14 40 14 C45 14 50 18 50 24 C50 32 44 40 32 48 Z\" fill=\"#ff5d8f\"/>";
    } else {
        // Reached by "all" and by any key not handled above, so an unknown key yields a valid
        // icon.
        body = disc("#16263d") + "<circle cx=\"22\" cy=\"22\" r=\"5\" fill=\"#edf3fa\"/><circle cx=\"42\" cy=\"22\" r=\"5\" fill=\"#edf3fa\"/><circle cx=\"22\" cy=\"42\" r=\"5\" fill=\"#edf3fa\"/><circle cx=\"42\" cy=\"42\" r=\"5\" fill=\"#edf3fa\"/>";
    }
    return head + body + "</svg>";
}

}  // namespace velkstra::art
