// The window's full-screen setting: what the file says, what a damaged file reads as, and a
// rewrite that keeps the rest of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/platform/display_settings.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra::game;

TEST(DisplaySettings, TheFileDecidesAndAnythingElseReadsAsAWindow) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        bool fullscreen;
    };
    const Case cases[] = {
        {"no file", nullptr, false},
        {"on", "[window]\nfullscreen=true\n", true},
        {"off", "[window]\nfullscreen=false\n", false},
        {"a text, not a bool", "[window]\nfullscreen=\"yes\"\n", false},
        {"damaged", "[window\nfull", false},
    };
    for (const Case& c : cases) {
        // A fresh directory per row means a row without text finds no file, whatever its place in
        // the table.
        velkstra::test_support::TempDir dir;
        const auto path = dir / display_settings::FILE_NAME;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the setting is read back.
        if (c.text) std::ofstream(path) << c.text;
        EXPECT_EQ(display_settings::fullscreen(path), c.fullscreen) << c.what;
    }
}

TEST(DisplaySettings, ASaveKeepsTheFilesOtherValues) {
    velkstra::test_support::TempDir dir;
    const auto path = dir / display_settings::FILE_NAME;
    // Starting from false makes the true read back below the work of the save, not of the original
    // text.
    std::ofstream(path) << "[window]\nfullscreen=false\n[other]\nkept=3\n";
    ASSERT_TRUE(display_settings::save_fullscreen(path, true));
    EXPECT_TRUE(display_settings::fullscreen(path));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // The search is for the key's name alone, so the rewrite is free to change spacing or the
    // order of sections.
    EXPECT_NE(text.str().find("kept"), std::string::npos) << text.str();
    ASSERT_TRUE(display_settings::save_fullscreen(path, false));
    EXPECT_FALSE(display_settings::fullscreen(path));
}
