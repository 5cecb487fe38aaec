// The platform services at a real start: a first start through the language picker into a round
// and out again leaves no quality consent behind (the feature is off) and asks no age before a
// login choice exists.
#include <gtest/gtest.h>

#include <fstream>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

TEST(PlatformStart, AFirstStartAndARoundWriteNoConsentAndNoAgeFile) {
    velkstra::test_support::TempDir data;
    const auto script = data / "script.jsonl";
    std::ofstream(script) << "{\"at\": 0.3, \"tap\": \"Language_fr\"}\n"
                             "{\"at\": 0.4, \"tap\": \"ContinueGuest\"}\n"
                             "{\"at\": 0.5, \"tap\": \"AgeSecondary\"}\n"
                             "{\"at\": 0.6, \"tap\": \"HomePlay\"}\n"
                             "{\"at\": 0.65, \"tap\": \"HomeMode_solo\"}\n"
                             "{\"at\": 0.7, \"tap\": \"ModeAction\"}\n"
                             "{\"at\": 3.0, \"quit\": true}\n";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                                "XDG_DATA_HOME='" + data.path().string() + "' timeout 120 '" + VELKSTRA_BINARY +
                                "' --headless --ui-script=" + script.string() + " 2>&1";
    const auto r = velkstra::test_support::run_command(command);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto home = data.path() / "velkstra";
    EXPECT_TRUE(std::filesystem::exists(home / "language.cfg")) << "the run did not get past the picker";
    EXPECT_FALSE(std::filesystem::exists(home / "quality_consent.cfg"));
    EXPECT_FALSE(std::filesystem::exists(home / "age_access.cfg"));
}
