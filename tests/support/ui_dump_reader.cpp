/*
 * Loads a screen dump and searches its control tree. The lookups by name and by text all go
 * through find_control_where, which walks depth first, a parent before its children. A dump that
 * could not be read has no controls, so searches simply find nothing.
 */
#include "support/ui_dump_reader.hpp"

#include <fstream>
#include <iterator>

namespace velkstra::test_support {

Record read_dump(const std::filesystem::path& path) {
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return records::parse_json(text).value_or(Record());
}

const Record* find_control_where(const Record& dump, const std::function<bool(const Record&)>& match) {
    // Held in a std::function so that the lambda can call itself by name.
    std::function<const Record*(const Record&)> in = [&](const Record& list) -> const Record* {
        for (const Record& c : list) {
            if (match(c)) return &c;
            if (const Record* f = in(c["children"])) return f;
        }
        return nullptr;
    };
    return dump.is_object() && dump.contains("controls") ? in(dump["controls"]) : nullptr;
}

// Yields a pointer rather than a copy, so keep the dump alive while using it.
const Record* find_control(const Record& dump, const std::string& name) {
    return find_control_where(dump, [&](const Record& c) { return c["name"] == name; });
}

bool shows_text(const Record& dump, const std::string& text) {
    return find_control_where(dump, [&](const Record& c) { return c["text"] == text; }) != nullptr;
}

std::vector<Record> controls_named(const Record& dump, const std::string& name) {
    std::vector<Record> found;
    find_control_where(dump, [&](const Record& c) {
        if (c["name"] == name) found.push_back(c);
        // Refusing every control keeps the walk going through the whole tree; matches are
        // collected as copies.
        return false;
    });
    return found;
}

}  // namespace velkstra::test_support
