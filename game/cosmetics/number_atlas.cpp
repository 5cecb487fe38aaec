/*
 * Computes texture boxes for two-digit numbers by laying digit widths around a cell's centre, with
 * digit_box splitting the box that box returns.
 */
#include "game/cosmetics/number_atlas.hpp"

namespace velkstra::game::number_atlas {

const std::array<double, 10> DIGIT_WIDTHS = {0.035546875, 0.022265625, 0.0359375, 0.03515625, 0.039453125,
                                             0.03515625,  0.0359375,   0.033203125, 0.036328125, 0.034375};

namespace {
bool round_digit(int d) { return d != 1 && d != 4 && d != 7; }
int valid(int n) { return n >= 1 && n <= 99 ? n : 1; }
}  // namespace

Box box(int n) {
    n = valid(n);
    const int tens = n / 10, units = n % 10;
    const double w = DIGIT_WIDTHS[static_cast<std::size_t>(tens)] + GAP + DIGIT_WIDTHS[static_cast<std::size_t>(units)];
    const double h = round_digit(tens) || round_digit(units) ? ROUND_HEIGHT : FLAT_HEIGHT;
    // For 7 the digits are 0 and 7, so the centre is (0.75, 0.05) and the width is 0.035546875 +
    // 0.00390625 + 0.033203125 = 0.07265625.
    const double cx = CELL * (units + 0.5), cy = CELL * (tens + 0.5);
    return {cx - w / 2, cy - h / 2, w, h};
}

Box digit_box(int n, int which) {
    n = valid(n);
    const Box all = box(n);
    const int tens = n / 10, units = n % 10;
    const int d = which == 0 ? tens : units;
    const double h = round_digit(d) ? ROUND_HEIGHT : FLAT_HEIGHT;
    const double left = which == 0 ? all.left : all.left + DIGIT_WIDTHS[static_cast<std::size_t>(tens)] + GAP;
    // A flat digit beside a round one is centred vertically: the 7 of 07 starts (0.06015625 -
    // 0.05859375) / 2 = 0.00078125 below the top of the 0.
    return {left, all.top + (all.height - h) / 2, DIGIT_WIDTHS[static_cast<std::size_t>(d)], h};
}

}  // namespace velkstra::game::number_atlas
