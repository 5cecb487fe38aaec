// The built program from the mode chooser into the Coliseum and back: Coliseum is chosen, the
// arena opens with the player's launch and its race screen; leaving from the pause panel brings
// the menu back on the mode chooser with Coliseum selected, and a round played to its end shows
// its saved results (their level meter, and the cup over a victory), whose menu button goes home.
#include <gtest/gtest.h>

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

const Record* find(const Record& dump, const std::string& name) { return velkstra::test_support::find_control(dump, name); }

TEST(ColiseumLaunchRun, FromTheModeChooserIntoTheArenaAndBack) {
    struct Case {
        const char* how;
        const char* leave;  // the script's lines once the arena is open
        double back_at;     // when the menu is read again
        const char* menu_shows;
    };
    const Case cases[] = {
        {"leaves", "{\"at\": 3.2, \"tap\": \"ColiseumPause\"}\n{\"at\": 3.4, \"tap\": \"Quit\"}\n", 4.0, "ModeAction"},
        // Countdown, the round's time and its overtime: the round is decided by then.
        {"plays to the end",
         "{\"at\": 128.0, \"dump\": \"RESULTS\"}\n{\"at\": 128.2, \"tap\": \"ResultMenu\"}\n", 130.0, "HomePlay"},
    };
    for (const Case& c : cases) {
        velkstra::test_support::TempDir data;
        const std::string arena = (data / "arena.json").string(), back = (data / "back.json").string();
        const std::string results = (data / "results.json").string();
        std::string leave = c.leave;
        if (const auto at = leave.find("RESULTS"); at != std::string::npos) leave.replace(at, 7, results);
        const auto script = data / "script.jsonl";
        // A first start: the language, then the login choice (a guest) and its age question.
        std::ofstream(script) << "{\"at\": 0.5, \"tap\": \"Language_fr\"}\n"
                                 "{\"at\": 0.6, \"tap\": \"ContinueGuest\"}\n"
                                 "{\"at\": 0.7, \"tap\": \"AgeSecondary\"}\n"
                                 "{\"at\": 0.8, \"tap\": \"HomePlay\"}\n"
                                 "{\"at\": 0.9, \"tap\": \"HomeMode_solo\"}\n"
                                 "{\"at\": 1.0, \"tap\": \"Mode_coliseum\"}\n"
                                 // The start button lies whole on the page's first screen at 1280x720.
                                 "{\"at\": 1.2, \"tap\": \"ModeAction\"}\n"
                                 "{\"at\": 3.0, \"dump\": \"" + arena + "\"}\n" +
                                     leave + "{\"at\": " + std::to_string(c.back_at) + ", \"dump\": \"" + back +
                                     "\"}\n{\"at\": " + std::to_string(c.back_at + 0.2) + ", \"quit\": true}\n";
        const auto r = velkstra::test_support::run_command(
            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
            data.path().string() + "' timeout 240 '" + VELKSTRA_BINARY + "' --headless --ui-script=" + script.string() + " 2>&1");
        ASSERT_EQ(r.exit_code, 0) << c.how << "\n" << r.out;

        const Record in_arena = read_dump(arena);
        EXPECT_NE(find(in_arena, "ColiseumPause"), nullptr) << c.how << "\n" << in_arena.dump(1);
        EXPECT_NE(find(in_arena, "RoundClock"), nullptr) << c.how;
        EXPECT_EQ(find(in_arena, "ModeAction"), nullptr) << c.how;

        const Record menu = read_dump(back);
        EXPECT_EQ(find(menu, "ColiseumPause"), nullptr) << c.how << "\n" << menu.dump(1);
        ASSERT_NE(find(menu, c.menu_shows), nullptr) << c.how << "\n" << menu.dump(1);
        if (std::string(c.menu_shows) == "ModeAction") {
            EXPECT_EQ((*find(menu, "ModeAction"))["text"], "ENTRER DANS L’ARÈNE  ›") << c.how;
            EXPECT_NE(find(menu, "ColiseumRounds"), nullptr) << c.how;
        } else {
            const Record shown = read_dump(results);
            ASSERT_NE(find(shown, "ResultNote"), nullptr) << shown.dump(1);
            EXPECT_EQ((*find(shown, "ResultNote"))["text"], "PROGRESSION SAUVEGARDÉE");
            EXPECT_NE(find(shown, "ResultXPGain"), nullptr);
            // A 1280 × 720 window is wide enough for both columns: no summary toggle.
            EXPECT_EQ(find(shown, "XPSummary"), nullptr);
            EXPECT_NE(find(shown, "ResultStandings"), nullptr);
            // The level meter after the gain, and the cup (the trophy of the icon sheet) only
            // over a victory.
            const Record* meter = find(shown, "ResultXPMeter");
            ASSERT_NE(meter, nullptr) << shown.dump(1);
            EXPECT_EQ((*meter)["class"], "ProgressBar");
            const Record* heading = find(shown, "ResultHeading");
            ASSERT_NE(heading, nullptr);
            const bool won = (*heading)["text"] == "VICTOIRE !";
            const Record* cup = find(shown, "ResultCup");
            EXPECT_EQ(cup != nullptr, won) << (*heading)["text"];
            if (cup) { EXPECT_EQ((*cup)["class"], "TextureRect"); }
        }
    }
}

}  // namespace
