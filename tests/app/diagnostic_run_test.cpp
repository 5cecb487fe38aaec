// Runs the built program's diagnostic round headless and reads its status line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using velkstra::Record;

using velkstra::test_support::ProgramRun;
using velkstra::test_support::run_command;

// Starts the built program's diagnostic round as a child process and checks what it prints, what
// it leaves on disk and how it ends. The first test reads the JSON status line, repeats the run
// and then looks for files in the data folder. The others cover the choice between screenshot and
// status line, and a start with an empty assets folder. Each test has its own temporary folder,
// shared by the runs inside it.
TEST(DiagnosticRun, PrintsOneStatusLineWithPlausibleValuesAndSavesNothing) {
    velkstra::test_support::TempDir data;
    // Both XDG_DATA_HOME and HOME point into the temporary folder, so a file saved under either
    // one is found by the walk at the end of the test.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                                data.path().string() + "' HOME='" + data.path().string() + "' timeout 60 '" +
                                VELKSTRA_BINARY + "' --diagnostic 2>/dev/null";
    const ProgramRun r = run_command(command);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string line;
    int lines = 0;
    for (std::size_t start = 0; start < r.out.size();) {
        const std::size_t end = r.out.find('\n', start);
        const std::string text = r.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A status line is recognised by its opening brace; the empty check comes first because
        // front() needs at least one character.
        if (!text.empty() && text.front() == '{') {
            line = text;
            ++lines;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(lines, 1) << r.out;
    EXPECT_EQ(line.find(' '), std::string::npos) << "compact JSON";
    // The diagnostic round is seeded: another run prints the very same line.
    const ProgramRun again = run_command(command);
    EXPECT_NE(again.out.find(line), std::string::npos) << again.out;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the next check instead of throwing.
    const Record status = Record::parse(line, nullptr, false);
    ASSERT_TRUE(status.is_object()) << line;
    std::vector<std::string> keys;
    for (const auto& [key, value] : status.items()) keys.push_back(key);
    // Compares the whole list, so an added, renamed or absent field fails, as does a different
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{"car_position", "hold", "on_deck", "scene_runs", "speed"}));

    const Record& position = status["car_position"];
    ASSERT_TRUE(position.is_array());
    ASSERT_EQ(position.size(), 3u);
    for (const auto& c : position) ASSERT_TRUE(c.is_number());
    // Inside the docks' fences, above the floor.
    EXPECT_LT(std::abs(position[0].get<double>()), 96.0);
    EXPECT_LT(std::abs(position[2].get<double>()), 55.0);
    // Index 1 is the height; the horizontal bounds above use indexes 0 and 2.
    EXPECT_GT(position[1].get<double>(), -5.0);
    EXPECT_LT(position[1].get<double>(), 20.0);
    ASSERT_TRUE(status["hold"].is_number());
    EXPECT_GE(status["hold"].get<double>(), 0.0);
    EXPECT_LE(status["hold"].get<double>(), 5.0);
    EXPECT_TRUE(status["on_deck"].is_boolean());
    EXPECT_EQ(status["scene_runs"], true);
    ASSERT_TRUE(status["speed"].is_number());
    EXPECT_GE(status["speed"].get<double>(), 0.0);
    EXPECT_LT(status["speed"].get<double>(), 60.0);
    // No registry, no pilot file, no ledger.
    std::vector<std::string> written;
    // The walk also lists directories, so even an empty folder left by either of the two runs
    // counts as something written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path()))
        written.push_back(entry.path().string());
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(written.empty()) << written.front();
}

TEST(DiagnosticRun, ScreenshotComesFirstAndAnEmptyCapturePathTakesNone) {
    velkstra::test_support::TempDir data;
    const std::string shot = (data.path() / "shot.png").string();
    struct Case {
        // Owns its text because the first case is put together at run time from the path in shot.
        std::string args;
        bool status_line;
        bool screenshot;
    };
    const Case cases[] = {{"--diagnostic --capture='" + shot + "'", false, true},
                          {"--diagnostic --capture=", true, false}};
    for (const Case& c : cases) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
                                    data.path().string() + "' timeout 300 '" + VELKSTRA_BINARY + "' " + c.args +
                                    " 2>/dev/null";
        const ProgramRun r = run_command(command);
        // Compares presence with the expected flag, so a line that should not appear fails just as
        // an absent one does.
        EXPECT_EQ(r.out.find("{\"car_position\"") != std::string::npos, c.status_line) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out.find("SCREENSHOT_RESULT ") != std::string::npos, c.screenshot) << c.args << "\n" << r.out;
        if (c.screenshot) {
            EXPECT_NE(r.out.find("SCREENSHOT_RESULT 0"), std::string::npos) << r.out;
            EXPECT_TRUE(std::filesystem::exists(shot));
        }
    }
}

TEST(DiagnosticRun, MissingCarModelsStopTheProgramWithTheirNames) {
    velkstra::test_support::TempDir data;
    const std::filesystem::path assets = data.path() / "assets";
    // The folder exists but stays empty, so the assets location is valid and only its contents are
    // lacking.
    std::filesystem::create_directories(assets);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                                data.path().string() + "' VELKSTRA_ASSETS_DIR='" + assets.string() + "' timeout 60 '" +
                                VELKSTRA_BINARY + "' --diagnostic 2>&1";
    // This command joins stderr to stdout, unlike the others in these tests, so the error text is
    // found on whichever stream it is printed.
    const ProgramRun r = run_command(command);
    // A timeout would also give a non-zero code, so the text checks below are what tie the stop to
    // the models.
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Missing vehicle model files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tractor_cartoon_v1.glb"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("{\"car_position\""), std::string::npos) << r.out;
}
