// The built program driven through its test hooks: a first start in English chosen from the
// language picker (then a guest who skips the age question), a round started from the garage and paused, each screen read back from the
// control-tree dumps; then the next start, and scripts that cannot run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/ui_dump_reader.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using velkstra::Record;

namespace {

using velkstra::test_support::read_dump;

using velkstra::test_support::ProgramRun;

// `prefix` runs the program under another command (xvfb-run for a window).
ProgramRun run(const velkstra::test_support::TempDir& data, const std::string& args, const std::string& prefix = {}) {
    // The unset display variables keep a run from opening a window on the caller's screen;
    // xvfb-run in `prefix` comes after env, so the display it sets up still reaches the program.
    // XDG_DATA_HOME puts saved files in `data`, so two runs given the same TempDir share them and
    // a new TempDir means a first start. A run that hangs is ended by timeout after 120 seconds
    // with exit code 124, which fails the exit code checks. Standard error is merged in, so
    // messages can be searched for in `out`.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
                          data.path().string() + "' timeout 120 " + prefix + " '" + VELKSTRA_BINARY + "' " + args + " 2>&1";
    return velkstra::test_support::run_command(command);
}

// Each call overwrites the same script.jsonl, so a directory holds one script at a time: call it
// again only once the run that reads the earlier script has ended.
std::string script(const velkstra::test_support::TempDir& data, const std::string& lines) {
    const auto path = data / "script.jsonl";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the program.
    std::ofstream(path) << lines;
    return path.string();
}

// Null means the dump has no control of that name, and the tests use it to check that a screen is
// gone as well as that one is there.
const Record* find(const Record& dump, const std::string& name) { return velkstra::test_support::find_control(dump, name); }

}  // namespace

TEST(UiHooks, AFirstStartInEnglishFromThePickerToThePause) {
    velkstra::test_support::TempDir data;
    const std::string picker = (data / "picker.json").string(), garage = (data / "garage.json").string();
    const std::string paused = (data / "paused.json").string(), end = (data / "end.json").string();
    // Escape and Back come before the first dump, so that dump shows whether the picker survived
    // them. From 1.1 to 6.0 the script leaves the round alone; the second Escape then pauses it,
    // and the quit at 6.5 comes while it is still paused.
    const ProgramRun r = run(data, "--headless --ui-dump=" + end + " --ui-script=" +
                                       script(data, "{\"at\": 0.3, \"key\": \"escape\"}\n"
                                                    "{\"at\": 0.4, \"key\": \"back\"}\n"
                                                    "{\"at\": 0.5, \"dump\": \"" + picker + "\"}\n"
                                                    "{\"at\": 0.6, \"tap\": \"Language_en\"}\n"
                                                    "{\"at\": 0.7, \"tap\": \"ContinueGuest\"}\n"
                                                    "{\"at\": 0.8, \"tap\": \"AgeSecondary\"}\n"
                                                    "{\"at\": 0.9, \"dump\": \"" + garage + "\"}\n"
                                                    "{\"at\": 1.0, \"tap\": \"HomePlay\"}\n"
                                                    "{\"at\": 1.05, \"tap\": \"HomeMode_solo\"}\n"
                                                    "{\"at\": 1.1, \"tap\": \"ModeAction\"}\n"
                                                    "{\"at\": 6.0, \"key\": \"escape\"}\n"
                                                    "{\"at\": 6.2, \"dump\": \"" + paused + "\"}\n"
                                                    "{\"at\": 6.5, \"quit\": true}\n"));
    // A tap on a control that is not visible ends the program with code 4 (see
    // ScriptsThatCannotRun), so 0 also says that the taps found their controls.
    ASSERT_EQ(r.exit_code, 0) << r.out;

    // The picker of a first start stays through Escape and Back, and has no way back.
    const Record first = read_dump(picker);
    // Fatal, because the rect below is read through this same lookup.
    ASSERT_NE(find(first, "Language_en"), nullptr) << first.dump(1);
    EXPECT_NE(find(first, "Language_fr"), nullptr);
    EXPECT_EQ(find(first, "LanguageBack"), nullptr);
    EXPECT_EQ((*find(first, "Language_fr"))["text"], "FR\nFrançais");
    const Record& rect = (*find(first, "Language_en"))["rect"];
    EXPECT_GT(rect[2].get<double>(), 100.0);

    // EN writes only the locale.
    std::ifstream cfg(data / "velkstra" / "language.cfg");
    // A missing file gives an empty string here, for which find returns npos, so both checks below
    // fail instead of passing by accident.
    const std::string saved{std::istreambuf_iterator<char>(cfg), std::istreambuf_iterator<char>()};
    EXPECT_EQ(saved.find("[language]"), 0u) << saved;
    EXPECT_NE(saved.find("locale=\"en\""), std::string::npos) << saved;

    const Record menu = read_dump(garage);
    EXPECT_EQ(find(menu, "LanguagePickerScreen"), nullptr);
    ASSERT_NE(find(menu, "HomePlay"), nullptr) << menu.dump(1);
    EXPECT_EQ((*find(menu, "HomePlay"))["text"], "PLAY  ›");

    const Record pause = read_dump(paused);
    ASSERT_NE(find(pause, "Resume"), nullptr) << pause.dump(1);
    EXPECT_EQ((*find(pause, "Resume"))["text"], "RESUME");
    EXPECT_EQ((*find(pause, "RoundClockTitle"))["text"], "TIME LEFT");
    // The dump at exit is written too.
    EXPECT_NE(find(read_dump(end), "PausePanel"), nullptr);

    // The next start shows no picker.
    const std::string again = (data / "again.json").string();
    // The same `data` is used again and the script taps nothing, so only what the first run saved
    // can bring this one straight to the garage.
    const ProgramRun next = run(data, "--headless --ui-script=" +
                                          script(data, "{\"at\": 0.5, \"dump\": \"" + again + "\"}\n{\"at\": 0.6, \"quit\": true}\n"));
    ASSERT_EQ(next.exit_code, 0) << next.out;
    const Record second = read_dump(again);
    EXPECT_EQ(find(second, "LanguagePickerScreen"), nullptr);
    ASSERT_NE(find(second, "HomePlay"), nullptr);
    EXPECT_EQ((*find(second, "HomePlay"))["text"], "PLAY  ›");
}

TEST(UiHooks, ScriptsThatCannotRun) {
    struct Case {
        const char* lines;
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {"{\"at\": 0, \"dump\": \"/tmp/x.json\"}\n{\"at\": 1, \"tap\": }\n", 2, "line 2: not_json"},
        {"{\"at\": 0.2, \"tap\": \"NoSuchControl\"}\n{\"at\": 0.3, \"quit\": true}\n", 4, "no visible control named \"NoSuchControl\""},
    };
    for (const Case& c : cases) {
        // A directory of its own makes each case a first start, untouched by what the other left
        // behind.
        velkstra::test_support::TempDir data;
        const ProgramRun r = run(data, "--headless --ui-script=" + script(data, c.lines));
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    velkstra::test_support::TempDir data;
    const ProgramRun help = run(data, "--help");
    EXPECT_NE(help.out.find("--ui-script=FILE"), std::string::npos);
    EXPECT_NE(help.out.find("--ui-dump=FILE"), std::string::npos);
}

TEST(UiHooks, TheServerShowsNothingAndWritesNothing) {
    velkstra::test_support::TempDir data;
    const std::string dump = (data / "server.json").string(), job = (data / "job.json").string();
    std::ofstream(job) << R"({"id": "s", "match_id": "m", "worker_token": "t", "options": {"participants": 1},
                             "players": [{"pid": "a", "name": "Alice", "vehicle": 1}]})";
    // Both hooks name the same file, so the record read below is whichever dump was written last.
    const ProgramRun r = run(data, "--server --job=" + job + " --ui-dump=" + dump + " --ui-script=" +
                                       script(data, "{\"at\": 0.5, \"dump\": \"" + dump + "\"}\n{\"at\": 0.6, \"quit\": true}\n"));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Record shown = read_dump(dump);
    // A dump with no "controls" key must not pass for an empty screen, so the key is required
    // before the list is checked.
    ASSERT_TRUE(shown.contains("controls")) << shown.dump();
    EXPECT_TRUE(shown["controls"].empty()) << "no control at all, the language picker and the age screen among them\n" << shown.dump(1);
    // This is the folder where the first test finds language.cfg. The job, script and dump files
    // lie beside it, so they do not disturb the check.
    EXPECT_FALSE(std::filesystem::exists(data / "velkstra")) << "no pilot, language or setting file";
}

TEST(UiHooks, TheSameHooksInAWindow) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    velkstra::test_support::TempDir data;
    const std::string dump = (data / "window.json").string();
    // A window's frames can be long: a few dumps (one action a frame) leave the login screen the
    // frames it takes to close before the garage is tapped.
    std::string settle;
    // All eight share one time, yet take a frame each: if AgeConfirm runs in frame n, the dumps
    // fill n+1 to n+8 and HomePlay comes at n+9 at the earliest, however long the frames are. They
    // overwrite one file that is not read.
    for (int i = 0; i < 8; ++i) settle += "{\"at\": 1.0, \"dump\": \"" + (data / "settle.json").string() + "\"}\n";
    const ProgramRun r = run(data, "--ui-dump=" + dump + " --ui-script=" +
                                       script(data, "{\"at\": 0.5, \"tap\": \"Language_fr\"}\n"
                                                    "{\"at\": 0.6, \"tap\": \"ContinueGuest\"}\n"
                                                    "{\"at\": 0.8, \"tap\": \"AgeRange_25_34\"}\n"
                                                    "{\"at\": 0.9, \"tap\": \"AgeConfirm\"}\n" +
                                                    settle +
                                                    "{\"at\": 1.6, \"tap\": \"HomePlay\"}\n"
                                                    "{\"at\": 1.8, \"tap\": \"HomeMode_solo\"}\n"
                                                    "{\"at\": 2.4, \"tap\": \"Mode_coliseum\"}\n"
                                                    "{\"at\": 2.8, \"tap\": \"Mode_ramp\"}\n"
                                                    "{\"at\": 3.2, \"tap\": \"ModeAction\"}\n"
                                                    "{\"at\": 5.0, \"quit\": true}\n"),
                             "xvfb-run -a");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // This comes after the exit code check, so a run without a window must still end well before
    // the test is skipped.
    if (r.out.find("renderer gl x11") == std::string::npos) GTEST_SKIP() << "no window on this machine: " << r.out;
    const Record end = read_dump(dump);
    // The mode chooser started a King round: the HUD shows and the menu is gone.
    ASSERT_NE(find(end, "GameUI"), nullptr) << end.dump(1);
    // An empty dump would lack these two controls as well, which is why GameUI is required first.
    EXPECT_EQ(find(end, "ModeAction"), nullptr);
    EXPECT_EQ(find(end, "LanguagePickerScreen"), nullptr);
}
