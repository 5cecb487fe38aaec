/*
 * Turns settings text into ordered sections of key/value entries and back. Vectors keep the order
 * for writing, while hash indexes map each name to its position for lookup. Parsing and set_value
 * both store through section_named and put, and the getters look values up through find. Removing
 * an entry or a section shifts the positions after it, so each removal is followed by rebuilding
 * the index concerned.
 */
#include "engine/core/config_file.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra {
namespace {

std::string_view trim(std::string_view s) {
    // '\r' is a blank so that files with CRLF line ends parse alike; '\n' is not listed because
    // the parser has already cut the text there.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

ConfigStatus failure(std::string reason, int line = 0) {
    ConfigStatus s;
    s.reason = std::move(reason);
    s.line = line;
    return s;
}

// A name must read back as itself: well-formed UTF-8, and no byte-order mark at its start (an
// editor or a sync tool may strip one, which would rename the key on the next rewrite).
bool clean_text(std::string_view s) { return utf8::valid(s) && !s.starts_with("\xEF\xBB\xBF"); }

}  // namespace

ConfigStatus ConfigFile::load(const std::filesystem::path& path, std::size_t max_bytes) {
    const auto read = files::read_file(path, max_bytes);
    switch (read.status) {
        case files::ReadStatus::Ok: return parse(read.bytes, max_bytes);
        case files::ReadStatus::Absent: return failure("absent");
        case files::ReadStatus::TooLarge: return failure("too_large");
        case files::ReadStatus::Unreadable: return failure("unreadable");
    }
    return failure("unreadable");
}

ConfigStatus ConfigFile::parse(std::string_view text, std::size_t max_bytes) {
    if (text.size() > max_bytes) return failure("too_large");
    if (text.find('\0') != std::string_view::npos) return failure("invalid_data");
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    // Filled instead of *this, so any early return below leaves the settings already held
    // untouched.
    ConfigFile parsed;
    // Points into parsed.sections_, which may reallocate when a section is added. It stays valid
    // because the result of each section_named call in this loop is assigned to it.
    Section* current = nullptr;

    int line_no = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // Without another newline find gives npos, which min turns into the text length, so a last
        // line lacking its newline is still read.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = trim(text.substr(pos, end - pos));
        ++line_no;
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2) return failure("invalid_data", line_no);
            const std::string_view name = line.substr(1, line.size() - 2);
            if (!valid_section(name)) return failure("invalid_data", line_no);
            // A header that appears twice reopens the same section, and the later keys join the
            // earlier ones. Only the whole line was trimmed, so "[ a ]" names the section " a ",
            // blanks included.
            current = &parsed.section_named(name);
        } else {
            // Splits at the first '=', which no key may contain, so later ones belong to the
            // value: path="a=b" gives the key path and the text a=b.
            const auto eq = line.find('=');
            if (eq == std::string_view::npos) return failure("invalid_data", line_no);
            const std::string_view key = trim(line.substr(0, eq));
            const std::string_view value_text = trim(line.substr(eq + 1));
            if (!valid_key(key)) return failure("invalid_data", line_no);
            auto value = records::parse_json(value_text, max_bytes);
            if (!value) return failure("invalid_data", line_no);
            // Reached by a key with no header above it; the unnamed section is made only when such
            // a key exists.
            if (!current) current = &parsed.section_named("");
            parsed.put(*current, key, std::move(*value));  // a repeated key keeps its last value
        }
        if (end == text.size()) break;
    }
    // Empty sections are dropped, as they would never be written back.
    if (std::erase_if(parsed.sections_, [](const Section& s) { return s.entries.empty(); }) > 0) parsed.reindex();
    *this = std::move(parsed);
    ConfigStatus ok;
    ok.ok = true;
    return ok;
}

// An unnamed section in first place is written without a header; anywhere else it needs "[]", or
// its keys would join the section above when read back. With a=1 unnamed and then w=640 in video,
// the result is "a=1\n\n[video]\n\nw=640\n".
std::string ConfigFile::encode_to_text() const {
    std::string out;
    bool first = true;
    for (const auto& [name, entries, index] : sections_) {
        // Skipped before `first` is cleared, so an empty section adds no stray blank line and does
        // not force a header on the next one.
        if (entries.empty()) continue;
        if (!name.empty() || !first) {
            if (!first) out += '\n';
            out += '[';
            out += name;
            out += "]\n\n";
        }
        first = false;
        for (const auto& [key, value] : entries) {
            out += key;
            out += '=';
            out += records::to_json(value);
            out += '\n';
        }
    }
    return out;
}

bool ConfigFile::save(const std::filesystem::path& path) const { return files::write_file(path, encode_to_text()); }

bool ConfigFile::valid_key(std::string_view k) {
    // Keys are written bare: a key holding '=', '[', a newline or surrounding blanks cannot be.
    if (k.empty() || k != trim(k)) return false;
    // A line starting with '[' would be read as a header, and one starting with ';' or '#' as a
    // comment, so the key would be lost.
    if (k.front() == '[' || k.front() == ';' || k.front() == '#') return false;
    if (k.find_first_of("=\n\r") != std::string_view::npos) return false;
    return clean_text(k);
}

// The empty name is valid, as it stands for the keys before any header. A ']' is refused anywhere
// in the name, a '[' is not.
bool ConfigFile::valid_section(std::string_view s) {
    return s.find_first_of("]\n\r") == std::string_view::npos && clean_text(s);
}

// The pointer leads into sections_, so it must not be kept across a call that adds or removes a
// section.
const ConfigFile::Section* ConfigFile::find_section(std::string_view section) const {
    const auto it = section_index_.find(section);
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

ConfigFile::Section* ConfigFile::find_section(std::string_view section) {
    const auto it = section_index_.find(section);
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

ConfigFile::Section& ConfigFile::section_named(std::string_view section) {
    if (Section* s = find_section(section)) return *s;
    // The size before push_back is the position the new section is about to take, so the index
    // entry has to come first.
    section_index_.emplace(std::string(section), sections_.size());
    sections_.push_back(Section{std::string(section), {}, {}});
    return sections_.back();
}

// Replacing a value keeps the key's place: a=1, b=2, a=3 leaves a=3 ahead of b=2. A new key goes
// to the end.
void ConfigFile::put(Section& s, std::string_view key, Record value) {
    if (const auto it = s.index.find(key); it != s.index.end()) {
        s.entries[it->second].second = std::move(value);
        return;
    }
    s.index.emplace(std::string(key), s.entries.size());
    s.entries.emplace_back(std::string(key), std::move(value));
}

// Rebuilds the section index and every key index from the vectors, which are the authority on
// names and order.
void ConfigFile::reindex() {
    section_index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        section_index_.emplace(s.name, i);
        s.index.clear();
        for (std::size_t k = 0; k < s.entries.size(); ++k) s.index.emplace(s.entries[k].first, k);
    }
}

// Null when either the section or the key is missing. The result points into the entry itself, so
// callers copy what they return.
const Record* ConfigFile::find(std::string_view section, std::string_view key) const {
    const Section* s = find_section(section);
    if (!s) return nullptr;
    const auto it = s->index.find(key);
    return it == s->index.end() ? nullptr : &s->entries[it->second].second;
}

bool ConfigFile::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::string> ConfigFile::section_keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = find_section(section))
        for (const auto& [k, v] : s->entries) out.push_back(k);
    return out;
}

Record ConfigFile::get_value(std::string_view section, std::string_view key, const Record& fallback) const {
    const Record* v = find(section, key);
    return v ? *v : fallback;
}

void ConfigFile::set_value(std::string_view section, std::string_view key, Record value) {
    // Tested before the name checks: erasing a name that could not be stored simply finds nothing.
    if (value.is_null()) {
        erase_section_key(section, key);
        return;
    }
    // A key or section that could not be read back is refused rather than corrupting the file.
    if (!valid_key(key) || !valid_section(section)) return;
    put(section_named(section), key, std::move(value));
}

void ConfigFile::erase_section(std::string_view section) {
    if (!find_section(section)) return;
    std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
    reindex();
}

void ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    Section* s = find_section(section);
    if (!s || !s->index.contains(key)) return;
    std::erase_if(s->entries, [&](const auto& kv) { return kv.first == key; });
    // erase_section destroys the object `s` points to, so the function must return here without
    // touching the key index.
    if (s->entries.empty()) {
        erase_section(section);
        return;
    }
    s->index.clear();
    // Keys behind the erased one move down: with a, b, c at 0, 1, 2, erasing b puts c at 1.
    for (std::size_t k = 0; k < s->entries.size(); ++k) s->index.emplace(s->entries[k].first, k);
}

bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
    const Record* v = find(section, key);
    // No conversion takes place, so a stored 1 or "true" gives the fallback.
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key, std::int64_t fallback) const {
    const Record* v = find(section, key);
    if (!v) return fallback;
    // records::get_int reads a named field of an object, so the value is wrapped in one to get the
    // same integer rules as other records.
    Record wrapper = Record::object();
    wrapper["v"] = *v;
    return records::get_int(wrapper, "v", fallback);
}

double ConfigFile::get_real(std::string_view section, std::string_view key, double fallback) const {
    const Record* v = find(section, key);
    return v ? records::as_number(*v).value_or(fallback) : fallback;
}

std::string ConfigFile::get_text(std::string_view section, std::string_view key, std::string_view fallback) const {
    const Record* v = find(section, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

Record ConfigFile::get_list(std::string_view section, std::string_view key) const {
    const Record* v = find(section, key);
    // A missing key and a value of another type both give an empty array, so callers can iterate
    // without a test.
    return v && v->is_array() ? *v : Record::array();
}

Record ConfigFile::get_record(std::string_view section, std::string_view key) const {
    const Record* v = find(section, key);
    return v && v->is_object() ? *v : Record::object();
}

}  // namespace velkstra
