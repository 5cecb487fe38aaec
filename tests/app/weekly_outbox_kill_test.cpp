// The weekly outbox across real process deaths: a program (app/weekly_outbox_driver.cpp) admits
// an attempt, captures its result and submits it against the local game server, and is killed
// with SIGKILL at a drawn point between its admission and the server's answer, fifty times; after
// each kill a fresh run on the same data directory resumes the outbox to empty. In the end every
// attempt the server admitted is answered, every result that reached the disk was committed
// exactly once, and the pilot's ledger holds exactly the XP and server rounds of the committed
// attempts.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/record.hpp"
#include "support/local_game_server.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t ANCHOR = 1767571200;
constexpr std::int64_t NOW = ANCHOR + 604800 + 3600;  // week 1: a King challenge

// One run of the driver, its standard output read line by line.
class Driver {
public:
    Driver(const std::string& mode, int port, const TempDir& data) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            setenv("XDG_DATA_HOME", data.path().c_str(), 1);
            setenv("VELKSTRA_SERVER_KEY", LocalGameServer::SERVER_KEY, 1);
            const std::string p = std::to_string(port);
            execl(VELKSTRA_WEEKLY_DRIVER, VELKSTRA_WEEKLY_DRIVER, mode.c_str(), p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~Driver() {
        kill();
        if (fd_ >= 0) close(fd_);
    }

    // Reads until a line starting with `prefix` arrives or the program ends (false) or the time
    // is up (false).
    bool wait_for(const std::string& prefix, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (const auto& l : lines)
                if (l.rfind(prefix, 0) == 0) return true;
            if (fd_ < 0 || Clock::now() > deadline) return false;
            read_some(50);
        }
    }
    // Kills the program (if it still runs) and keeps what it had printed.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        finish();
    }
    // Waits for the program's own end (killed after `seconds`); its exit code, -1 when killed.
    int wait(double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (fd_ >= 0 && Clock::now() < deadline) read_some(50);
        if (fd_ >= 0) ::kill(pid_, SIGKILL);
        return finish();
    }
    std::vector<std::string> with(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }

    std::vector<std::string> lines;

private:
    void read_some(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return;
        char buf[512];
        const auto n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        partial_.append(buf, static_cast<std::size_t>(n));
        for (auto at = partial_.find('\n'); at != std::string::npos; at = partial_.find('\n')) {
            lines.push_back(partial_.substr(0, at));
            partial_.erase(0, at + 1);
        }
    }
    int finish() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        while (fd_ >= 0) read_some(0);  // what it printed before it died
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int pid_ = -1;
    int fd_ = -1;
    std::string partial_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(WeeklyOutboxKilled, FiftyKillsBetweenAdmissionAndSubmissionLoseNothingAndCountNothingTwice) {
    TempDir data;
    LocalGameServer server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.control({{"op", "weekly"}, {"now", NOW}, {"anchor", ANCHOR}}));
    {
        Driver setup("setup", server.port(), data);
        ASSERT_EQ(setup.wait(20), 0) << joined(setup.lines);
    }
    // One whole attempt measures its two parts from "started": the admission up to the capture on
    // disk, then the submission, the commit and the cloud sync. Half the kills are drawn in
    // each, so both the admission's and the result's way through the outbox are cut often.
    double captured_at = 0, span = 0;
    {
        Driver whole("attempt", server.port(), data);
        ASSERT_TRUE(whole.wait_for("started", 20)) << joined(whole.lines);
        const auto from = Clock::now();
        ASSERT_TRUE(whole.wait_for("captured", 20)) << joined(whole.lines);
        captured_at = std::chrono::duration<double>(Clock::now() - from).count();
        ASSERT_EQ(whole.wait(20), 0) << joined(whole.lines);
        span = std::chrono::duration<double>(Clock::now() - from).count();
    }
    std::mt19937 draw(20270101);
    std::uniform_real_distribution<double> admitting(0.0, captured_at), submitting(captured_at, span);
    std::set<std::string> on_disk;  // tickets whose result reached the outbox
    int admitted_before_kill = 0, captured_before_kill = 0;
    const auto started = Clock::now();
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            Driver attempt("attempt", server.port(), data);
            ASSERT_TRUE(attempt.wait_for("started", 20)) << joined(attempt.lines);
            std::this_thread::sleep_for(std::chrono::duration<double>(run % 2 ? submitting(draw) : admitting(draw)));
            attempt.kill();
            for (const auto& t : attempt.with("captured ")) on_disk.insert(t);
            admitted_before_kill += !attempt.with("admitted ").empty();
            captured_before_kill += !attempt.with("captured ").empty();
        }
        Driver resume("resume", server.port(), data);
        ASSERT_EQ(resume.wait(40), 0) << joined(resume.lines);
        ASSERT_FALSE(resume.with("drained").empty()) << joined(resume.lines);
        for (const auto& t : resume.with("queued ")) on_disk.insert(t);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("fifty kills in %.1f s (capture at %.3f s, end at %.3f s): %d after the admission, %d after the capture\n",
                seconds, captured_at, span, admitted_before_kill, captured_before_kill);

    const Record attempts = records::get_record(records::get_record(records::get_record(server.state(), "modules"), "weekly"), "attempts");
    int committed = 0;
    for (const auto& [id, attempt] : attempts.items()) {
        const std::string state = records::get_text(attempt, "state");
        EXPECT_TRUE(state == "committed" || state == "cancelled") << id << " left " << state;
        EXPECT_LE(records::get_int(attempt, "submissions"), 1) << id;
        committed += state == "committed";
    }
    for (const auto& ticket : on_disk) {
        const Record attempt = records::get_record(attempts, ticket);
        EXPECT_EQ(records::get_text(attempt, "state"), "committed") << ticket;
        EXPECT_EQ(records::get_int(attempt, "submissions"), 1) << ticket;
    }
    // The calibration's attempt counts too. Each won attempt of the week earns 100 XP, the first
    // 25 more for its badge: the ledger holds each committed attempt's XP once, and one server
    // round per committed attempt.
    Driver last("resume", server.port(), data);
    ASSERT_EQ(last.wait(40), 0);
    const auto totals = last.with("drained xp ");
    ASSERT_EQ(totals.size(), 1u);
    std::istringstream in(totals[0]);
    long xp = 0, rounds = 0;
    std::string word;
    in >> xp >> word >> rounds;
    EXPECT_EQ(xp, 100L * committed + 25) << totals[0];
    EXPECT_EQ(rounds, committed) << totals[0];
    EXPECT_GT(captured_before_kill, 0) << "no kill came after a capture: nothing was resumed";
}

}  // namespace
}  // namespace velkstra::test_support
