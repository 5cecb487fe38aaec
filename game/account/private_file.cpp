#include "game/account/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/core/files.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/storage_state.hpp"

namespace velkstra::game::private_file {

Status write(std::string_view name, std::string_view bytes) {
    const auto target = files::user_path(name);
    if (target.empty()) return Status::InvalidParameter;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A data folder that takes no file keeps the record for this run, as every record is kept.
    if (fd < 0) {
        const int error = errno;
        if (profiles::hold_if_refused(name, bytes, error)) return Status::Ok;
        profiles::note_write(error);
        return Status::CantOpen;
    }
    // A temporary file left by another program keeps its mode through O_TRUNC.
    bool ok = ::fchmod(fd, 0600) == 0;
    int failure = ok ? 0 : errno;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;  // a write that takes nothing: no room left
            ok = false;
        } else done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        failure = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        failure = errno;
        ok = false;
    }
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        if (ok) failure = errno;
        ::unlink(temporary.c_str());
        profiles::note_write(failure);
        return Status::CantWrite;
    }
    profiles::note_write(0);
    files::sync_path(target.parent_path());
    return Status::Ok;
}

}  // namespace velkstra::game::private_file
