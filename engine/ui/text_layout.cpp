/*
 * Fits text to a pixel width by measuring candidate strings with the font, either wrapping it into
 * lines or cutting it short. Wrapping splits at newlines first and then fills lines word by word;
 * cutting, also used for overlong words, searches for the longest prefix that fits. Cuts fall at
 * decoded code-point offsets, so a multi-byte character is not split.
 */
#include "engine/ui/text_layout.hpp"

#include "engine/core/utf8.hpp"

namespace velkstra::text_layout {
namespace {

bool is_break_space(char32_t c) { return c == ' ' || c == '\t'; }
bool breaks_after(char32_t c) { return c == '-' || c == 0x2013 || c == 0x2014 || c == '/'; }

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Longest code-point prefix of `text` whose width with `suffix` fits.
std::size_t fitting_prefix(const Font& font, std::string_view text, const std::vector<utf8::CodePoint>& cps, int size,
                           float max_width, std::string_view suffix) {
    // Binary search, which relies on width growing with length. The result is 0 when not even one
    // code point fits with the suffix.
    std::size_t lo = 0, hi = cps.size();
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo = 3 and hi = 4, rounding down would test 3
        // forever.
        const std::size_t mid = (lo + hi + 1) / 2;
        const std::size_t end = mid < cps.size() ? cps[mid].offset : text.size();
        std::string candidate(text.substr(0, end));
        candidate = rtrim(std::move(candidate));
        candidate.append(suffix);
        if (font.string_width(candidate, size) <= max_width) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

void wrap_paragraph(const Font& font, std::string_view para, int size, float max_width, std::vector<std::string>& out) {
    const auto cps = utf8::decode(para);
    // Break opportunities: byte offsets where a new line may start, with whether the space
    // before them is dropped.
    std::string line;
    std::size_t i = 0;
    while (i < cps.size()) {
        // Next word: up to and including a breaking dash, or up to a space.
        std::size_t j = i;
        // The dash stays with the word before it, so "well-known" is handled as "well-" and
        // "known" with no spaces between, and may break there.
        while (j < cps.size() && !is_break_space(cps[j].value)) {
            ++j;
            if (breaks_after(cps[j - 1].value)) break;
        }
        const std::size_t word_end = j < cps.size() ? cps[j].offset : para.size();
        std::string word(para.substr(cps[i].offset, word_end - cps[i].offset));
        std::size_t k = j;
        while (k < cps.size() && is_break_space(cps[k].value)) ++k;
        const std::size_t space_end = k < cps.size() ? cps[k].offset : para.size();
        const std::string spaces(para.substr(word_end, space_end - word_end));

        std::string candidate = line + word;
        // An empty line takes the word whatever its width; the loop below cuts it if needed.
        if (line.empty() || font.string_width(candidate, size) <= max_width) {
            line = std::move(candidate);
        } else {
            out.push_back(rtrim(line));
            line = word;
        }
        // A single word wider than the line is cut between code points.
        while (font.string_width(line, size) > max_width && utf8::length(line) > 1) {
            const auto lcps = utf8::decode(line);
            std::size_t n = fitting_prefix(font, line, lcps, size, max_width, "");
            // At least one code point goes out per round, so the loop ends even when the width is
            // less than one glyph.
            if (n == 0) n = 1;
            out.push_back(line.substr(0, lcps[n].offset));
            line = line.substr(lcps[n].offset);
        }
        // Spaces are added after the width test, so they count only once another word follows; at
        // a line's end they are trimmed.
        line += spaces;
        i = k;
    }
    out.push_back(rtrim(line));
}

}  // namespace

std::vector<std::string> wrap(const Font& font, std::string_view text, int size, float max_width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Blank lines are kept: "a\n\nb" gives three lines, and empty text gives one empty line.
        if (para.empty()) out.emplace_back();
        else wrap_paragraph(font, para, size, max_width, out);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string ellipsize(const Font& font, std::string_view text, int size, float max_width) {
    if (font.string_width(text, size) <= max_width) return std::string(text);
    static const std::string ELLIPSIS = "\xE2\x80\xA6";
    const auto cps = utf8::decode(text);
    const std::size_t n = fitting_prefix(font, text, cps, size, max_width, ELLIPSIS);
    std::string head(text.substr(0, n < cps.size() ? cps[n].offset : text.size()));
    // Trimming here matches what the search measured. If n is 0 the ellipsis is returned alone,
    // even if it is wider than max_width.
    return rtrim(std::move(head)) + ELLIPSIS;
}

std::string clip(const Font& font, std::string_view text, int size, float max_width) {
    if (font.string_width(text, size) <= max_width) return std::string(text);
    const auto cps = utf8::decode(text);
    const std::size_t n = fitting_prefix(font, text, cps, size, max_width, "");
    return std::string(text.substr(0, n < cps.size() ? cps[n].offset : text.size()));
}

}  // namespace velkstra::text_layout
