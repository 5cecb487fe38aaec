// UTF-8 decoding: code points with the byte offset where each starts. Malformed
// bytes decode as U+FFFD one byte at a time, so damaged text still lays out and never overruns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::utf8 {

struct CodePoint {
    char32_t value;
    std::uint32_t offset;  // byte offset in the text
    std::uint32_t length;  // bytes
};

std::vector<CodePoint> decode(std::string_view text);
std::string encode(char32_t value);
// Number of code points.
std::size_t length(std::string_view text);
// The first `count` code points.
std::string prefix(std::string_view text, std::size_t count);
// True when the text is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool valid(std::string_view text);

}  // namespace velkstra::utf8
