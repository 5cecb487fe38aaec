// Filling a translated template: each "%d" takes the next whole number, "%s" the next text and
// "%%" is a percent sign. Numbers and texts go in after translation, so the catalogue holds
// the template once and a text from a file or a player is never read as a format.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velkstra::game::page_text {

std::string ints(std::string_view pattern, std::initializer_list<long long> values);
std::string texts(std::string_view pattern, std::initializer_list<std::string_view> values);
// The template translated to the display language, then filled with `values`.
std::string tr_ints(std::string_view french, std::initializer_list<long long> values);

}  // namespace velkstra::game::page_text
