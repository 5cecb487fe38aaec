/*
 * Turns UTF-8 bytes into code points and back. decode() does the one scan over the bytes, and
 * counting, cutting and validating build on its list, so they agree on where a character starts
 * and on what is malformed. Each code point's offset plus its length is the next one's offset, so
 * the list covers the input without gaps.
 */
#include "engine/core/utf8.hpp"

namespace velkstra::utf8 {

std::vector<CodePoint> decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::uint32_t len = 1;
        char32_t cp = 0xFFFD;
        if (b0 < 0x80) {
            cp = b0;
        } else {
            std::uint32_t need = 0;
            char32_t v = 0, min = 0;
            // The lead byte tells how many continuation bytes follow, and min is the smallest
            // value that needs that many. C0 80 gives v = 0, below 0x80, and is refused as
            // overlong.
            if ((b0 & 0xE0) == 0xC0) { need = 1; v = b0 & 0x1F; min = 0x80; }
            else if ((b0 & 0xF0) == 0xE0) { need = 2; v = b0 & 0x0F; min = 0x800; }
            else if ((b0 & 0xF8) == 0xF0) { need = 3; v = b0 & 0x07; min = 0x10000; }
            bool ok = need > 0;
            for (std::uint32_t k = 1; ok && k <= need; ++k) {
                if (i + k >= s.size()) { ok = false; break; }
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80) ok = false;
                else v = (v << 6) | (b & 0x3F);
            }
            if (ok && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                len = need + 1;
            }
        }
        // After a malformed sequence len is still 1, so the scan resumes at the very next byte: E2
        // 82 41 gives two U+FFFD and then "A".
        out.push_back({cp, static_cast<std::uint32_t>(i), len});
        i += len;
    }
    return out;
}

std::string encode(char32_t c) {
    std::string o;
    if (c < 0x80) {
        o += static_cast<char>(c);
    } else if (c < 0x800) {
        o += static_cast<char>(0xC0 | (c >> 6));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o += static_cast<char>(0xE0 | (c >> 12));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (c >> 18));
        o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

std::size_t length(std::string_view text) { return decode(text).size(); }

std::string prefix(std::string_view text, std::size_t count) {
    const auto cps = decode(text);
    if (count >= cps.size()) return std::string(text);
    // The offset of the first code point left out is the byte length of the part kept.
    return std::string(text.substr(0, cps[count].offset));
}

bool valid(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return true;
    for (const CodePoint& cp : decode(text)) {
        // decode() marks a malformed byte as a one-byte U+FFFD; a real U+FFFD takes three bytes.
        if (cp.value == 0xFFFD && cp.length == 1) return false;
    }
    return true;
}

}  // namespace velkstra::utf8
