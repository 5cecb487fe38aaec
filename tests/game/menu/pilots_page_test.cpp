// The pilots page through the harness: the roster limit, the name dialog's refusals and its own
// name in another case, deleting the active pilot (its files go, the selection moves, a file
// that stays is reported), and every change refused over a match that can be resumed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/core/translation.hpp"
#include "game/core/settings_writer.hpp"
#include "game/localization/english_translation.hpp"
#include "game/account/account_service.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/cloud_progression.hpp"
#include "game/menu/pilot_dialogs.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/pilot_names.hpp"
#include "menu_fixture.hpp"

namespace velkstra::game {
namespace {

// Checks the pilots page against the registry and the files behind it. The fixture fills the
// roster, with the active pilot first as Camille, then opens the page; the tests tap buttons or
// call the page's handlers directly, run frames so that dialogs and a reloaded menu settle, and
// compare the texts on screen with what profiles reports. Calling a handler directly gets past a
// disabled button, which shows that the handler refuses too. The fault hook in profiles is shared
// state, used to make chosen disk steps fail, and is cleared when the fixture goes.
struct PilotsVisit : test_support::MenuFixture {
    std::vector<std::string> pilots;
    explicit PilotsVisit(int count = 1) {
        // The base fixture already has an active pilot; it becomes index 0, so a count of 1
        // creates nobody.
        pilots.push_back(profiles::active());
        profiles::rename(pilots[0], "Camille");
        // Creating a pilot here does not make it active: Camille stays selected, with Dominique at
        // index 1 and Eden at index 2.
        for (int i = 1; i < count; ++i) pilots.push_back(profiles::create(i == 1 ? "Dominique" : "Eden"));
        // Opened last, so the first drawing of the page already has the full roster and the new
        // names.
        garage->navigate("profiles");
        ui.frame();
    }
    // This body runs before the base fixture is destroyed, so nothing written or removed during
    // its teardown meets a test's hook.
    ~PilotsVisit() { profiles::set_fault_hook(nullptr); }
    PilotsPages& page() { return *garage->progression_pages; }
    // Types into the open name dialog and confirms.
    void submit_name(const std::string& value) {
        PilotNameDialog* d = page().name_dialog();
        // Leaves this helper only; a test that needs the dialog to be there checks it itself.
        ASSERT_NE(d, nullptr);
        d->field->set_text(value);
        // Emitted by hand as typing would, so the dialog checks the new text and updates its
        // confirm button before the tap.
        d->field->text_changed.emit(value);
        ui.tap("ConfirmName");
        ui.frame();
    }
    bool file_exists(const std::string& name) const { return std::filesystem::exists(files::user_path(name)); }
};

TEST(PilotsPage, ThreePilotsFillTheRoster) {
    PilotsVisit s(3);
    EXPECT_TRUE(s.ui.is_disabled("CreatePilot"));
    EXPECT_EQ(s.ui.text_of("PilotStatus"), "Limite de 3 pilotes atteinte. Sélectionne un pilote existant.");
    EXPECT_EQ(s.ui.text_of("PilotCount"), "3 / 3 pilotes sur cet appareil");
    // The active pilot leads the list, with its own buttons.
    EXPECT_EQ(s.ui.text_of("PilotRowName"), "Camille");
    EXPECT_TRUE(s.ui.exists("DeleteActivePilot"));
    // A press that still arrives changes nothing.
    s.page().create_pressed();
    EXPECT_EQ(s.page().name_dialog(), nullptr);
}

// The refusals of a cloud deletion or of a conflict choice read in English on an English page.
TEST(PilotsPage, CloudRefusalsReadInEnglish) {
    auto english = std::make_shared<EnglishTranslation>();
    // Registered before the fixture, so the English lines are available when the page is built.
    translation::add(english);
    translation::set_locale("en");
    PilotsVisit s;
    const std::pair<const char*, const char*> lines[] = {
        {"Une sauvegarde est en cours. Réessaie dans un instant.", "A save is in progress. Try again in a moment."},
        {"Suppression non confirmée. Le pilote est conservé sur cet appareil. Réessaie.",
         "Deletion not confirmed. The driver is kept on this device. Try again."},
        {"Impossible d’archiver les deux copies. Aucun choix n’a été appliqué. Réessaie.",
         "The two copies could not be archived. No choice was applied. Try again."},
    };
    for (const auto& [french, shown] : lines) {
        // The French line is put straight into notice, in place of a real cloud failure; the
        // refresh that follows carries it to the status label.
        s.page().notice = french;
        s.page().refresh_creation_controls();
        s.ui.frame();
        auto* status = s.ui.find_as<Label>("PilotStatus");
        ASSERT_NE(status, nullptr);
        // The label keeps the French text and translates it for display, so the displayed text is
        // the one to compare.
        EXPECT_EQ(status->displayed_text(), shown);
    }
    translation::set_locale("fr");
    // Removed only once the locale is French again, so later tests find neither the English locale
    // nor this table.
    translation::remove(english.get());
}

TEST(PilotsPage, TheNameDialogRefusesWhatTheRosterRefuses) {
    // Two pilots leave one free place: the button is enabled, and the valid name at the end can
    // still be accepted.
    PilotsVisit s(2);
    ASSERT_TRUE(s.ui.tap("CreatePilot"));
    s.ui.frame();
    PilotNameDialog* d = s.page().name_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s.ui.is_disabled("ConfirmName")) << "an empty name cannot be confirmed";
    d->field->set_text("    ");
    d->field->text_changed.emit("    ");
    EXPECT_TRUE(s.ui.is_disabled("ConfirmName")) << "spaces only neither";

    struct Case {
        const char* name;
        std::string_view error;
    };
    // Names are compared trimmed and without regard to case: "  DOMINIQUE " meets Dominique and
    // "camille" meets the active pilot. The bot prefix is refused with its own message.
    for (const Case& c : {Case{"[bot] x", profiles::NAME_BOT_PREFIX}, Case{"  DOMINIQUE ", profiles::NAME_TAKEN},
                          Case{"camille", profiles::NAME_TAKEN}}) {
        SCOPED_TRACE(c.name);
        s.submit_name(c.name);
        ASSERT_NE(s.page().name_dialog(), nullptr) << "a refusal keeps the dialog open";
        EXPECT_TRUE(s.ui.is_visible("NameError"));
        EXPECT_EQ(s.ui.text_of("NameError"), c.error);
        EXPECT_FALSE(s.ui.is_disabled("ConfirmName")) << "and lets the player try again";
    }
    // None of the refused names left a pilot behind.
    EXPECT_EQ(profiles::ids().size(), 2u);

    // The field takes 18 characters, the name is that trimmed; the new pilot becomes the active one.
    s.submit_name("  Championne des docks du Nord ");
    EXPECT_EQ(s.page().name_dialog(), nullptr);
    ASSERT_EQ(profiles::ids().size(), 3u);
    // The two leading spaces count towards the 18 characters: the field keeps them and "Championne
    // des d", which is 16 characters once trimmed.
    EXPECT_EQ(profiles::title(profiles::active()), "Championne des d");
    EXPECT_EQ(s.garage->page, "profiles") << "the switch reopens the menu on the pilots page";
}

TEST(PilotsPage, RenamingKeepsOnesOwnNameInAnotherCase) {
    PilotsVisit s(2);
    ASSERT_TRUE(s.ui.tap("RenameActivePilot"));
    s.ui.frame();
    ASSERT_NE(s.page().name_dialog(), nullptr);
    // The field opens with the current name, so a small correction does not mean typing it again.
    EXPECT_EQ(s.page().name_dialog()->field->text(), "Camille");
    // Another pilot's name is refused and the dialog stays open, which lets the next submission
    // use the same dialog.
    s.submit_name("Dominique");
    EXPECT_EQ(s.ui.text_of("NameError"), profiles::NAME_TAKEN);
    // Differs from the current name by case alone. It is accepted because a pilot's own name does
    // not count as taken.
    s.submit_name("CAMILLE");
    EXPECT_EQ(s.page().name_dialog(), nullptr);
    EXPECT_EQ(profiles::title(s.pilots[0]), "CAMILLE");
    EXPECT_EQ(s.garage->name_input->text(), "CAMILLE");
    EXPECT_EQ(s.host.profile["name"], "CAMILLE") << "the match profile takes the new name";
    EXPECT_EQ(s.ui.text_of("PilotRowName"), "CAMILLE");
}

TEST(PilotsPage, DeletingTheActivePilotMovesTheSelectionAndRemovesItsFiles) {
    PilotsVisit s(3);
    const std::string gone = s.pilots[0];
    achievements::data(gone);  // writes its ledger
    // Proves the ledger exists first; otherwise its absence after the deletion would show nothing.
    ASSERT_TRUE(s.file_exists(achievements::path(gone)));
    ASSERT_TRUE(s.ui.tap("DeleteActivePilot"));
    s.ui.frame();
    ASSERT_NE(s.page().delete_dialog(), nullptr);
    EXPECT_EQ(s.ui.text_of("DeletePilotName"), "Camille");
    ASSERT_TRUE(s.ui.tap("ConfirmDelete"));
    // Several frames let the deletion finish and the menu reload before the checks.
    for (int i = 0; i < 3; ++i) s.ui.frame();
    EXPECT_EQ(s.page().delete_dialog(), nullptr);
    EXPECT_FALSE(profiles::listed(gone));
    // The selection goes to the next pilot of the roster, Dominique, not to Eden.
    EXPECT_EQ(profiles::active(), s.pilots[1]);
    // The file names are derived from the id, so they can still be listed once the pilot has left
    // the registry.
    for (const std::string& file : profiles::pilot_files(gone)) EXPECT_FALSE(s.file_exists(file)) << file;
    EXPECT_EQ(s.garage->name_input->text(), "Dominique") << "the menu reloads for the new active pilot";
    EXPECT_EQ(s.ui.text_of("PilotRowName"), "Dominique");
    // Two of three places are now taken, so creation is open again.
    EXPECT_FALSE(s.ui.is_disabled("CreatePilot"));
}

TEST(PilotsPage, ADeletionThatLeavesAFileSaysSo) {
    PilotsVisit s(2);
    const std::string gone = s.pilots[0];
    achievements::data(gone);
    // Returning true makes a step fail. Only the removal of this one ledger is hit, so the
    // registry is still written and the deletion goes through with a file left behind.
    profiles::set_fault_hook([&](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Remove && p.filename() == achievements::path(gone);
    });
    s.page().delete_pressed();
    ASSERT_TRUE(s.ui.tap("ConfirmDelete"));
    for (int i = 0; i < 3; ++i) s.ui.frame();
    // The pilot is gone from the roster even though its ledger stayed; the status line is what
    // tells the player.
    EXPECT_FALSE(profiles::listed(gone));
    EXPECT_EQ(s.ui.text_of("PilotStatus"), cloud_progression::DELETE_LEFTOVERS);

    // A registry that cannot be written keeps the pilot and the dialog, which says why.
    const std::string kept = profiles::active();
    // Replaces the first hook. Here each step on the registry file fails, so the pilot cannot be
    // taken off the list.
    profiles::set_fault_hook([](profiles::WriteStep, const std::filesystem::path& p) { return p.filename() == "pilots.cfg"; });
    s.page().delete_pressed();
    ASSERT_TRUE(s.ui.tap("ConfirmDelete"));
    s.ui.frame();
    ASSERT_NE(s.page().delete_dialog(), nullptr);
    EXPECT_TRUE(profiles::listed(kept));
    EXPECT_EQ(s.ui.text_of("DeleteMessage"), cloud_progression::DELETE_DISK);
    // The button comes back after the failure, so the player can try again from the same dialog.
    EXPECT_FALSE(s.ui.is_disabled("ConfirmDelete"));
}

TEST(PilotsPage, BackKeepsARunningDeletionOpen) {
    PilotsVisit s(2);
    s.page().delete_pressed();
    PilotDeleteDialog* d = s.page().delete_dialog();
    ASSERT_NE(d, nullptr);
    // Set by hand to hold the dialog in the state of a deletion under way. Back is then consumed,
    // returning true, but closes nothing.
    d->submitting = true;
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_NE(s.page().delete_dialog(), nullptr);
    d->submitting = false;
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.page().delete_dialog(), nullptr);
    EXPECT_EQ(s.garage->page, "profiles") << "Back closed the dialog only";
}

TEST(PilotsPage, OverAResumableMatchEveryChangeIsRefused) {
    PilotsVisit s(2);
    // Set before navigate, so the page is drawn with its controls already locked.
    s.garage->can_resume = true;
    s.garage->navigate("profiles");
    s.ui.frame();
    for (const char* name : {"PilotRow0", "PilotRow1", "RenameActivePilot", "DeleteActivePilot", "CreatePilot", "PilotBackups"})
        EXPECT_TRUE(s.ui.is_disabled(name)) << name;
    EXPECT_EQ(s.ui.text_of("PilotStatus"), "Termine ou quitte la partie pour changer de pilote.");
    const std::string active = profiles::active();
    // Called past the disabled row: the handler refuses by itself, with a message longer than the
    // one the page opens with.
    s.page().switch_to(s.pilots[1]);
    EXPECT_EQ(profiles::active(), active);
    EXPECT_EQ(s.ui.text_of("PilotStatus"), "Termine ou quitte la partie et le salon avant de changer de pilote.");
    s.page().create_pressed();
    EXPECT_EQ(s.ui.text_of("PilotStatus"), "Quitte la partie avant de créer un pilote.");
    s.page().rename_pressed();
    s.page().delete_pressed();
    EXPECT_EQ(s.page().name_dialog(), nullptr);
    EXPECT_EQ(s.page().delete_dialog(), nullptr);
}

// The saves panel acts through the page's own account service, the same at every opening, so
// its busy state and messages are not the garage's.
TEST(PilotsPage, TheSavesPanelActsThroughThePagesOwnAccountService) {
    PilotsVisit s;
    // Remembers the service seen at the first opening, to compare with the second.
    AccountService* first = nullptr;
    for (int opening = 0; opening < 2; ++opening) {
        s.page().backups_pressed();
        s.ui.frame();
        // The cast gives null both when no such child exists and when it is of another type, so
        // one assertion covers the two.
        auto* panel = dynamic_cast<AccountPanel*>(s.garage->menu_root->find_child("AccountPanel", false));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->service(), nullptr);
        EXPECT_NE(panel->service(), s.garage->store_account);
        if (!first) first = panel->service();
        EXPECT_EQ(panel->service(), first) << "kept for the next opening";
        // The panel must be gone before the next opening, or the search by name could find the old
        // one.
        panel->queue_free();
        s.ui.frame();
    }
}

TEST(PilotsPage, PressingARowSwitchesPilotAndComesBack) {
    PilotsVisit s(2);
    ASSERT_TRUE(s.ui.tap("PilotRow1"));
    s.ui.frame();
    EXPECT_EQ(profiles::active(), s.pilots[1]);
    EXPECT_EQ(s.garage->page, "profiles");
    EXPECT_EQ(s.garage->name_input->text(), "Dominique");
    EXPECT_EQ(s.ui.text_of("PilotRowName"), "Dominique") << "the new pilot leads the list";
    // The active row too reloads that pilot and stays here.
    ASSERT_TRUE(s.ui.tap("PilotRow0"));
    s.ui.frame();
    // Rows are numbered by position, not by pilot: after the switch Dominique holds row 0, so
    // pressing it selects the pilot already active.
    EXPECT_EQ(profiles::active(), s.pilots[1]);
    EXPECT_EQ(s.garage->page, "profiles");
}

}  // namespace
}  // namespace velkstra::game
