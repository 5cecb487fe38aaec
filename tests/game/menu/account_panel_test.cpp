// The pilot saves panel through the harness: opened from the pilots page, a save that found its
// copy deleted elsewhere told as a deletion, history lines, and "RETOUR" ignored while busy.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/account/account_service.hpp"
#include "game/menu/account_panel.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/progression/profiles.hpp"
#include "menu_fixture.hpp"

namespace velkstra::game {
namespace {

// Collects pilot sync requests in a list instead of answering them, so a test decides when a save
// ends and with which result. The constructor installs that hook, then opens the saves panel from
// the pilots page. A save leaves the panel busy until the test calls the stored callback. The hook
// captures this object, so the destructor uninstalls it before the list is gone. The history test
// needs none of this and calls the panel's formatter directly.
struct SavesVisit : test_support::MenuFixture {
    std::vector<AccountService::RpcDone> pending;
    SavesVisit() {
        AccountService::set_pilot_sync([this](AccountService&, const std::string&, AccountService::RpcDone done) {
            pending.push_back(std::move(done));
        });
        garage->navigate("profiles");
        ui.frame();
        ui.tap("PilotBackups");
        ui.frame();
    }
    ~SavesVisit() { AccountService::set_pilot_sync(nullptr); }
    AccountPanel* panel() { return garage->menu_root->find_child_as<AccountPanel>("AccountPanel", false); }
};

TEST(AccountPanel, ASaveThatFoundItsCopyDeletedSaysSoAndAPlainSaveSaysSaved) {
    SavesVisit s;
    ASSERT_NE(s.panel(), nullptr);
    EXPECT_EQ(s.ui.text_of("SavesTitle"), "SAUVEGARDES DES PILOTES");
    EXPECT_FALSE(s.ui.is_disabled("SavePilot")) << "enabled at opening";
    struct Case {
        Record result;
        const char* status;
    };
    const Case cases[] = {
        {Record{{"ok", true}, {"deleted", true}},
         "Ce pilote a été supprimé de tes sauvegardes ; il a été retiré de cet appareil."},
        {Record{{"ok", true}, {"pilot", "p_1"}}, "Progression du pilote sauvegardée."},
        {Record{{"ok", false}, {"reason", "busy"}, {"message", "Une sauvegarde est déjà en cours. Réessaie dans un instant."}},
         "Une sauvegarde est déjà en cours. Réessaie dans un instant."},
        {Record{{"ok", false}, {"reason", "auth"}}, "Sauvegarde indisponible. Les données locales sont conservées."},
    };
    for (const auto& c : cases) {
        // Emptied on each pass, so the single entry expected below can only come from this press.
        s.pending.clear();
        s.panel()->save_pressed();
        s.ui.frame();
        ASSERT_EQ(s.pending.size(), 1u);
        EXPECT_TRUE(s.panel()->busy);
        EXPECT_EQ(s.ui.text_of("SavesStatus"), "Connexion en cours…");
        s.panel()->back_pressed();
        ASSERT_NE(s.panel(), nullptr) << "RETOUR is ignored while busy";
        // Answering the held request is what ends the busy state; the status then follows the
        // record. A failure without a message, as in the "auth" case, falls back to a general
        // text.
        s.pending[0](c.result);
        s.ui.frame();
        EXPECT_EQ(s.ui.text_of("SavesStatus"), c.status);
        EXPECT_FALSE(s.panel()->busy);
    }
    // The same call that was ignored during the save now closes the panel.
    s.panel()->back_pressed();
    s.ui.frame();
    EXPECT_EQ(s.panel(), nullptr);
}

TEST(AccountPanel, AHistoryLineGivesTheUtcTimeTheModesTitleAndTheGain) {
    // Here "at" counts milliseconds, unlike the seconds of the account journal.
    EXPECT_EQ(AccountPanel::history_line(Record{{"at", 1767225600000}, {"mode", "king"}, {"gain", 42}}),
              "2026-01-01 00:00:00 · VIVO ZA DOV ORIR · +42 XP");
    // 61000 ms later gives 00:01:01. A mode without a title leaves an empty place between the two
    // separators.
    EXPECT_EQ(AccountPanel::history_line(Record{{"at", 1767225661000}, {"mode", "other"}, {"gain", 7}}),
              "2026-01-01 00:01:01 ·  · +7 XP");
}

}  // namespace
}  // namespace velkstra::game
