// The Fugitif stand-alone scenes from the command line: a headless round plays to its end and
// prints one status line, solo and as a duel; the round and the truck garage show the saved
// language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

namespace {

// The default argument is a temporary folder that lives until the full expression calling this
// ends, so a test that passes no data gets a new one for each run. Standard error is merged into
// the returned text, and a run cut off by timeout exits with 124.
std::string run(const std::string& args, int& exit_code, const velkstra::test_support::TempDir& data = {}) {
    const auto r = velkstra::test_support::run_command("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                                                       data.path().string() + "' timeout 120 '" + VELKSTRA_BINARY + "' " + args +
                                                       " 2>&1");
    exit_code = r.exit_code;
    return r.out;
}

TEST(FugitifCommandLine, HeadlessRoundsEndWithTheirStatusLine) {
    struct Case {
        const char* args;
        const char* pattern;
    };
    // The patterns are searched anywhere in the output. Survivors are capped by the trucks in
    // play: 0 or 1 solo, 0 to 2 in a duel.
    const Case cases[] = {
        {"--headless --scene=fugitif/match",
         R"(FUGITIF_MATCH variant=solo winner=none reason=(elimination|time_limit) tick=\d+ elapsed=[\d.]+ bots=4 alive=[01] distance=[\d.]+)"},
        {"--scene=fugitif/match --fugitif-duel --fugitif-no-ui",
         R"(FUGITIF_MATCH variant=duel winner=(0|1|draw) reason=(elimination|time_limit) tick=\d+ elapsed=[\d.]+ bots=8 alive=[012] distance=[\d.]+)"},
    };
    for (const Case& c : cases) {
        int code = -1;
        const std::string out = run(c.args, code);
        EXPECT_EQ(code, 0) << c.args << "\n" << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(c.pattern))) << c.args << "\n" << out;
    }
}

TEST(FugitifCommandLine, HelpNamesTheScene) {
    int code = -1;
    const std::string out = run("--help", code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("fugitif/match"), std::string::npos) << out;
    EXPECT_NE(out.find("--fugitif-duel"), std::string::npos) << out;
}

TEST(FugitifCommandLine, TheScenesShowTheSavedLanguage) {
    struct Case {
        const char* scene;
        const char* saved;  // nullptr: no choice saved yet
        const char* shown;
    };
    // The "fr" and unsaved rows expect the same text, so only the "en" rows prove that the saved
    // file is read.
    const Case cases[] = {
        {"fugitif/match", "en", "TIME REMAINING"},
        {"fugitif/match", "fr", "TEMPS RESTANT"},
        {"fugitif/match", nullptr, "TEMPS RESTANT"},
        {"fugitif/garage", "en", "TRUCK GARAGE"},
        {"fugitif/garage", "fr", "GARAGE CAMION"},
    };
    for (const Case& c : cases) {
        velkstra::test_support::TempDir data;
        std::filesystem::create_directories(data / "velkstra");
        // The folder must exist first, since ofstream creates none. The unnamed stream closes at
        // the end of the statement, so the file is complete before the program starts.
        if (c.saved) std::ofstream(data / "velkstra" / "language.cfg") << "[language]\nlocale=\"" << c.saved << "\"\n";
        const auto script = data / "script.jsonl";
        std::ofstream(script) << "{\"at\": 0.1, \"wait\": \"" << c.shown << "\", \"timeout\": 20}\n{\"at\": 0.2, \"quit\": true}\n";
        int code = -1;
        // The same folder goes to the run, otherwise the program would start without the saved
        // language. The text is checked by the script's wait, so the exit code is the only thing
        // left to assert.
        const std::string out = run("--headless --scene=" + std::string(c.scene) + " --ui-script=" + script.string(), code, data);
        EXPECT_EQ(code, 0) << c.scene << " " << (c.saved ? c.saved : "(none)") << "\n" << out;
    }
}

}  // namespace
