// The secure link between two processes: the test forks, the child is a keyed guest that says
// hello and waits for the host's answer; the parent hosts. Loopback only, bounded in time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "game/lan/lan_access.hpp"
#include "game/lan/lan_link.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Returns the child's exit code: 0 when the expected answer came, 1 when it did not, 2 when the
// invitation was refused. Plain codes are used because gtest assertions failing in the child would
// not reach the parent.
int run_guest(const Record& invitation) {
    LanLink guest;
    bool answered = false, failed = false;
    guest.connected.connect([&] {
        EncodingCache cache;
        guest.send_payload("1", R"({"type":"ping","stamp":1})", true, 0, cache);
        guest.flush();
    });
    guest.received.connect([&](std::string, std::string payload, std::size_t) { answered = payload == R"({"type":"pong","stamp":1})"; });
    guest.failed.connect([&](std::string) { failed = true; });
    if (guest.open_guest(invitation) != Status::Ok) return 2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && !failed && std::chrono::steady_clock::now() < end) {
        guest.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Let the last acknowledgements leave before the process goes.
    for (int i = 0; i < 20; ++i) {
        guest.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answered ? 0 : 1;
}

}  // namespace

TEST(LanTwoProcesses, GuestInAnotherProcessPairsAndTalks) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    LanLink host;
    ASSERT_EQ(host.open_host(0, "", "127.0.0.1"), Status::Ok);
    const Record invitation =
        lan_identity::parse(lan_identity::invitation("127.0.0.1:" + std::to_string(host.port()), host.identity()));
    ASSERT_FALSE(invitation.empty());
    // Empties the stdio buffers, so the child does not inherit pending output and print it a
    // second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so the child's copies of the host link and the
    // test runner are not torn down.
    if (child == 0) _exit(run_guest(invitation));

    bool pinged = false;
    // Connecting after the fork loses nothing, because the parent first polls the host in the loop
    // below.
    host.received.connect([&](std::string id, std::string payload, std::size_t) {
        if (payload != R"({"type":"ping","stamp":1})") return;
        pinged = true;
        EncodingCache cache;
        host.send_payload(id, R"({"type":"pong","stamp":1})", true, 0, cache);
        host.flush();
    });
    int status = -1;
    // Longer than the child's own 10 seconds plus its 100 ms of final polling, so a slow guest
    // normally reports its own failure first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        host.poll();
        // WNOHANG returns at once while the child runs, so the host keeps being polled.
        if (waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Status is still -1 only if waitpid never collected the child; it is then killed and reaped
    // so that no process is left behind.
    if (!WIFEXITED(status) && status == -1) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the guest process did not finish in time";
    }
    EXPECT_TRUE(pinged);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(host.authenticated("2"));
}
