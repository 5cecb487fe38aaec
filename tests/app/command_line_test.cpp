// The program's command line as a person meets it: help, refusals, and runs that end on a
// signal through the program's own quit.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace {

// Runs the program with `args` (stderr joined to stdout); `signal_after` > 0 sends SIGTERM after
// that many seconds.
using velkstra::test_support::ProgramRun;

ProgramRun run(const std::string& args, int signal_after = 0) {
    velkstra::test_support::TempDir data;
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                          data.path().string() + "' ";
    command += signal_after > 0 ? "timeout --preserve-status -s TERM " + std::to_string(signal_after) + " "
                                : std::string("timeout 60 ");
    command += std::string("'") + VELKSTRA_BINARY + "' " + args + " 2>&1";
    return velkstra::test_support::run_command(command);
}

}  // namespace

TEST(CommandLine, HelpAndRefusalsAnswerAtOnce) {
    struct Case {
        const char* args;
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "--diagnostic"},
        {"--version", 0, "Velkstra"},
        // A capture pictures the diagnostic round; alone it would wait for a round forever.
        {"--headless --capture=shot.png", 2, "add --diagnostic"},
        {"--server --diagnostic --capture=shot.png", 2, "--server"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(CommandLine, HeadlessAndServerRunsEndOnSigtermAndSayWhatTheyDo) {
    const ProgramRun server = run("--server", 3);
    EXPECT_EQ(server.exit_code, 0) << server.out;
    EXPECT_NE(server.out.find("no connection is accepted"), std::string::npos) << server.out;
    EXPECT_NE(server.out.find("stopping on signal"), std::string::npos) << server.out;

    const ProgramRun headless = run("--headless", 3);
    EXPECT_EQ(headless.exit_code, 0) << headless.out;
    EXPECT_NE(headless.out.find("renderer null"), std::string::npos) << "headless draws nothing\n" << headless.out;
}
