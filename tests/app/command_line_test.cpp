// The program's command line as a person meets it: help, refusals, and runs that end on a
// signal through the program's own quit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

namespace {

// Runs the program with `args` (stderr joined to stdout); `signal_after` > 0 sends `signal`
// after that many seconds.
using velkstra::test_support::ProgramRun;

ProgramRun run(const std::string& args, int signal_after = 0, const std::string& signal = "TERM",
               const std::string& env = "") {
    velkstra::test_support::TempDir data;
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u AGONES_SDK_HTTP_PORT SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                          data.path().string() + "' " + env + " ";
    command += signal_after > 0 ? "timeout --preserve-status -s " + signal + " " + std::to_string(signal_after) + " "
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
        // A mistyped or invented option would otherwise run the game as if nothing was asked.
        {"--headless --bogus", 2, "unknown option \"--bogus\""},
        {"--headless --data-dir=/tmp/elsewhere", 2, "unknown option \"--data-dir=/tmp/elsewhere\""},
        {"--scene=coliseum/lab --cars=abc", 2, "--cars= takes a number of cars"},
        {"--scene=coliseum/lab --cars=30", 2, "(not \"--cars=30\")"},
        {"--scene=fugitif/match --fugitif-port=99999", 2, "--fugitif-port= takes a port number"},
        // The server plays the match of a job, and a job is the server's only.
        {"--server", 2, "add --job=FILE"},
        {"--headless --job=job.json", 2, "add --server"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        // Every refusal shows how to call the program; so does --help, with how the data folder
        // is chosen (the only way there is: the environment).
        if (c.exit_code == 2 || std::string(c.args) == "--help") {
            EXPECT_NE(r.out.find("usage: velkstra"), std::string::npos) << c.args << "\n" << r.out;
        }
    }
    EXPECT_NE(run("--help").out.find("XDG_DATA_HOME=DIR"), std::string::npos);
}

TEST(CommandLine, HeadlessAndServerRunsEndOnSigtermAndSayWhatTheyDo) {
    velkstra::test_support::TempDir jobs;
    const std::string job = (jobs / "king.json").string();
    std::ofstream(job) << R"({"id": "s-1", "match_id": "m-1", "worker_token": "t", "options": {"participants": 2},
                             "players": [{"pid": "a", "name": "Alice", "vehicle": 1},
                                         {"pid": "b", "bot": true, "name": "Robot", "vehicle": 2}]})";
    // Without a game server configured the instance plays against the relay's stand-in: nobody
    // can join within 3 s, no report yet, and SIGTERM ends it.
    const ProgramRun server = run("--server --job=" + job, 3, "TERM", "QZ_WORKER_DEVICE_ID=worker-secret-4242");
    EXPECT_EQ(server.exit_code, 0) << server.out;
    EXPECT_NE(server.out.find("no relay link yet"), std::string::npos) << server.out;
    EXPECT_NE(server.out.find("stopping on signal"), std::string::npos) << server.out;
    EXPECT_EQ(server.out.find("QZ_GLOBAL_RESULT"), std::string::npos) << server.out;
    EXPECT_EQ(server.out.find("renderer"), std::string::npos) << "the server makes no renderer\n" << server.out;
    EXPECT_EQ(server.out.find("worker-secret-4242"), std::string::npos) << "the worker's credential is never shown";
    // With one it joins the game server's relay; none answers on this loopback port, so the match
    // is abandoned once, and the worker's credential is never shown.
    const ProgramRun relay = run("--server --job=" + job + " --qz-global-local=65533", 3, "TERM", "QZ_WORKER_DEVICE_ID=worker-secret-4242");
    EXPECT_EQ(relay.exit_code, 0) << relay.out;
    EXPECT_NE(relay.out.find("QZ_GLOBAL_RESULT {\"abandoned\":true}"), std::string::npos) << relay.out;
    EXPECT_EQ(relay.out.find("worker-secret-4242"), std::string::npos) << "the worker's credential is never shown";

    const ProgramRun headless = run("--headless", 3);
    EXPECT_EQ(headless.exit_code, 0) << headless.out;
    EXPECT_NE(headless.out.find("renderer null"), std::string::npos) << "headless draws nothing\n" << headless.out;

    // A closed terminal ends the run the same way, not by killing it mid-save.
    const ProgramRun hung_up = run("--headless", 3, "HUP");
    EXPECT_EQ(hung_up.exit_code, 0) << hung_up.out;
    EXPECT_NE(hung_up.out.find("stopping on signal 1"), std::string::npos) << hung_up.out;
}

TEST(CommandLine, TheServerReadsItsJobFromStandardInputAndReportsWhatItCannotHostOnce) {
    struct Case {
        const char* job;
        const char* says;
        const char* env;
    };
    const char* king = R"({"id": "s-4", "match_id": "m", "worker_token": "t", "options": {"participants": 1},
                           "players": [{"pid": "a", "name": "A", "vehicle": 1}]})";
    const Case cases[] = {
        {R"({"id": "s-2", "mode": "coliseum", "match_id": "m", "worker_token": "t",
             "players": [{"pid": "a", "name": "A", "vehicle": 1}]})",
         // Hosted by the mode host, which finds ten seats wanted (the default count) for one.
         "(seat_count)", "QZ_WORKER_DEVICE_ID=w"},
        {R"({"id": "s-3", "match_id": "m", "worker_token": "t", "options": {"participants": 3},
             "players": [{"pid": "a", "name": "A", "vehicle": 1}]})",
         "(seat_count)", "QZ_WORKER_DEVICE_ID=w"},
        {"{\"id\":", "(not_json)", "QZ_WORKER_DEVICE_ID=w"},
        // A good job without the worker's identity: its link cannot open.
        {king, "Identité du serveur manquante.", "QZ_WORKER_DEVICE_ID="},
    };
    for (const Case& c : cases) {
        velkstra::test_support::TempDir jobs;
        const std::string job = (jobs / "job.json").string();
        std::ofstream(job) << c.job;
        // The report comes at once; the instance then waits for its launcher's SIGTERM.
        const ProgramRun r = run("--server --job=- < '" + job + "'", 2, "TERM", c.env);
        EXPECT_EQ(r.exit_code, 0) << c.job << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.job << "\n" << r.out;
        EXPECT_EQ(r.out.find("mode_not_hosted"), std::string::npos) << "every mode has its host\n" << r.out;
        const std::string line = "QZ_GLOBAL_RESULT {\"abandoned\":true}\n";
        const std::size_t at = r.out.find(line);
        EXPECT_NE(at, std::string::npos) << c.job << "\n" << r.out;
        EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "one report\n" << r.out;
    }
    const ProgramRun absent = run("--server --job=/nonexistent/job.json", 2);
    EXPECT_EQ(absent.exit_code, 0) << absent.out;
    EXPECT_NE(absent.out.find("(unreadable)"), std::string::npos) << absent.out;
    EXPECT_NE(absent.out.find("QZ_GLOBAL_RESULT {\"abandoned\":true}"), std::string::npos) << absent.out;
    // Under the orchestrator the job is the GameServer's.
    const ProgramRun both = run("--server --job=-", 0, "TERM", "AGONES_SDK_HTTP_PORT=9358");
    EXPECT_EQ(both.exit_code, 2) << both.out;
    EXPECT_NE(both.out.find("drop --job="), std::string::npos) << both.out;
}
