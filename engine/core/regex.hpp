// Regex: a compiled regular expression over UTF-8 text (PCRE2), with Unicode letter and number
// classes (\p{L}, \p{N}), lookbehind and lookahead, lazy quantifiers. One compiled pattern is
// shared by copies and matched from the main thread only (its match data is its own).
//
// Offsets are byte offsets into the UTF-8 text. A text that is not valid UTF-8 matches nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.hpp"

namespace velkstra {

class Regex {
public:
    struct Match {
        std::size_t begin = 0;
        std::size_t end = 0;
        // Capture groups 1..n: their texts ("" for a group that took no part).
        std::vector<std::string> groups;
    };

    // Reasons: "invalid_pattern".
    static Result<Regex> compile(std::string_view pattern);

    // The first match starting at or after byte `from`.
    std::optional<Match> search(std::string_view text, std::size_t from = 0) const;
    // A match of the whole text (anchored at both ends).
    std::optional<Match> match_whole(std::string_view text) const;
    // Every non-overlapping match, left to right (an empty match advances by one character).
    std::vector<Match> search_all(std::string_view text) const;
    int group_count() const;

    // `text` with every character of \.^$|?*+()[]{} preceded by a backslash.
    static std::string escape(std::string_view text);

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
    std::optional<Match> run(std::string_view text, std::size_t from, bool whole) const;
};

}  // namespace velkstra
