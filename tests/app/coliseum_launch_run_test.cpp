// The built program from the mode chooser into the Coliseum and back: Coliseum is chosen, the
// arena opens with the player's launch, and the menu comes back on the mode chooser with
// Coliseum selected, whether the player leaves the round or plays it to its end.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/ui_dump_reader.hpp"
#include "support/temp_dir.hpp"

using velkstra::Record;

namespace {

using velkstra::test_support::read_dump;

const Record* find(const Record& dump, const std::string& name) { return velkstra::test_support::find_control(dump, name); }

TEST(ColiseumLaunchRun, FromTheModeChooserIntoTheArenaAndBack) {
    struct Case {
        const char* how;
        const char* leave;  // the script's lines once the arena is open
        double back_at;     // when the menu is read again
    };
    const Case cases[] = {
        {"leaves", "{\"at\": 3.2, \"tap\": \"ColiseumBack\"}\n", 4.0},
        // Countdown, the round's time and its overtime: the round is decided by then.
        {"plays to the end", "", 130.0},
    };
    for (const Case& c : cases) {
        velkstra::test_support::TempDir data;
        const std::string arena = (data / "arena.json").string(), back = (data / "back.json").string();
        const auto script = data / "script.jsonl";
        // A first start: the language, then the login choice (a guest) and its age question.
        std::ofstream(script) << "{\"at\": 0.5, \"tap\": \"Language_fr\"}\n"
                                 "{\"at\": 0.6, \"tap\": \"ContinueGuest\"}\n"
                                 "{\"at\": 0.7, \"tap\": \"AgeSecondary\"}\n"
                                 "{\"at\": 0.8, \"tap\": \"HomePlay\"}\n"
                                 "{\"at\": 0.9, \"tap\": \"HomeMode_solo\"}\n"
                                 "{\"at\": 1.0, \"tap\": \"Mode_coliseum\"}\n"
                                 // The start button sits below the scrolling page's fold at 1280x720: the strip of it that shows is tapped.
                                 "{\"at\": 1.2, \"tap_at\": [797, 695]}\n"
                                 "{\"at\": 3.0, \"dump\": \"" + arena + "\"}\n" +
                                     c.leave + "{\"at\": " + std::to_string(c.back_at) + ", \"dump\": \"" + back +
                                     "\"}\n{\"at\": " + std::to_string(c.back_at + 0.2) + ", \"quit\": true}\n";
        const auto r = velkstra::test_support::run_command(
            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
            data.path().string() + "' timeout 240 '" + VELKSTRA_BINARY + "' --headless --ui-script=" + script.string() + " 2>&1");
        ASSERT_EQ(r.exit_code, 0) << c.how << "\n" << r.out;

        const Record in_arena = read_dump(arena);
        EXPECT_NE(find(in_arena, "ColiseumBack"), nullptr) << c.how << "\n" << in_arena.dump(1);
        EXPECT_EQ(find(in_arena, "ModeAction"), nullptr) << c.how;

        const Record menu = read_dump(back);
        EXPECT_EQ(find(menu, "ColiseumBack"), nullptr) << c.how << "\n" << menu.dump(1);
        ASSERT_NE(find(menu, "ModeAction"), nullptr) << c.how << "\n" << menu.dump(1);
        EXPECT_EQ((*find(menu, "ModeAction"))["text"], "ENTRER DANS L’ARÈNE  ›") << c.how;
        EXPECT_NE(find(menu, "ColiseumRounds"), nullptr) << c.how;
    }
}

}  // namespace
