// Reading what `--ui-dump=FILE` wrote: the black-box tests' view of the program's screens.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::test_support {

// The dump as a record; null when the file is missing or not JSON.
Record read_dump(const std::filesystem::path& path);
// The first control in a dump, in tree order, that `match` accepts, or null.
const Record* find_control_where(const Record& dump, const std::function<bool(const Record&)>& match);
// The first control of that name in a dump, in tree order, or null.
const Record* find_control(const Record& dump, const std::string& name);
// Whether some control of the dump shows exactly that text.
bool shows_text(const Record& dump, const std::string& text);
// Every control of that name in a dump, in tree order.
std::vector<Record> controls_named(const Record& dump, const std::string& name);

}  // namespace velkstra::test_support
