/*
 * Wraps one compiled PCRE2 pattern and one match-data block, which copies of a Regex share. The
 * three public matchers go through run, which turns PCRE2's offset vector into a Match. Each run
 * overwrites the shared vector, so offsets and group texts are copied out before it returns.
 */
#include "engine/core/regex.hpp"

// Needed before the include: pcre2.h maps names such as pcre2_match to the 8-bit library by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace velkstra {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
};

Result<Regex> Regex::compile(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (!code) return Result<Regex>::failure("invalid_pattern");
    auto impl = std::make_shared<Impl>();
    // Owned by impl from here on, so the failure return below frees the code through ~Impl.
    impl->code = code;
    impl->data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!impl->data) return Result<Regex>::failure("invalid_pattern");
    Regex r;
    r.impl_ = std::move(impl);
    return Result<Regex>::success(std::move(r));
}

int Regex::group_count() const {
    std::uint32_t n = 0;
    if (impl_) pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
    return static_cast<int>(n);
}

std::optional<Regex::Match> Regex::run(std::string_view text, std::size_t from, bool whole) const {
    // A default-constructed Regex matches nothing. `from` may equal the text's size, where an
    // empty match can still be found.
    if (!impl_ || from > text.size()) return std::nullopt;
    const std::uint32_t options = whole ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, options,
                               impl_->data, nullptr);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(impl_->data);
    Match m;
    m.begin = ov[0];
    m.end = ov[1];
    const int groups = group_count();
    for (int g = 1; g <= groups; ++g) {
        // rc is one more than the highest group that took part. For (a)|(b)|(c) on "b" it is 3:
        // group 1 is unset, group 2 is "b", group 3 lies beyond rc, and groups still gets three
        // entries.
        if (g < rc && ov[2 * g] != PCRE2_UNSET) m.groups.emplace_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        else m.groups.emplace_back();
    }
    return m;
}

std::optional<Regex::Match> Regex::search(std::string_view text, std::size_t from) const { return run(text, from, false); }

std::optional<Regex::Match> Regex::match_whole(std::string_view text) const { return run(text, 0, true); }

std::vector<Regex::Match> Regex::search_all(std::string_view text) const {
    std::vector<Match> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        auto m = run(text, from, false);
        if (!m) break;
        // Searching again from the same byte would find the same empty match forever. With x* on
        // "é" (two bytes) the matches are at 0 and 2, then `from` is 3 and the loop ends.
        if (m->end == m->begin) {
            // Step over one whole UTF-8 character.
            std::size_t next = m->end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            from = next;
        } else {
            from = m->end;
        }
        out.push_back(std::move(*m));
    }
    return out;
}

std::string Regex::escape(std::string_view text) {
    static constexpr std::string_view special = "\\.^$|?*+()[]{}";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (special.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace velkstra
