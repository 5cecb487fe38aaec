#include "engine/core/config_file.hpp"

#include <algorithm>

#include "engine/core/files.hpp"

namespace velkstra {
namespace {

std::string_view trim(std::string_view s) {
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

// Keys are written bare: a key holding '=', '[', a newline or surrounding blanks cannot be.
bool valid_key(std::string_view k) {
    if (k.empty() || k != trim(k)) return false;
    if (k.front() == '[' || k.front() == ';' || k.front() == '#') return false;
    return k.find_first_of("=\n\r") == std::string_view::npos;
}

bool valid_section(std::string_view s) { return s.find_first_of("]\n\r") == std::string_view::npos; }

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

    std::vector<std::pair<std::string, Entries>> parsed;
    Entries* current = nullptr;
    auto section_named = [&](std::string_view name) -> Entries* {
        for (auto& [n, e] : parsed)
            if (n == name) return &e;
        parsed.emplace_back(std::string(name), Entries{});
        return &parsed.back().second;
    };

    int line_no = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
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
            current = section_named(name);
        } else {
            const auto eq = line.find('=');
            if (eq == std::string_view::npos) return failure("invalid_data", line_no);
            const std::string_view key = trim(line.substr(0, eq));
            const std::string_view value_text = trim(line.substr(eq + 1));
            if (key.empty()) return failure("invalid_data", line_no);
            auto value = records::parse_json(value_text, max_bytes);
            if (!value) return failure("invalid_data", line_no);
            if (!current) current = section_named("");
            auto it = std::find_if(current->begin(), current->end(), [&](const auto& kv) { return kv.first == key; });
            if (it != current->end())
                it->second = std::move(*value);  // a repeated key keeps its last value
            else
                current->emplace_back(std::string(key), std::move(*value));
        }
        if (end == text.size()) break;
    }
    // Empty sections are dropped, as they would never be written back.
    std::erase_if(parsed, [](const auto& s) { return s.second.empty(); });
    sections_ = std::move(parsed);
    ConfigStatus ok;
    ok.ok = true;
    return ok;
}

std::string ConfigFile::encode_to_text() const {
    std::string out;
    bool first = true;
    for (const auto& [name, entries] : sections_) {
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

const ConfigFile::Entries* ConfigFile::find_section(std::string_view section) const {
    for (const auto& [n, e] : sections_)
        if (n == section) return &e;
    return nullptr;
}

ConfigFile::Entries* ConfigFile::find_section(std::string_view section) {
    for (auto& [n, e] : sections_)
        if (n == section) return &e;
    return nullptr;
}

const Record* ConfigFile::find(std::string_view section, std::string_view key) const {
    const Entries* e = find_section(section);
    if (!e) return nullptr;
    for (const auto& [k, v] : *e)
        if (k == key) return &v;
    return nullptr;
}

bool ConfigFile::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const auto& [n, e] : sections_) out.push_back(n);
    return out;
}

std::vector<std::string> ConfigFile::section_keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Entries* e = find_section(section))
        for (const auto& [k, v] : *e) out.push_back(k);
    return out;
}

Record ConfigFile::get_value(std::string_view section, std::string_view key, const Record& fallback) const {
    const Record* v = find(section, key);
    return v ? *v : fallback;
}

void ConfigFile::set_value(std::string_view section, std::string_view key, Record value) {
    if (value.is_null()) {
        erase_section_key(section, key);
        return;
    }
    // A key or section that could not be read back is refused rather than corrupting the file.
    if (!valid_key(key) || !valid_section(section)) return;
    Entries* e = find_section(section);
    if (!e) {
        sections_.emplace_back(std::string(section), Entries{});
        e = &sections_.back().second;
    }
    for (auto& [k, v] : *e)
        if (k == key) {
            v = std::move(value);
            return;
        }
    e->emplace_back(std::string(key), std::move(value));
}

void ConfigFile::erase_section(std::string_view section) {
    std::erase_if(sections_, [&](const auto& s) { return s.first == section; });
}

void ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    Entries* e = find_section(section);
    if (!e) return;
    std::erase_if(*e, [&](const auto& kv) { return kv.first == key; });
    if (e->empty()) erase_section(section);
}

bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
    const Record* v = find(section, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key, std::int64_t fallback) const {
    const Record* v = find(section, key);
    if (!v) return fallback;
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
    return v && v->is_array() ? *v : Record::array();
}

Record ConfigFile::get_record(std::string_view section, std::string_view key) const {
    const Record* v = find(section, key);
    return v && v->is_object() ? *v : Record::object();
}

}  // namespace velkstra
