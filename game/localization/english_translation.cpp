/*
 * Turns catalogue records into an exact map, whole-text templates and word-bounded fragment
 * patterns, then answers each text from them. Both ways of constructing the object end in build(),
 * which fills these tables once; message() afterwards reads them and writes only to its cache. A
 * template hit goes through compose(), while other texts go through replace_fragments(). The same
 * placeholder pattern splits the keys in build() and the targets in compose(), and that is what
 * keeps captured values and placeholders in step.
 */
#include "game/localization/english_translation.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra::game {

// The pattern has no capture group, so build() and compose() read the kind of a placeholder from
// the last character of the match: "%5.2f" ends in f. Flags are not covered, so "%-5d" counts as
// plain text.
const char* EnglishTranslation::PLACEHOLDER = "%(?:[0-9]+)?(?:\\.[0-9]+)?[sdf]|%%";

namespace {

// A letter or a digit of any script, or the underscore.
bool word_character(const std::string& character) {
    static const Regex word = Regex::compile("[\\p{L}\\p{N}_]").value();
    return word.match_whole(character).has_value();
}

// Each end of the key gets a guard only when its own character belongs to a word. "Tour" is
// guarded on both sides, "Tour :" only in front, and " · " on neither side, so it still matches
// between two words.
std::string fragment_alternative(const std::string& key) {
    const auto cps = utf8::decode(key);
    std::string out;
    if (cps.empty()) return Regex::escape(key);
    const auto& first = cps.front();
    const auto& last = cps.back();
    if (word_character(key.substr(first.offset, first.length))) out += "(?<![\\p{L}\\p{N}_])";
    out += Regex::escape(key);
    if (word_character(key.substr(last.offset, last.length))) out += "(?![\\p{L}\\p{N}_])";
    return out;
}

std::optional<Record> read_catalogue(const std::filesystem::path& path) {
    const files::ReadResult read = files::read_file(path);
    if (!read.ok()) return std::nullopt;
    return records::parse_json(read.bytes);
}

}  // namespace

namespace {
// Pattern bytes per fragment alternation, well inside what the regex engine compiles.
constexpr std::size_t FRAGMENT_PATTERN_BYTES = 12000;
}  // namespace

std::vector<std::filesystem::path> EnglishTranslation::catalogue_paths() {
    return {files::asset_path("localization/en.json"), files::asset_path("localization/en_titan.json"),
            files::asset_path("localization/en_auth.json"), files::asset_path("localization/en_shop.json")};
}

EnglishTranslation::EnglishTranslation(const std::vector<std::filesystem::path>& catalogues) : Translation("en") {
    std::vector<std::optional<Record>> read;
    // A failed read is pushed too, because build() takes index 0 as the main catalogue and
    // dropping an entry would move a later file into that place.
    for (const auto& path : catalogues) read.push_back(read_catalogue(path));
    build(read);
    if (!valid_ && !catalogues.empty())
        log::warning("English catalogue " + catalogues.front().string() + " is missing or not a JSON object");
}

EnglishTranslation EnglishTranslation::from_records(const std::vector<std::optional<Record>>& catalogues) {
    EnglishTranslation t{Unbuilt{}};
    t.build(catalogues);
    return t;
}

void EnglishTranslation::build(const std::vector<std::optional<Record>>& catalogues) {
    tokens_ = Regex::compile(PLACEHOLDER).value();
    for (std::size_t i = 0; i < catalogues.size(); ++i) {
        const auto& c = catalogues[i];
        if (!c || !c->is_object()) {
            if (i == 0) break;  // without the main catalogue nothing is translated
            continue;
        }
        if (i == 0) valid_ = true;
        for (const auto& [key, value] : c->items())
            if (value.is_string() && !key.empty()) entries_[key] = value.get<std::string>();
    }
    if (!valid_) entries_.clear();

    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, value] : entries_) keys.push_back(key);
    // Length is counted in characters, so an accented letter weighs no more than a plain one. The
    // stable sort leaves equal lengths in the map's key order, which makes the order of templates
    // and fragments repeatable.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::string& a, const std::string& b) { return utf8::length(a) > utf8::length(b); });

    std::string alternation;
    for (const std::string& key : keys) {
        const auto found = tokens_->search_all(key);
        if (found.empty()) {
            // The size is tested before a key is added, so a pattern may pass the limit by its
            // last key: at 11990 bytes one more key still goes in, and the key after that starts a
            // new pattern.
            if (alternation.size() > FRAGMENT_PATTERN_BYTES) {
                if (Result<Regex> compiled = Regex::compile(alternation); compiled.ok())
                    fragments_.push_back(std::move(compiled.value()));
                alternation.clear();
            }
            if (!alternation.empty()) alternation += '|';
            alternation += fragment_alternative(key);
            continue;
        }
        // "Tour %d sur %d" becomes an anchored pattern with two number groups, so "Tour 2 sur 3"
        // yields the values 2 and 3. "%%" adds no group, just as compose() takes no value for it.
        std::string pattern = "^";
        std::size_t at = 0;
        for (const auto& m : found) {
            pattern += Regex::escape(std::string_view(key).substr(at, m.begin - at));
            const char kind = key[m.end - 1];
            if (kind == '%') pattern += "%";
            else if (kind == 'd') pattern += "([-+]?[0-9]+)";
            else if (kind == 'f') pattern += "([-+]?[0-9]+(?:[.,][0-9]+)?)";
            else pattern += "(.+?)";
            at = m.end;
        }
        pattern += Regex::escape(std::string_view(key).substr(at)) + "$";
        Result<Regex> compiled = Regex::compile(pattern);
        if (compiled.ok()) templates_.push_back({std::move(compiled.value()), entries_[key]});
    }
    if (!alternation.empty())
        if (Result<Regex> compiled = Regex::compile(alternation); compiled.ok()) fragments_.push_back(std::move(compiled.value()));
}

// Values fill the placeholders of the target from left to right, whatever their kind: "Lap %d of
// %d" with 2 and 3 gives "Lap 2 of 3". A translation must therefore keep the order of its key.
// Placeholders beyond the last value leave nothing in the text.
std::string EnglishTranslation::compose(const Template& t, const std::vector<std::string>& values) const {
    std::string out;
    std::size_t at = 0, next = 0;
    for (const auto& m : tokens_->search_all(t.target)) {
        out.append(t.target, at, m.begin - at);
        if (t.target[m.end - 1] == '%') {
            out += '%';
        } else if (next < values.size()) {
            const std::string& v = values[next++];
            const auto e = entries_.find(v);
            out += e == entries_.end() ? v : e->second;
        }
        at = m.end;
    }
    out.append(t.target, at, std::string::npos);
    return out;
}

// The scan moves past each replaced fragment, so English text already written is not searched
// again.
std::string EnglishTranslation::replace_fragments(const std::string& source) const {
    if (fragments_.empty()) return source;
    std::string out;
    std::size_t at = 0;
    while (at < source.size()) {
        // Leftmost match over every alternation, the longest one at that position.
        std::optional<Regex::Match> best;
        for (const Regex& set : fragments_) {
            const auto m = set.search(source, at);
            // An empty match is skipped because `at` would not advance on it and the loop would
            // not end.
            if (!m || m->end == m->begin) continue;
            if (!best || m->begin < best->begin || (m->begin == best->begin && m->end > best->end)) best = m;
        }
        if (!best) break;
        out.append(source, at, best->begin - at);
        const auto e = entries_.find(source.substr(best->begin, best->end - best->begin));
        out += e == entries_.end() ? source.substr(best->begin, best->end - best->begin) : e->second;
        at = best->end;
    }
    out.append(source, at, std::string::npos);
    return out;
}

std::string EnglishTranslation::message(const std::string& source) const {
    if (const auto e = entries_.find(source); e != entries_.end()) return e->second;
    if (const auto c = cache_.find(source); c != cache_.end()) return c->second;
    std::string result;
    for (const Template& t : templates_) {
        const auto m = t.regex.match_whole(source);
        if (!m) continue;
        result = compose(t, m->groups);
        break;
    }
    // A template that composes an empty text counts as no result, and the fragments get their
    // turn.
    if (result.empty()) result = replace_fragments(source);
    if (cache_.size() > CACHE_LIMIT) cache_.clear();
    cache_[source] = result;
    return result;
}

}  // namespace velkstra::game
