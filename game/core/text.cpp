/*
 * Most helpers here decode UTF-8 into code points, count or change that list, and encode it again
 * where text is returned. Malformed bytes therefore come back as U+FFFD even where the text was
 * otherwise left alone. is_lower_hex is the exception and works on raw bytes.
 */
#include "game/core/text.hpp"

#include "engine/core/utf8.hpp"

namespace velkstra::game::text {

std::vector<char32_t> decode(std::string_view s) {
    const auto points = utf8::decode(s);
    std::vector<char32_t> out;
    out.reserve(points.size());
    for (const auto& point : points) out.push_back(point.value);
    return out;
}

std::string encode(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) out += utf8::encode(c);
    return out;
}

std::size_t length(std::string_view s) { return decode(s).size(); }

std::string left(std::string_view s, std::size_t count) {
    auto cps = decode(s);
    // Without this test, resize would pad a shorter name with zero code points.
    if (cps.size() > count) cps.resize(count);
    return encode(cps);
}

std::string trim_control(std::string_view s) {
    auto cps = decode(s);
    std::size_t a = 0;
    // b is one past the last kept code point; if everything is trimmed, a reaches b and the result
    // is empty.
    std::size_t b = cps.size();
    while (a < b && cps[a] <= 32) ++a;
    while (b > a && cps[b - 1] <= 32) --b;
    return encode(std::vector<char32_t>(cps.begin() + static_cast<std::ptrdiff_t>(a),
                                        cps.begin() + static_cast<std::ptrdiff_t>(b)));
}

char32_t to_lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign and has no lower case; É (0xC9) becomes é (0xE9).
    if (c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
    if (c >= 0x100 && c <= 0x137) return (c % 2 == 0) ? c + 1 : c;
    // Parity flips here because 0x138 is a small letter without a capital: from 0x139 the capitals
    // are odd.
    if (c >= 0x139 && c <= 0x148) return (c % 2 == 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return (c % 2 == 0) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c % 2 == 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::string to_lower(std::string_view s) {
    auto cps = decode(s);
    for (auto& c : cps) c = to_lower(c);
    return encode(cps);
}

// size counts bytes; an empty string with size 0 passes.
bool is_lower_hex(std::string_view s, std::size_t size) {
    if (s.size() != size) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace velkstra::game::text
