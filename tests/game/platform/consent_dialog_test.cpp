/*
 * Checks when the consent dialog opens by itself and what each answer leaves behind. Dialogs are
 * added to a real scene tree, stepped one frame, then answered through their buttons' signals.
 * Decisions carry over between dialogs of one test, so the order of the steps matters.
 */
#include "game/platform/consent_dialog.hpp"

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

class ConsentDialogTest : public ::testing::Test {
protected:
    // The tree owns the dialog; the returned pointer is only borrowed.
    ConsentDialog* add(bool display, QualityConsent consent = QualityConsent()) {
        auto* d = tree_.root()->add(std::make_unique<ConsentDialog>(display, std::move(consent)));
        tree_.iteration(1.0 / 60.0);
        return d;
    }
    test_support::TempDir dir_;
    SceneTree tree_;
};

TEST_F(ConsentDialogTest, AsksByItselfOnlyWithADisplayAndNoDecision) {
    EXPECT_FALSE(add(false)->shown());
    ConsentDialog* d = add(true);
    ASSERT_TRUE(d->shown());
    std::vector<bool> told;
    d->decision_changed.connect([&](bool permitted) { told.push_back(permitted); });
    d->find_child_as<Button>("ConsentRefuse")->pressed.emit();
    EXPECT_FALSE(d->shown());
    // The exact list shows that the refusal was announced once.
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(d->consent().permitted());
    // Decided: a new dialog stays quiet.
    EXPECT_FALSE(add(true)->shown());
}

TEST_F(ConsentDialogTest, AnUnsavedAcceptanceStaysOpenAndRefused) {
    // The folder in this path is never created, so the choice cannot be saved.
    ConsentDialog* d = add(true, QualityConsent("missing/quality_consent.cfg"));
    ASSERT_TRUE(d->shown());
    d->find_child_as<Button>("ConsentAccept")->pressed.emit();
    EXPECT_TRUE(d->shown());
    EXPECT_EQ(d->notice_line()->text(), "Choix non enregistré. Aucune donnée ne sera envoyée.");
    EXPECT_FALSE(d->consent().permitted());
    d->apply_choice(false);  // a refusal closes even unsaved
    EXPECT_FALSE(d->shown());
}

}  // namespace
}  // namespace velkstra::game
