// Small helpers of the King results screen: the score text of its identity line and details, and
// the immediate clearing of a rebuilt block.
#pragma once

#include <string>

#include "engine/core/node.hpp"

namespace velkstra::game::result_parts {
// Score text: a value nearly equal to its nearest whole number is that number; otherwise two
// decimals, one trailing zero dropped, and a decimal comma. Non-finite values read as 0.
std::string points(double value);
// Removes and frees every child at once (not at the end of the frame), so a rebuilt block never
// shows its old rows beside the new ones.
void clear(Node& node);
}  // namespace velkstra::game::result_parts
