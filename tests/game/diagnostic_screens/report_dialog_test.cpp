/*
 * Presses the report dialog's buttons by node name and checks the texts and button states that
 * result. The fixture puts a silent trace and the dialog in one tree, and the dialog refreshes
 * when the trace emits its change signal. Sharing has two routes: with a native recorder
 * registered it is asynchronous and polled by the tree, otherwise the zip is saved and shown in
 * the file manager. The recorder and the opener are set globally, so each test that sets one takes
 * it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/file_manager.hpp"
#include "engine/os/native_recorder.hpp"
#include "engine/ui/button.hpp"
#include "game/diagnostic_screens/report_dialog.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Both gates are callbacks read through the fixture, so a test can flip the network flag after the
// dialog is open. The trace is not started here: each test chooses whether a report exists before
// opening the dialog.
struct DialogFixture {
    test_support::TempDir dir;
    SceneTree tree;
    CrashTrace* trace = nullptr;
    ReportDialog* dialog = nullptr;
    bool network = true;

    DialogFixture() {
        auto node = std::make_unique<CrashTrace>();
        node->output = [](std::string_view, std::string_view) {};
        trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
        dialog = tree.root()->add(std::make_unique<ReportDialog>());
        dialog->network_allowed = [this] { return network; };
        dialog->gate_notice = [] { return std::string("refused"); };
    }
    Button* button(const char* name) const { return tree.root()->find_child_as<Button>(name); }
};

// Accepts the share at once but stays in the preparing state until the test changes it, as a
// platform would while it builds its chooser. The one method it admits to having is the share
// itself.
struct SharingPlugin : NativeRecorder {
    std::string state = "preparing";
    bool has_method(std::string_view name) const override { return name == "shareDiagnosticReport"; }
    bool shareDiagnosticReport(const std::string&) override { return true; }
    std::string getDiagnosticReportState() override { return "{\"state\":\"" + state + "\"}"; }
};

}  // namespace

TEST(ReportDialog, WithoutATraceFileOnlyTheCaptureButtonWorks) {
    DialogFixture f;
    f.dialog->open();
    ASSERT_NE(f.tree.root()->find_child(ReportDialog::LAYER_NAME, false), nullptr);
    EXPECT_EQ(f.dialog->status_text(), "Capture de logs désactivée.");
    EXPECT_TRUE(f.button("DiagnosticShare")->disabled());
    EXPECT_TRUE(f.button("DiagnosticErase")->disabled());
    EXPECT_TRUE(f.button("DiagnosticUpload")->disabled());
    EXPECT_FALSE(f.button("DiagnosticToggle")->disabled());
    f.button("DiagnosticToggle")->pressed.emit();
    EXPECT_TRUE(f.trace->active);
    EXPECT_EQ(f.dialog->status_text(), "Capture en cours · rapport conservé sur cet appareil.");
    EXPECT_EQ(f.button("DiagnosticToggle")->text(), "ARRÊTER LA CAPTURE");
    EXPECT_FALSE(f.button("DiagnosticUpload")->disabled());
    f.network = false;
    // Flipping the flag alone tells the dialog nothing. The signal makes it ask the gate again,
    // and the refusal notice then takes the place of the delivery text.
    f.trace->changed.emit();
    EXPECT_TRUE(f.button("DiagnosticUpload")->disabled());
    EXPECT_EQ(f.dialog->delivery_text(), "refused");
}

TEST(ReportDialog, OnTheDesktopTheZipIsSavedAndShownInTheFileManager) {
    DialogFixture f;
    std::filesystem::path shown;
    file_manager::set_opener([&shown](const std::filesystem::path& p) { shown = p; });
    f.trace->start();
    f.dialog->open();
    f.button("DiagnosticShare")->pressed.emit();
    // Taken back right after the press, because the opener holds a reference to a local of this
    // test.
    file_manager::set_opener(nullptr);
    EXPECT_EQ(f.dialog->result_text(), "Rapport ZIP enregistré sur cet appareil.");
    EXPECT_TRUE(files::exists(f.dir / CrashTrace::ARCHIVE_FILE));
    EXPECT_EQ(shown, f.dir / CrashTrace::ARCHIVE_FILE);
}

TEST(ReportDialog, TheNativeShareIsWaitedForThirtySecondsAtMost) {
    for (const bool opens : {true, false}) {
        DialogFixture f;
        auto plugin = std::make_shared<SharingPlugin>();
        set_native_recorder(plugin);
        f.trace->start();
        f.dialog->open();
        f.button("DiagnosticShare")->pressed.emit();
        EXPECT_TRUE(f.dialog->pending());
        EXPECT_EQ(f.dialog->result_text(), "Préparation du rapport…");
        EXPECT_TRUE(f.button("DiagnosticErase")->disabled()) << "busy while the share is pending";
        // 290 steps of 0.1 s make 29 s, still inside the wait, and the 20 that follow reach 31 s.
        // Staying a second away from the limit on both sides keeps the rounding of the summed
        // steps from mattering.
        for (int i = 0; i < 290; ++i) f.tree.iteration(0.1);
        EXPECT_TRUE(f.dialog->pending());
        if (opens) plugin->state = "chooser_opened";
        for (int i = 0; i < 20; ++i) f.tree.iteration(0.1);
        set_native_recorder(nullptr);
        EXPECT_FALSE(f.dialog->pending());
        EXPECT_EQ(f.dialog->result_text(), opens ? "Menu de partage ouvert. Choisis où envoyer le rapport."
                                                 : "Le partage a échoué. Le rapport reste sur cet appareil ; réessaie.");
    }
}

TEST(ReportDialog, ErasingClearsTheReportsAndTheBackButtonClosesAfterItsEvent) {
    DialogFixture f;
    f.trace->start();
    f.dialog->open();
    f.button("DiagnosticErase")->pressed.emit();
    EXPECT_EQ(f.dialog->result_text(), "Rapports locaux effacés. Capture désactivée.");
    EXPECT_FALSE(f.trace->has_report());
    EXPECT_FALSE(f.trace->active);
    f.button("DiagnosticBack")->pressed.emit();
    EXPECT_TRUE(f.dialog->is_open()) << "not inside its own press";
    // Closing is spread over iterations: the first one closes the dialog, and after the second its
    // layer is gone from the tree. A zero delta is enough, so this depends on iterations and not
    // on time.
    f.tree.iteration(0.0);
    EXPECT_FALSE(f.dialog->is_open());
    f.tree.iteration(0.0);
    EXPECT_EQ(f.tree.root()->find_child(ReportDialog::LAYER_NAME, false), nullptr);
}
