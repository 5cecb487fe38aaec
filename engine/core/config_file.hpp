// ConfigFile: INI-style settings files.
//
// Format: UTF-8 text; "[section]" lines open a section; "key=value" lines hold one value written
// as JSON text on one line (true, 12, 0.5, "text", [..], {..}); blank lines and lines starting
// with ';' or '#' are ignored. Keys before the first section belong to the section "".
// Sections and keys keep their order, and keys this program does not know survive a rewrite.
//
// Parsing checks the size first, never throws, and leaves the object unchanged on failure.
// Keys and section names are checked as they are read (well-formed UTF-8, no byte-order mark at
// their start, nothing `set_value` would refuse), so what is read is written back unchanged.
// Sections and keys are indexed by name: a lookup or a repeated key costs a hash, not a scan,
// so a large file parses in linear time.
#pragma once

#include <unordered_map>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra {

struct ConfigStatus {
    bool ok = false;
    std::string reason;  // "absent", "too_large", "unreadable", "invalid_data"; empty when ok
    int line = 0;        // 1-based line of a syntax error
    explicit operator bool() const { return ok; }
};

class ConfigFile {
public:
    static constexpr std::size_t DEFAULT_MAX_BYTES = 1u << 20;

    ConfigStatus load(const std::filesystem::path& path, std::size_t max_bytes = DEFAULT_MAX_BYTES);
    ConfigStatus parse(std::string_view text, std::size_t max_bytes = DEFAULT_MAX_BYTES);
    std::string encode_to_text() const;
    // Writes in place. Game records go through the progression subsystem's atomic writer instead.
    bool save(const std::filesystem::path& path) const;

    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> section_keys(std::string_view section) const;

    // The stored value, or `fallback` when absent.
    Record get_value(std::string_view section, std::string_view key, const Record& fallback = Record()) const;
    // Sets a value; a null value erases the key (and the section once empty).
    void set_value(std::string_view section, std::string_view key, Record value);
    void erase_section(std::string_view section);
    void erase_section_key(std::string_view section, std::string_view key);
    void clear() {
        sections_.clear();
        section_index_.clear();
    }
    bool empty() const { return sections_.empty(); }

    // Typed reads: a value of another type gives the fallback.
    bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;
    std::int64_t get_int(std::string_view section, std::string_view key, std::int64_t fallback = 0) const;
    double get_real(std::string_view section, std::string_view key, double fallback = 0.0) const;
    std::string get_text(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    Record get_list(std::string_view section, std::string_view key) const;
    Record get_record(std::string_view section, std::string_view key) const;

    bool operator==(const ConfigFile& o) const { return encode_to_text() == o.encode_to_text(); }

    // Whether `set_value` accepts the name (parsing applies the same rule).
    static bool valid_key(std::string_view key);
    static bool valid_section(std::string_view section);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Index = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, Record>> entries;
        Index index;  // key -> position in `entries`
    };
    const Section* find_section(std::string_view section) const;
    Section* find_section(std::string_view section);
    Section& section_named(std::string_view section);
    const Record* find(std::string_view section, std::string_view key) const;
    void put(Section& s, std::string_view key, Record value);
    void reindex();

    std::vector<Section> sections_;
    Index section_index_;  // name -> position in `sections_`
};

}  // namespace velkstra
