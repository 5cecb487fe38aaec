// The garage menu as the diagnostics meet it: the crash trace follows its buttons, and the
// settings page's "CAPTURE DE LOGS" opens the log capture dialog.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/ui/button.hpp"
#include "game/diagnostic_screens/report_dialog.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/settings_page.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(MenuDiagnostics, TheCrashTraceFollowsTheMenusButtons) {
    // Declared first, so it is destroyed last and outlives the fixture and the trace that lives in
    // its tree.
    clock::FakeClock clock;
    test_support::MenuFixture s;
    std::vector<std::string> stages;
    auto node = std::make_unique<CrashTrace>();
    // Lines under another prefix are ignored, and so is text that does not parse as JSON; of the
    // rest only the stage is kept.
    node->output = [&stages](std::string_view prefix, std::string_view text) {
        if (prefix != "QZ_CRASH") return;
        if (auto r = records::parse_json(std::string(text))) stages.push_back(records::get_text(*r, "stage"));
    };
    auto* trace = static_cast<CrashTrace*>(s.tree.add_global(std::move(node)));
    trace->start();
    // Whatever start() itself reported is dropped, so the stages checked below come from the
    // button presses.
    stages.clear();
    s.garage->navigate("modes");
    ASSERT_NE(s.garage->modes_page->garage_button, nullptr);
    s.garage->modes_page->garage_button->pressed.emit();
    s.garage->back_button->pressed.emit();
    const auto has = [&](const char* stage) { return std::find(stages.begin(), stages.end(), stage) != stages.end(); };
    EXPECT_TRUE(has("garage_open"));
    EXPECT_TRUE(has("garage_back"));
    // The trace's output writes into stages, which is destroyed before the fixture that owns the
    // trace, so the trace is stopped while the list still exists.
    trace->stop("disabled");
}

TEST(MenuDiagnostics, LogCaptureOpensTheReportDialog) {
    test_support::MenuFixture s;
    s.garage->navigate("settings");
    s.ui.frame();
    EXPECT_FALSE(s.ui.is_disabled("SettingsCrashDiagnostic"));
    ASSERT_TRUE(s.ui.tap("SettingsCrashDiagnostic"));
    s.ui.frame();
    // The pointer must be checked with an ASSERT, as the next lines go through it.
    ASSERT_NE(s.garage->settings_page->report_dialog, nullptr);
    EXPECT_TRUE(s.garage->settings_page->report_dialog->is_open());
    EXPECT_NE(s.tree.root()->find_child(ReportDialog::LAYER_NAME, false), nullptr);
    s.garage->settings_page->report_dialog->close();
}
