#include "support/refusing_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace velkstra::test_support {

namespace fs = std::filesystem;

RefusingFolder::RefusingFolder(const fs::path& base) {
    home_ = base / "read_only_home";
    fs::create_directories(home_ / "velkstra");
    fs::permissions(home_ / "velkstra", fs::perms(0555), fs::perm_options::replace);
    const fs::path probe = home_ / "velkstra" / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        read_only_ = true;
        return;
    }
    // Root writes whatever the mode says: a folder under a plain file cannot exist at all.
    ::close(fd);
    fs::remove(probe);
    fs::permissions(home_ / "velkstra", fs::perms(0755), fs::perm_options::replace);
    home_ = base / "plain_file";
    std::ofstream(home_) << "not a folder\n";
}

RefusingFolder::~RefusingFolder() {
    std::error_code ec;
    if (read_only_) fs::permissions(data_dir(), fs::perms(0755), fs::perm_options::replace, ec);
}

bool RefusingFolder::empty() const {
    std::error_code ec;
    if (!fs::is_directory(data_dir(), ec)) return !fs::exists(data_dir(), ec);
    return fs::is_empty(data_dir(), ec);
}

}  // namespace velkstra::test_support
