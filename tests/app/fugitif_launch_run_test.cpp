// The built program from the mode chooser into a Fugitif round and back: the truck garage opens
// with the player's settings, the round counts down and gives its head start, a gas double tap
// fires the boost, the pause panel's quit returns to the garage, and the garage's back button to
// the mode chooser with Fugitif selected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_dump_reader.hpp"
#include "program_paths.hpp"

using velkstra::Record;

namespace {

// A missing control gives a placeholder instead of a null dereference, so the failed comparison
// names the control. A control that is found must hold a string under "text".
std::string text_in(const Record& dump, const std::string& name) {
    const Record* c = velkstra::test_support::find_control(dump, name);
    return c ? (*c)["text"].get<std::string>() : "<missing " + name + ">";
}

TEST(FugitifLaunchRun, FromTheModeChooserThroughARoundAndBack) {
    velkstra::test_support::TempDir data;
    // The script and the reads below build their paths here, so a dump is read from where the
    // program was told to write it.
    const auto path = [&](const char* name) { return (data / name).string(); };
    const auto script = data / "script.jsonl";
    // The times carry part of the test. The launch tap is at 2.2, so the dump at 3.0 falls in the
    // countdown and the one at 8.2, 6.0 s after the tap, in the head start. Moving a step, or
    // changing how long either phase lasts, can change the texts expected below.
    std::ofstream(script) << "{\"at\": 0.5, \"tap\": \"Language_fr\"}\n"
                             "{\"at\": 0.6, \"tap\": \"ContinueGuest\"}\n"
                             "{\"at\": 0.7, \"tap\": \"AgeSecondary\"}\n"
                             "{\"at\": 0.8, \"tap\": \"HomePlay\"}\n"
                             "{\"at\": 0.9, \"tap\": \"HomeMode_solo\"}\n"
                             "{\"at\": 1.0, \"tap\": \"Mode_fugitive\"}\n"
                             "{\"at\": 1.3, \"tap\": \"ModeAction\"}\n"
                             "{\"at\": 2.0, \"dump\": \"" + path("garage.json") + "\"}\n"
                             "{\"at\": 2.2, \"tap\": \"TruckGarageLaunch\"}\n"
                             "{\"at\": 3.0, \"dump\": \"" + path("countdown.json") + "\"}\n"
                             "{\"at\": 8.2, \"dump\": \"" + path("head_start.json") + "\"}\n"
                             // Two taps on consecutive frames: well inside the double-tap window.
                             "{\"at\": 8.6, \"tap\": \"FugitifPad_gas\"}\n"
                             "{\"at\": 8.6, \"tap\": \"FugitifPad_gas\"}\n"
                             "{\"at\": 8.8, \"dump\": \"" + path("boost.json") + "\"}\n"
                             "{\"at\": 9.0, \"key\": \"escape\"}\n"
                             "{\"at\": 9.3, \"dump\": \"" + path("pause.json") + "\"}\n"
                             "{\"at\": 9.5, \"tap\": \"Quit\"}\n"
                             "{\"at\": 10.0, \"dump\": \"" + path("back.json") + "\"}\n"
                             "{\"at\": 10.2, \"tap\": \"TruckGarageBack\"}\n"
                             "{\"at\": 11.0, \"dump\": \"" + path("menu.json") + "\"}\n"
                             "{\"at\": 11.2, \"quit\": true}\n";
    const auto r = velkstra::test_support::run_command(
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
        data.path().string() + "' timeout 240 '" + VELKSTRA_BINARY + "' --headless --ui-script=" + script.string() + " 2>&1");
    // This stops the test on failure, because a run that ended early may have left some of the
    // dumps read below unwritten.
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // Script complaints are looked for separately, so a failure here shows the output with the
    // line that went wrong.
    EXPECT_EQ(r.out.find("ui script line"), std::string::npos) << r.out;

    const Record garage = velkstra::test_support::read_dump(path("garage.json"));
    // Nothing was changed on the way in, so these are the settings of a new data folder. The 2 min
    // here is the 02:00 the round clock must show next.
    EXPECT_EQ(text_in(garage, "TruckGarageSettings"), "1 camion · 4 poursuivants · NORMAL · 2 min · 1 manche");
    EXPECT_EQ(text_in(garage, "TruckGarageLaunch"), "LANCER LA POURSUITE  ›");

    const Record countdown = velkstra::test_support::read_dump(path("countdown.json"));
    // The clock still shows the full two minutes at 3.0, so the countdown takes nothing from the
    // round.
    EXPECT_EQ(text_in(countdown, "RoundClock"), "02:00");
    EXPECT_EQ(text_in(countdown, "TruckStartHint"), "PRÉPARE-TOI À ACCÉLÉRER");
    EXPECT_EQ(text_in(countdown, "RearCaptionLeft"), "RÉTRO GAUCHE · P1");

    const Record head_start = velkstra::test_support::read_dump(path("head_start.json"));
    EXPECT_EQ(text_in(head_start, "TruckStartTitle"), "FONCE !");
    // The seconds in this hint depend on the dump's time, 8.2; a later dump would show a smaller
    // number or another text.
    EXPECT_EQ(text_in(head_start, "TruckStartHint"), "ACCÉLÈRE · POURSUITE DANS 3 s");

    const Record boost = velkstra::test_support::read_dump(path("boost.json"));
    EXPECT_EQ(text_in(boost, "FugitifFeedback"), "DÉFENSE ACTIVÉE · −50 ÉNERGIE");
    // The two texts must agree: 100 less the 50 spent leaves 50, so the pair of taps is charged
    // once.
    EXPECT_EQ(text_in(boost, "Energy"), "DÉFENSE · 50 / 100");

    const Record paused = velkstra::test_support::read_dump(path("pause.json"));
    // The panel is checked on its own, so a failure tells a pause that never opened from a quit
    // that did not lead back.
    EXPECT_NE(velkstra::test_support::find_control(paused, "Quit"), nullptr);

    const Record back = velkstra::test_support::read_dump(path("back.json"));
    // Both checks are needed: the first shows that the round was removed, the second that the
    // garage took its place.
    EXPECT_EQ(velkstra::test_support::find_control(back, "FugitifRoot"), nullptr) << "the match is gone";
    EXPECT_EQ(text_in(back, "TruckGarageLaunch"), "LANCER LA POURSUITE  ›");

    const Record menu = velkstra::test_support::read_dump(path("menu.json"));
    // The action button's label stands for the selected mode, so this text shows that the choice
    // of Fugitif survived the round and the way back.
    EXPECT_EQ(text_in(menu, "ModeAction"), "GARAGE CAMION  ›") << "the mode chooser, on Fugitif";
}

}  // namespace

namespace {

// A Fugitif round pictured as a King round is: --capture saves the frame 4.8 s into the race.
TEST(FugitifLaunchRun, CaptureSavesAPictureOfTheRound) {
    velkstra::test_support::TempDir data;
    const std::string picture = (data / "round.png").string();
    const auto r = velkstra::test_support::run_command(
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
        data.path().string() + "' timeout 240 '" + VELKSTRA_BINARY + "' --headless --scene=fugitif/match --capture=" + picture +
        " 2>&1");
    // This comes before the exit code check, so a machine that cannot render skips the test
    // whatever code the program ended with.
    if (r.out.find("no renderer") != std::string::npos) GTEST_SKIP() << "no headless GL here";
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("SCREENSHOT_RESULT 0"), std::string::npos) << r.out;
    // The size is a rough sign of a real picture, and exactly 10000 bytes would fail. If the file
    // is missing, file_size throws, which also fails the test.
    EXPECT_TRUE(std::filesystem::file_size(picture) > 10000) << picture;
}

}  // namespace
