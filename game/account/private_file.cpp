#include "game/account/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/core/files.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::private_file {

Status write(std::string_view name, std::string_view bytes) {
    const auto target = files::user_path(name);
    if (target.empty()) return Status::InvalidParameter;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A data folder that takes no file keeps the record for this run, as every record is kept.
    if (fd < 0) return profiles::hold_if_refused(name, bytes, errno) ? Status::Ok : Status::CantOpen;
    // A temporary file left by another program keeps its mode through O_TRUNC.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return Status::CantWrite;
    }
    files::sync_path(target.parent_path());
    return Status::Ok;
}

}  // namespace velkstra::game::private_file
