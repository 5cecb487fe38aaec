// A fresh user data folder under the system temp dir for one benchmark, removed with it, so a
// benchmark never touches a real profile.
#pragma once

#include <filesystem>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/random.hpp"

namespace velkstra::bench {

struct DataDir {
    DataDir() {
        path = std::filesystem::temp_directory_path() / ("velkstra-bench-" + random::secure_hex(6));
        std::filesystem::create_directories(path);
        files::set_user_data_dir(path);
    }
    ~DataDir() {
        files::set_user_data_dir({});
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
    std::filesystem::path path;
};

}  // namespace velkstra::bench
