/*
 * Creates a randomly named directory and makes it the user data dir, then clears that setting
 * before deleting the tree, ignoring any deletion error.
 */
#include "support/temp_dir.hpp"

#include "engine/core/files.hpp"
#include "engine/core/random.hpp"

namespace velkstra::test_support {

TempDir::TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("velkstra-test-" + random::secure_hex(8));
    std::filesystem::create_directories(path_);
    files::set_user_data_dir(path_);
}

TempDir::~TempDir() {
    files::set_user_data_dir({});
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace velkstra::test_support
