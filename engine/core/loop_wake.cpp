#include "engine/core/loop_wake.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace velkstra::loop_wake {
namespace {

int make() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// Set by the first signal since the last clear: a burst of messages costs one write, and a
// process that never waits (a server) pays one in its whole life.
std::atomic<bool> pending{false};

}  // namespace

void signal() {
    const int fd = make();
    if (fd < 0 || pending.exchange(true)) return;
    const std::uint64_t one = 1;
    // Only fails when the counter is full, which still leaves it readable.
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

int descriptor() { return make(); }

void clear() {
    const int fd = make();
    if (fd < 0) return;
    // Lowered before the read: a signal that comes between the two writes again, and one that
    // came before is what the waking side is about to handle anyway.
    pending.store(false);
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
}

}  // namespace velkstra::loop_wake
