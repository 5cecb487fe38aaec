// The online page and its waiting panel against the local game server over loopback: the notes
// and gates a capabilities reply leads to (in French and English), the public format, the online
// truck garage's lines, a refused save of the choices, and a search seen on the waiting panel
// (its caption, the match found, the 180 s limit). The double's "answer" fault scripts replies.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "../account/account_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_choices.hpp"
#include "game/online/online_search.hpp"
#include "menu_fixture.hpp"
#include "online_page_fixture.hpp"

namespace velkstra::test_support {
namespace {

TEST_F(OnlinePageTest, CapabilitiesLeadToTheNoteAndTheGateOfTheirCase) {
    struct Case {
        const char* name;
        std::function<void(Record&)> change;
        std::function<void(OnlinePage&, GarageMenu&)> arrange;
        bool english;
        std::string note;
        bool disabled;
        bool retry;
    };
    const auto king = [](OnlinePage& p, GarageMenu&) { p.choose("ramp"); };
    const Case cases[] = {
        {"ready", [](Record&) {}, king, false, "Recherche selon les réglages et les places disponibles.", false, false},
        {"older build", [](Record& c) { c["build"] = "qz-modes-v3"; }, king, false,
         "Le serveur de jeu doit être mis à jour. Les modes solo et Wi-Fi restent disponibles.", true, true},
        {"older build, English", [](Record& c) { c["build"] = "qz-modes-v3"; }, king, true,
         "The game server needs an update. Solo and Wi-Fi modes are still available.", true, true},
        {"moon base without its relief", [](Record& c) { c["selene_v3_modes"] = {"fugitif"}; },
         [](OnlinePage& p, GarageMenu& g) {
             p.choose("ramp");
             g.track_select->select(3);
             p.refresh();
         },
         false, "Ce circuit attend la mise à jour du serveur. Choisis un autre circuit.", true, true},
        {"moon base, English", [](Record& c) { c["selene_v3_modes"] = Record::array(); },
         [](OnlinePage& p, GarageMenu& g) {
             p.choose("ramp");
             g.track_select->select(3);
             p.refresh();
         },
         true, "This track needs a server update. Choose another track.", true, true},
        {"promontoire without its feature", [](Record& c) { c["features"] = {"bot_difficulty_v1"}; },
         [](OnlinePage& p, GarageMenu&) {
             p.choose("coliseum");
             p.set_surface("promontoire");
         },
         false, "Promontoire attend la mise à jour du serveur. Choisis une autre arène.", true, true},
        {"the TITAN", [](Record&) {},
         [](OnlinePage& p, GarageMenu& g) {
             p.choose("coliseum");
             g.select_vehicle(10);
             p.refresh();
         },
         false, "Ce véhicule est indisponible en ligne.", true, false},
        {"the TITAN, English", [](Record&) {},
         [](OnlinePage& p, GarageMenu& g) {
             p.choose("coliseum");
             g.select_vehicle(10);
             p.refresh();
         },
         true, "This vehicle is unavailable online.", true, false},
        {"mode not served", [](Record& c) { c["modes"] = {"coliseum"}; }, king, false,
         "Ce mode attend un serveur compatible. Les modes solo et Wi-Fi restent disponibles.", true, true},
        {"no XP online", [](Record& c) { c["xp"] = false; }, king, false,
         "Recherche selon les réglages et les places disponibles. · Aucun gain XP en ligne", false, false},
        {"rules not accepted", [](Record& c) { c["safety"]["accepted"] = false; }, king, false,
         "Accepte les règles de la communauté avant de jouer en ligne.", true, false},
        {"deletion pending", [](Record& c) { c["safety"]["request"] = {{"status", "pending"}}; }, king, true,
         "An account deletion request is pending.", true, false},
        {"public King", [](Record& c) { c["public_match_enabled"] = true; }, king, false,
         "Recherche de pilotes · Départ automatique au plus tard après 30 s de recherche", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        translation::set_locale(c.english ? "en" : "fr");
        Record capabilities = full_capabilities();
        c.change(capabilities);
        show(&capabilities);
        garage->mode_switching = true;
        garage->select_vehicle(0);
        garage->mode_switching = false;
        garage->track_select->select(0);
        c.arrange(*page, *garage);
        ui->frame();
        EXPECT_EQ(note(), c.note);
        EXPECT_EQ(action_disabled(), c.disabled);
        EXPECT_EQ(shown(page->retry_button), c.retry);
    }
}

TEST_F(OnlinePageTest, PublicMatchesHideTheSettingsAndCloseFugitif) {
    Record capabilities = full_capabilities();
    capabilities["public_match_enabled"] = true;
    show(&capabilities);
    page->choose("ramp");
    ui->frame();
    EXPECT_EQ(page->description->text(), "2 manches de 1 min 30 · Circuit aléatoire · Difficulté différente selon les bots");
    EXPECT_FALSE(shown(page->king_setup));
    EXPECT_FALSE(shown(page->king_settings_button));
    EXPECT_TRUE(shown(page->vehicle)) << "the vehicle line stays";
    EXPECT_EQ(page->buttons["fugitive"]->text(), "FUGITIF\nBIENTÔT DISPONIBLE");
    EXPECT_TRUE(page->buttons["fugitive"]->disabled());
    EXPECT_EQ(page->buttons["fugitive"]->tooltip_text, "Bientôt disponible");
    page->choose("coliseum");
    ui->frame();
    EXPECT_FALSE(shown(page->count_row));
    EXPECT_FALSE(shown(page->rounds_picker));
    // The search asks the scene for the mode; the public format saves the mode and vehicle only.
    press_action();
    ASSERT_EQ(requests, (std::vector<std::string>{"online:coliseum"}));
    EXPECT_EQ(records::get_text(online_choices::read(pilot), "mode"), "coliseum");
    translation::set_locale("en");
    page->refresh();
    EXPECT_EQ(page->buttons["fugitive"]->text(), "FUGITIVE\nCOMING SOON");
}

TEST_F(OnlinePageTest, AFailedProbeOffersARetry) {
    server.control({{"op", "clear_faults"}});
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "down"}, {"count", 1}});
    garage->navigate("online");
    EXPECT_EQ(note(), "Connexion au service de jeu…") << "before any reply";
    EXPECT_TRUE(action_disabled());
    EXPECT_TRUE(page->retry_button->disabled());
    ASSERT_TRUE(run_until([&] { return !page->checking; }));
    ui->frame();
    EXPECT_EQ(note(), OnlinePage::SERVICE_DOWN);
    EXPECT_TRUE(action_disabled());
    EXPECT_TRUE(page->capabilities.empty());
    ui->layout();
    ui->tap_at(page->retry_button->global_rect().center());
    ASSERT_TRUE(run_until([&] { return !page->checking; }));
    ui->frame();
    EXPECT_EQ(records::get_text(page->capabilities, "build"), modes::BUILD) << "the double's own answer";
    EXPECT_FALSE(action_disabled());
}

TEST_F(OnlinePageTest, AnUnreadablePilotFileIsNeverReplacedByTheOnlineChoices) {
    const Record capabilities = full_capabilities();
    show(&capabilities);
    page->choose("coliseum");
    const auto path = files::user_path(profiles::profile_path(pilot));
    std::ofstream(path) << "[driver\nname=\"Lé";
    std::ofstream(path.string() + ".bak") << "{{{";
    std::ifstream before(path);
    const std::string kept{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
    EXPECT_NE(page->remember(), Status::Ok);
    ui->frame();
    EXPECT_EQ(note(), OnlinePage::SAVE_FAILED);
    EXPECT_TRUE(action_disabled());
    page->choose("ramp");
    EXPECT_EQ(page->current, "coliseum") << "the mode switch waits for a save";
    press_action();
    EXPECT_TRUE(requests.empty());
    std::ifstream after(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), kept);
}

TEST_F(OnlinePageTest, TheTruckGarageShowsTheOnlineOptions) {
    const Record capabilities = full_capabilities();
    show(&capabilities);
    page->choose("fugitive");
    page->set_solo_choices(Record{{"track", 2}, {"bots", 6}, {"difficulty", 2}, {"rounds", 3}});
    ui->frame();
    EXPECT_EQ(note(), "Recherche selon les réglages et les places disponibles.") << "Fugitif ignores the vehicle";
    press_action();
    ASSERT_NE(page->truck_garage, nullptr);
    EXPECT_EQ(ui->text_of("TruckGarageCourse"), "LE CANYON · DUEL");
    EXPECT_EQ(ui->text_of("TruckGarageSettings"), "2 camions humains · 6 poursuivants IA · Expert · 3 × 2 min");
    EXPECT_EQ(ui->text_of("TruckGarageLaunch"), "CHERCHER UNE PARTIE  ›");
    EXPECT_EQ(ui->text_of("TruckGarageStatus"),
              "Même camion pour les deux pilotes · les personnalisations ne changent pas les performances.");
    EXPECT_FALSE(ui->is_visible("TruckProfilePicker"));
    ui->tap("TruckGarageLaunch");
    run_frames(2);
    ui->frame();
    EXPECT_EQ(page->truck_garage, nullptr);
    EXPECT_EQ(requests, (std::vector<std::string>{"online:fugitif"}));
    const ConfigFile file = profiles::load_config(profiles::profile_path(pilot)).config;
    EXPECT_TRUE(file.has_section_key("fugitive_cosmetics", "paint"));
    EXPECT_EQ(records::get_int(online_choices::read_options("fugitif", pilot), "bots"), 6);
}

// A search on the waiting panel, with the online search the main scene makes.
class WaitingPanelTest : public OnlinePageTest {
protected:
    void SetUp() override {
        OnlinePageTest::SetUp();
        auto made = std::make_unique<OnlineSearch>();
        made->profile_source = [this] { return garage->profile(); };
        made->options_source = [this] { return page->match_options(); };
        made->account = svc;
        made->clock = [this] { return now; };
        search = static_cast<OnlineSearch*>(tree->root()->add_child(std::move(made)));
        auto view = std::make_unique<OnlineWaitingPanel>();
        view->session = search;
        view->garage = garage;
        panel = static_cast<OnlineWaitingPanel*>(tree->root()->add_child(std::move(view)));
        // Public King searches that wait: nobody else comes and the bots never fill in.
        server.control({{"op", "queue"}, {"public", true}, {"fill_after", 100000}});
    }
    void start(const std::string& mode) {
        show(nullptr);
        page->choose(modes::menu_id(mode));
        search->mode = mode;
        panel->present_from(*garage);
        search->search();
        for (int i = 0; i < 4; ++i) frame(0);
    }
    void frame(double seconds) {
        now += seconds;
        tree->iteration(1.0 / 60.0);
        run_until([&] { return !search->queue()->polling && svc->client->pending() == 0; }, 5.0);
        ui->frame();
    }
    double now = 1000.0;
    OnlineSearch* search = nullptr;
    OnlineWaitingPanel* panel = nullptr;
};

TEST_F(WaitingPanelTest, APublicKingSearchFromCaptionToMatchFound) {
    start("king");
    EXPECT_FALSE(garage->is_visible()) << "the panel took the screen over";
    EXPECT_EQ(ui->text_of("WaitingHeading"), "EN LIGNE");
    ASSERT_TRUE(run_until([&] {
        frame(1.0);
        return search->preparation().confirmed.count("service") > 0;
    }));
    EXPECT_EQ(ui->text_of("WaitingSettings"), "Vivo za dov Orir · Circuit aléatoire · Difficulté par bot · 6 joueurs · 2 manches");
    EXPECT_EQ(ui->text_of("WaitingBack"), "ANNULER");
    EXPECT_FALSE(ui->is_visible("WaitingPlay"));
    EXPECT_EQ(ui->text_of("WaitingPilotsCount"), "1 / 6") << "the player alone among searching seats";
    EXPECT_FALSE(ui->text_of("WaitingTipTitle").empty());

    // The next poll is answered with a match of six seats, two of them human.
    const Record assignment{{"state", "assigned"}, {"match_id", "m-42"}, {"ticket", "t-1"}, {"mode", "king"},
                            {"build", search->queue()->negotiated_build}, {"rules", search->queue()->negotiated_rules},
                            {"seats", 6}, {"humans", 2}, {"public_version", 1}};
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"count", -1}, {"payload", assignment}});
    ASSERT_TRUE(run_until([&] {
        frame(1.0);
        return !search->assignment().empty();
    }));
    const Record rows = search->preparation().rows("fr");
    EXPECT_EQ(rows[1]["state"], "done");
    EXPECT_EQ(rows[2]["state"], "active");
    EXPECT_EQ(rows[2]["detail"], "Partie trouvée · 2 humains et 4 bots");
    bool shown = false;
    for (const auto& row : panel->checklist->rows)
        if (row.detail->is_visible() && row.detail->text() == "Partie trouvée · 2 humains et 4 bots") shown = true;
    EXPECT_TRUE(shown);

    // Cancelling returns to the online page.
    ui->tap("WaitingBack");
    ui->frame();
    EXPECT_FALSE(panel->showing());
    EXPECT_TRUE(garage->is_visible());
    EXPECT_EQ(garage->page, "online");
    EXPECT_FALSE(search->active());
}

TEST_F(WaitingPanelTest, ASearchThatWaits180SecondsExpires) {
    translation::set_locale("en");
    start("coliseum");
    ASSERT_TRUE(run_until([&] {
        frame(1.0);
        return search->preparation().confirmed.count("service") > 0;
    }));
    EXPECT_EQ(ui->text_of("WaitingHeading"), "ONLINE");
    EXPECT_EQ(ui->text_of("WaitingSettings"), "Coliseum · Random track · Individual bot difficulty · 10 drivers · 2 rounds");
    frame(game::MatchmakingQueue::SEARCH_TIMEOUT_SECONDS);
    frame(0);
    EXPECT_FALSE(search->active());
    EXPECT_EQ(search->preparation().error, "La recherche a expiré. Réessaie.");
    EXPECT_TRUE(ui->is_visible("WaitingError"));
    EXPECT_FALSE(ui->is_visible("WaitingTip"));
    EXPECT_EQ(ui->text_of("WaitingPlay"), "RETRY");
    EXPECT_EQ(ui->text_of("WaitingBack"), "BACK");
    EXPECT_FALSE(ui->is_visible("WaitingFriends"));
    translation::set_locale("fr");
    frame(0);
    EXPECT_EQ(ui->text_of("WaitingError"), "La recherche a expiré. Réessaie.");
    EXPECT_EQ(ui->text_of("WaitingPlay"), "RÉESSAYER");
}

TEST_F(WaitingPanelTest, HidingThePanelDuringTheHandOverKeepsTheMenu) {
    show(nullptr);
    panel->present_from(*garage);
    EXPECT_TRUE(panel->showing());
    panel->show_panel(false);
    for (int i = 0; i < 4; ++i) frame(0);
    EXPECT_TRUE(garage->is_visible());
    panel->refresh();
    EXPECT_FALSE(panel->showing()) << "a refresh of a hidden panel shows nothing";
}

}  // namespace
}  // namespace velkstra::test_support
