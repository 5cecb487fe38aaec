// The number atlas: the picture assets/progression/markings/numbers.png holds the race numbers
// 1 to 99 in a 10 × 10 grid of cells (0.1 × 0.1 in texture coordinates each); number n sits in
// column n mod 10, row n div 10, written as two digits ("07"), cell 0 left empty. `box(n)` is the
// tight box of those digits (left, top, width, height), centred in the cell. The art generator
// draws each digit to fill its share of that box exactly, so the table below describes the
// picture: digit widths add up with one gap between the two digits, and the round digits
// (0 2 3 5 6 8 9) stand a little taller than the flat ones (1 4 7), as lettering does.
#pragma once

#include <array>
#include <string_view>

#include "engine/math/rect2.hpp"

namespace velkstra::game::number_atlas {

inline constexpr std::string_view PATH = "assets/progression/markings/numbers.png";
inline constexpr int GRID = 10;
inline constexpr double CELL = 0.1;
inline constexpr double GAP = 0.00390625;
inline constexpr double FLAT_HEIGHT = 0.05859375;
inline constexpr double ROUND_HEIGHT = 0.06015625;
// Width of each digit 0-9 in texture units.
extern const std::array<double, 10> DIGIT_WIDTHS;

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
};
// The box of number n (1-99); any other n gives the box of 1.
Box box(int n);
// The box of the `which`-th digit (0 tens, 1 units) of number n inside box(n), for the generator.
Box digit_box(int n, int which);

}  // namespace velkstra::game::number_atlas
