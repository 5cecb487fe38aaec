// Texts of the results pieces: the two-language pick (English when the locale begins with "en",
// else French; these texts are never passed through the translation catalogue again) and the
// figures of results and HUD lists: "—" for a missing value, a decimal comma in French and a point
// in English, whole numbers rounded half away from zero.
//
// Names and texts that come from other phones are only ever concatenated, never used as a
// format: a name holding "%s" shows as "%s".
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::result_text {

bool english();
std::string txt(std::string_view fr, std::string_view en);
// `value` with `decimals` (0 or 1) and `suffix`; "—" when it is not a finite number.
std::string figure(const Record& value, int decimals = 0, std::string_view suffix = "");
std::string figure(double value, int decimals = 0, std::string_view suffix = "");
// `pattern` with each "%d" replaced, in order, by the next whole number.
std::string with_numbers(std::string_view pattern, std::initializer_list<long long> values);

}  // namespace velkstra::game::result_text
