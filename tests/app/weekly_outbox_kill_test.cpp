// The weekly outbox across real process deaths: a program (app/weekly_outbox_driver.cpp) admits
// an attempt, captures its result and submits it against the local game server, and is killed
// with SIGKILL at a drawn point between its admission and the server's answer, fifty times (a
// point drawn after its work is done lets it exit on its own instead: a kill there would land in
// a sanitized build's leak check); after each run a fresh one on the same data directory resumes
// the outbox to empty. In the end every attempt the server admitted is answered, every result
// that reached the disk was committed exactly once, and the pilot's ledger holds exactly the XP
// and server rounds of the committed attempts.
//
// Under the sanitizer pass (VELKSTRA_KILLED_REPORTS names a folder) each driver writes its
// sanitizer reports into a folder of its own there. A driver that has begun a report is not
// killed but left to end, and the test fails; a driver that is killed gets a note "killed" in its
// folder first, so that a report the kill cut short is told apart from a real one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/record.hpp"
#include "support/local_game_server.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

namespace velkstra::test_support {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t ANCHOR = 1767571200;
constexpr std::int64_t NOW = ANCHOR + 604800 + 3600;  // week 1: a King challenge

// `options` (a sanitizer's option string) with its log_path set to `path`.
std::string with_log_path(const std::string& options, const std::string& path) {
    std::string out;
    std::size_t from = 0;
    while (from <= options.size()) {
        const auto end = std::min(options.find(':', from), options.size());
        const std::string option = options.substr(from, end - from);
        if (!option.empty() && option.rfind("log_path=", 0) != 0) out += option + ":";
        from = end + 1;
    }
    return out + "log_path=" + path;
}

// The folder of the next driver's sanitizer reports, made empty; empty outside the sanitizer pass.
std::filesystem::path reports_folder() {
    const char* root = std::getenv("VELKSTRA_KILLED_REPORTS");
    if (!root || !*root) return {};
    static int made = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test ? test->test_suite_name() : "test") + "." + (test ? test->name() : "") + "." +
                             std::to_string(getpid()) + "." + std::to_string(++made);
    std::filesystem::path folder = std::filesystem::path(root) / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// One run of the driver, its standard output read line by line.
class Driver {
public:
    Driver(const std::string& mode, int port, const TempDir& data) : reports_(reports_folder()) {
        std::vector<std::pair<const char*, std::string>> options;  // made before the fork
        if (!reports_.empty()) {
            for (const auto& [variable, prefix] : {std::pair{"ASAN_OPTIONS", "asan"}, std::pair{"UBSAN_OPTIONS", "ubsan"}}) {
                const char* now = std::getenv(variable);
                options.emplace_back(variable, with_log_path(now ? now : "", (reports_ / prefix).string()));
            }
        }
        int out[2], in[2];
        if (pipe(out) != 0) return;
        if (pipe2(in, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(in[0], 0);
            close(out[0]);
            close(out[1]);
            for (const auto& [variable, value] : options) setenv(variable, value.c_str(), 1);
            setenv("XDG_DATA_HOME", data.path().c_str(), 1);
            setenv("VELKSTRA_SERVER_KEY", LocalGameServer::SERVER_KEY, 1);
            const std::string p = std::to_string(port);
            execl(VELKSTRA_WEEKLY_DRIVER, VELKSTRA_WEEKLY_DRIVER, mode.c_str(), p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        fd_ = out[0];
        in_ = in[1];
    }
    ~Driver() {
        kill();
        if (fd_ >= 0) close(fd_);
        release();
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
    // Whether a line starting with `prefix` came, reading what already waits in the pipe.
    bool printed(const std::string& prefix) {
        while (fd_ >= 0 && read_some(0)) {
        }
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Kills the program (if it still runs) and keeps what it had printed. One that has begun a
    // sanitizer report of its own is left to finish it and end instead (a failure).
    void kill() {
        if (pid_ <= 0) return;
        if (reporting()) {
            ADD_FAILURE() << "the driver " << pid_ << " wrote a sanitizer report in " << reports_.string();
            wait(30);
            return;
        }
        sigkill();
        finish();
    }
    // Lets the program end once its work is done (it waits for the end of its standard input).
    void release() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    // Waits for the program's own end (killed after `seconds`); its exit code, -1 when killed.
    int wait(double seconds) {
        release();
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (fd_ >= 0 && Clock::now() < deadline) read_some(50);
        if (fd_ >= 0) sigkill();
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
    // Whether the program has begun a sanitizer report (the runtime makes the file when it starts
    // writing one).
    bool reporting() const {
        if (reports_.empty()) return false;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(reports_, ignored))
            if (entry.path().filename() != "killed") return true;
        return false;
    }
    // SIGKILL, noted first beside the program's reports: one that appears now was cut short by it.
    void sigkill() {
        if (!reports_.empty() && !reporting()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::ofstream(reports_ / "killed") << (test ? std::string(test->test_suite_name()) + "." + test->name() : "a test")
                                               << " sent SIGKILL to " << pid_ << "\n";
        }
        ::kill(pid_, SIGKILL);
    }
    // Reads what waits (up to `ms`); false when nothing came.
    bool read_some(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[512];
        const auto n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        partial_.append(buf, static_cast<std::size_t>(n));
        for (auto at = partial_.find('\n'); at != std::string::npos; at = partial_.find('\n')) {
            lines.push_back(partial_.substr(0, at));
            partial_.erase(0, at + 1);
        }
        return true;
    }
    int finish() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        while (fd_ >= 0) read_some(0);  // what it printed before it died
        std::error_code ignored;
        if (!reports_.empty() && !reporting()) std::filesystem::remove_all(reports_, ignored);  // only reports are kept
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path reports_;  // empty outside the sanitizer pass
    int pid_ = -1;
    int fd_ = -1;
    int in_ = -1;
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
    int admitted_before_kill = 0, captured_before_kill = 0, ended = 0;
    const auto started = Clock::now();
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        {
            Driver attempt("attempt", server.port(), data);
            ASSERT_TRUE(attempt.wait_for("started", 20)) << joined(attempt.lines);
            std::this_thread::sleep_for(std::chrono::duration<double>(run % 2 ? submitting(draw) : admitting(draw)));
            // A point after the work is done is left to the program's own end, where the exit and
            // its leak check must pass: the kill comes only while the attempt still works.
            if (attempt.printed("done")) {
                ASSERT_EQ(attempt.wait(20), 0) << joined(attempt.lines);
                ++ended;
            } else {
                attempt.kill();
                admitted_before_kill += !attempt.with("admitted ").empty();
                captured_before_kill += !attempt.with("captured ").empty();
            }
            for (const auto& t : attempt.with("captured ")) on_disk.insert(t);
        }
        Driver resume("resume", server.port(), data);
        ASSERT_EQ(resume.wait(40), 0) << joined(resume.lines);
        ASSERT_FALSE(resume.with("drained").empty()) << joined(resume.lines);
        for (const auto& t : resume.with("queued ")) on_disk.insert(t);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("fifty runs in %.1f s (capture at %.3f s, end at %.3f s): %d ended on their own, of the kills %d after the "
                "admission, %d after the capture\n",
                seconds, captured_at, span, ended, admitted_before_kill, captured_before_kill);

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
