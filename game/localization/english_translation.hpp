// EnglishTranslation: turns a French text of the program into English from the catalogues.
//
// Catalogues: JSON objects whose keys are French texts exactly as the program writes or formats
// them (the middle dot of " · ", the typographic apostrophe, line breaks) and whose values are the
// English texts. They are read in the order given; the first must be an object, each later one is
// merged only when it is an object, and a repeated key takes the later file's value. A key holding
// placeholders ("%d", "%s", "%f", with optional width or precision digits, "%%" a literal percent
// sign) is a template for every text formatted from it, and still an exact entry for code that
// translates the format before filling it; a key without placeholders is also a fragment that is
// replaced wherever it stands inside a longer text (never inside a longer word).
//
// A text is looked up: exact entry, then the cache of composed results, then the templates
// (longest key first; the first whose pattern matches the whole text composes the value, each
// captured value itself translated when it is an exact key), then the fragment pass (leftmost
// match, longest key at a position). A text nothing covers comes back unchanged. Composed results
// are cached; the cache is emptied whole when a new result arrives while it holds more than 512.
//
// Invariants: built once; translation never changes `entries`, templates or fragments; the cache
// holds at most 513 results.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/translation.hpp"

namespace velkstra::game {

class EnglishTranslation : public Translation {
public:
    static constexpr std::size_t CACHE_LIMIT = 512;
    static constexpr std::size_t FRAGMENTS_PER_PATTERN = 128;

    // The four catalogues of the install, in the order they are read.
    static std::vector<std::filesystem::path> catalogue_paths();

    // Reads the catalogue files (a missing or damaged file counts as not an object).
    explicit EnglishTranslation(const std::vector<std::filesystem::path>& catalogues = catalogue_paths());
    // From catalogues already read; a value that is not an object is skipped (the first gives
    // no entries then).
    static EnglishTranslation from_records(const std::vector<std::optional<Record>>& catalogues);

    // False when the first catalogue was missing or not an object.
    bool valid() const { return valid_; }
    std::string message(const std::string& source) const override;

    const std::map<std::string, std::string>& entries() const { return entries_; }
    std::size_t cache_size() const { return cache_.size(); }
    std::size_t template_count() const { return templates_.size(); }

    // The placeholder pattern shared by keys and values.
    static const char* PLACEHOLDER;

private:
    struct Unbuilt {};
    explicit EnglishTranslation(Unbuilt) : Translation("en") {}

    struct Template {
        Regex regex;
        std::string target;
    };

    void build(const std::vector<std::optional<Record>>& catalogues);
    std::string compose(const Template& t, const std::vector<std::string>& values) const;
    std::string replace_fragments(const std::string& source) const;

    bool valid_ = false;
    std::map<std::string, std::string> entries_;
    std::vector<Template> templates_;
    // The fragment keys, longest first, in several patterns: one alternation of every key grows
    // past what the pattern compiler takes, and would then translate no fragment at all.
    std::vector<Regex> fragments_;
    std::optional<Regex> tokens_;
    mutable std::map<std::string, std::string> cache_;
};

}  // namespace velkstra::game
