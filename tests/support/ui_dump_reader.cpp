#include "support/ui_dump_reader.hpp"

#include <fstream>
#include <functional>
#include <iterator>

namespace velkstra::test_support {

Record read_dump(const std::filesystem::path& path) {
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return records::parse_json(text).value_or(Record());
}

const Record* find_control(const Record& dump, const std::string& name) {
    std::function<const Record*(const Record&)> in = [&](const Record& list) -> const Record* {
        for (const Record& c : list) {
            if (c["name"] == name) return &c;
            if (const Record* f = in(c["children"])) return f;
        }
        return nullptr;
    };
    return dump.is_object() && dump.contains("controls") ? in(dump["controls"]) : nullptr;
}

}  // namespace velkstra::test_support
