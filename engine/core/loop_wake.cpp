#include "engine/core/loop_wake.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velkstra::loop_wake {
namespace {

int make() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

}  // namespace

void signal() {
    const int fd = make();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    // Only fails when the counter is full, which still leaves it readable.
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

int descriptor() { return make(); }

void clear() {
    const int fd = make();
    if (fd < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
}

}  // namespace velkstra::loop_wake
