// Text helpers for names and ids: lengths and cuts count Unicode code points, never bytes, so a
// name cut to 18 characters never ends in half a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::game::text {

// Decodes UTF-8; invalid or truncated sequences become U+FFFD each.
std::vector<char32_t> decode(std::string_view utf8);
std::string encode(const std::vector<char32_t>& code_points);
std::size_t length(std::string_view utf8);
// The first `count` code points.
std::string left(std::string_view utf8, std::size_t count);
// Drops every code point of value 32 or below at both ends.
std::string trim_control(std::string_view utf8);
// Lower case for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic (the scripts names use here).
char32_t to_lower(char32_t c);
std::string to_lower(std::string_view utf8);
bool is_lower_hex(std::string_view s, std::size_t size);

}  // namespace velkstra::game::text
