#include "engine/core/loop_wake.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

using namespace velkstra;

namespace {

bool readable() {
    pollfd fd{loop_wake::descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

}  // namespace

// Signals are coalesced until the waiting side clears them; a clear must never swallow a signal
// given after it, or a window would sleep through a network answer.
TEST(LoopWake, BurstsCoalesceAndASignalAfterAClearIsKept) {
    ASSERT_GE(loop_wake::descriptor(), 0);
    loop_wake::clear();
    EXPECT_FALSE(readable());

    for (int i = 0; i < 5; ++i) loop_wake::signal();
    EXPECT_TRUE(readable());
    loop_wake::clear();
    EXPECT_FALSE(readable()) << "one clear drops the whole burst";

    loop_wake::signal();
    EXPECT_TRUE(readable()) << "the first signal after a clear is written";
    loop_wake::clear();

    std::thread other([] { loop_wake::signal(); });
    other.join();
    EXPECT_TRUE(readable()) << "a signal from another thread after a clear";
    loop_wake::clear();
    EXPECT_FALSE(readable());
}
