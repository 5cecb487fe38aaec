// Reading what `--ui-dump=FILE` wrote: the black-box tests' view of the program's screens.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::test_support {

// The dump as a record; null when the file is missing or not JSON.
Record read_dump(const std::filesystem::path& path);
// The first control of that name in a dump, in tree order, or null.
const Record* find_control(const Record& dump, const std::string& name);

}  // namespace velkstra::test_support
