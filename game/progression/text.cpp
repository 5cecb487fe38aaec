/*
 * Turns UTF-8 bytes into code points and back, so that counting, cutting, trimming and
 * lower-casing work on characters instead of bytes. The string helpers pass their input through
 * `decode`, and those that return text rebuild it with `encode`, so broken bytes come back as
 * U+FFFD instead of making a call fail. `is_lower_hex` alone looks at the raw bytes.
 */
#include "game/progression/text.hpp"

namespace velkstra::text {

// A bad byte costs one U+FFFD and one step forward, so a cut-off E2 82 gives two replacement
// characters. `min` is the smallest value that needs a sequence of that length.
std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // `i + extra` is the index of the last byte needed: at 0 with two to follow, a 2-byte
        // string fails (2 >= 2) before a read past its end.
        if (i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms (C0 80 gives 0, below 0x80), surrogates and values past Unicode's
        // end. Stepping one byte keeps a good character after a bad lead: C3 41 gives U+FFFD, then
        // A.
        if (!good || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encode(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t length(std::string_view s) { return decode(s).size(); }

std::string left(std::string_view s, std::size_t count) {
    auto cps = decode(s);
    if (cps.size() > count) cps.resize(count);
    return encode(cps);
}

// Drops code points 0 to 32 at both ends and keeps inner ones; the second loop stops at `a`, so an
// all-blank string comes back empty.
std::string trim_control(std::string_view s) {
    auto cps = decode(s);
    std::size_t a = 0;
    std::size_t b = cps.size();
    while (a < b && cps[a] <= 32) ++a;
    while (b > a && cps[b - 1] <= 32) --b;
    return encode(std::vector<char32_t>(cps.begin() + static_cast<std::ptrdiff_t>(a),
                                        cps.begin() + static_cast<std::ptrdiff_t>(b)));
}

char32_t to_lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
    // Capitals sit on even values here, on odd ones from 0x139 and on even ones again from 0x14A.
    if (c >= 0x100 && c <= 0x137) return (c % 2 == 0) ? c + 1 : c;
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

// `size` counts bytes and must match exactly; capitals A to F are refused.
bool is_lower_hex(std::string_view s, std::size_t size) {
    if (s.size() != size) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace velkstra::text
