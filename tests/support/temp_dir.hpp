// A fresh directory under the system temp dir, removed with the object; also the user data dir
// while it lives, so tests never touch a real profile.
#pragma once

#include <filesystem>
#include <string>

namespace velkstra::test_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace velkstra::test_support
