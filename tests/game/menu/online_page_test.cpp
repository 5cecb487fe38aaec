// The online page and its waiting panel against the local game server over loopback: the notes
// and gates a capabilities reply leads to (in French and English), the public format, the online
// truck garage's lines, a refused save of the choices, and a search seen on the waiting panel
// (its caption, the match found, the 180 s limit, the search texts of King and of the other
// modes), and a friends group's launch on the panel (the group's texts for the leader and for a
// member, searching and failed, and Back going through the group). The double's "answer" fault
// scripts replies.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include "../account/account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/storage_state.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/localization/english_translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/network/king_online_client.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_choices.hpp"
#include "game/online/online_search.hpp"
#include "game/scene/online_entry.hpp"
#include "game/social/online_friends.hpp"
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

TEST_F(OnlinePageTest, PickingATrackTheServerLacksRedrawsTheNoteAtOnce) {
    Record capabilities = full_capabilities();
    capabilities["selene_v3_modes"] = {"fugitif"};
    show(&capabilities);
    page->choose("ramp");
    garage->track_select->select(0);
    page->refresh();
    ui->frame();
    ASSERT_EQ(note(), "Recherche selon les réglages et les places disponibles.");
    // The player's pick in the tile's overlay, with nothing else pressed afterwards.
    garage->track_select->open_picker();
    ui->frame();
    ASSERT_GT(garage->track_select->option_buttons.size(), 3u);
    garage->track_select->option_buttons[3]->pressed.emit();
    run_frames(2);
    ui->frame();
    EXPECT_EQ(note(), "Ce circuit attend la mise à jour du serveur. Choisis un autre circuit.");
    EXPECT_TRUE(action_disabled());
    garage->track_select->open_picker();
    ui->frame();
    garage->track_select->option_buttons[0]->pressed.emit();
    run_frames(2);
    ui->frame();
    EXPECT_EQ(note(), "Recherche selon les réglages et les places disponibles.");
    EXPECT_FALSE(action_disabled());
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
    // Only the probe fails: the group service's own calls share the path.
    server.control({{"op", "fault"}, {"path", RPC}, {"action", "capabilities"}, {"kind", "down"}, {"count", 1}});
    garage->navigate("online");
    EXPECT_EQ(note(), "Connexion au service de jeu…") << "before any reply";
    EXPECT_TRUE(action_disabled());
    EXPECT_TRUE(page->retry_button->disabled());
    ASSERT_TRUE(run_until([&] { return !page->checking; }));
    ui->frame();
    EXPECT_EQ(note(), OnlinePage::SERVICE_DOWN);
    EXPECT_TRUE(action_disabled());
    EXPECT_TRUE(page->capabilities.empty());
    // The failure's note came into view with its retry, whole; once the player scrolls away, a
    // refresh of the same note leaves his scroll alone.
    ui->frame();
    auto* upper = page->find_child_as<ScrollContainer>("OnlineUpperScroll");
    ASSERT_NE(upper, nullptr);
    const Rect2 seen = upper->global_rect(), retry = page->retry_button->global_rect();
    EXPECT_GE(retry.position.y, seen.position.y - 0.5f);
    EXPECT_LE(retry.end().y, seen.end().y + 0.5f) << "the retry stands whole in the settings' view";
    EXPECT_GT(upper->scroll_vertical(), 0) << "the settings scrolled to bring it there";
    upper->set_scroll_vertical(0);
    page->refresh();
    ui->frame();
    EXPECT_EQ(upper->scroll_vertical(), 0);
    upper->ensure_control_visible(page->retry_button);
    ui->layout();
    ui->tap_at(page->retry_button->global_rect().center());
    ASSERT_TRUE(run_until([&] { return !page->checking; }));
    ui->frame();
    EXPECT_EQ(records::get_text(page->capabilities, "build"), modes::BUILD) << "the double's own answer";
    EXPECT_FALSE(action_disabled());
}

// A probe that fails while the storage is full blames the storage, in either language, never the
// online service; once writes go through again a failure is the service's.
TEST_F(OnlinePageTest, AFailedProbeOnAFullStorageSaysStorageFull) {
    struct Case {
        const char* locale;
        bool full;
        std::string note;
    };
    const Case cases[] = {
        {"fr", true, profiles::STORAGE_FULL},
        {"en", true, profiles::STORAGE_FULL_EN},
        {"fr", false, OnlinePage::SERVICE_DOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.full ? " full" : " with room"));
        translation::set_locale(c.locale);
        if (c.full)
            profiles::set_fault_hook([](profiles::WriteStep step, const std::filesystem::path&) {
                errno = ENOSPC;
                return step == profiles::WriteStep::WriteTemporary;
            });
        ConfigFile scratch;
        scratch.set_value("scratch", "written", true);
        EXPECT_EQ(ok(profiles::save_config(scratch, "scratch.cfg")), !c.full);
        server.control({{"op", "clear_faults"}});
        server.control({{"op", "fault"}, {"path", RPC}, {"action", "capabilities"}, {"kind", "down"}, {"count", 1}});
        garage->navigate("online");
        page->probe();
        ASSERT_TRUE(run_until([&] { return !page->checking; }));
        profiles::set_fault_hook(nullptr);
        ui->frame();
        EXPECT_EQ(note(), c.note);
        garage->navigate("home");
    }
    translation::set_locale("fr");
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
        first_status = search->status();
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
    std::string first_status;  // the search's status as it starts
};

TEST_F(WaitingPanelTest, APublicKingSearchFromCaptionToMatchFound) {
    start("king");
    EXPECT_FALSE(garage->is_visible()) << "the panel took the screen over";
    EXPECT_EQ(ui->text_of("WaitingHeading"), "EN LIGNE");
    EXPECT_EQ(first_status, "Recherche de pilotes de niveau proche…");
    ASSERT_TRUE(run_until([&] {
        frame(1.0);
        return search->preparation().confirmed.count("service") > 0;
    }));
    // King pairs drivers of a similar level: the step says so whatever the queue's waiting line.
    EXPECT_EQ(search->preparation().rows("fr")[1]["detail"], "Recherche de pilotes de niveau proche ; bots pour compléter.");
    EXPECT_EQ(search->status(), "Recherche de pilotes de niveau proche…");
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
    EXPECT_EQ(search->status(), "Partie trouvée · 2 humains et 4 bots");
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

// Any change of the age gate ends the queue's search without a word, as it closes a phone's
// link: a change that still lets the network through, and one that closes it while a poll is on
// its way (its late answer changes nothing).
// The panel is left idle: play again, or go back.
class GatePanelTest : public WaitingPanelTest {
protected:
    int sent(const char* action) {
        int n = 0;
        for (const Record& row : server.requests(RPC)) {
            Record body = row.value("body", Record());
            if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
            if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
            if (body.value("action", Record()) == action) ++n;
        }
        return n;
    }
    void change_during_search(bool closes) {
        start("king");
        ASSERT_TRUE(run_until([&] {
            frame(1.0);
            return search->preparation().confirmed.count("service") > 0;
        })) << search->status();
        ASSERT_TRUE(search->active());
        if (closes) {
            // The next poll's answer comes late: the gate closes while it is on its way.
            server.control({{"op", "fault"}, {"path", RPC}, {"action", "poll"}, {"kind", "answer"}, {"count", 1}, {"delay", 1.0},
                            {"payload", Record{{"state", "cancelled"}}}});
            now += 1.0;
            tree->iteration(1.0 / 60.0);
            ASSERT_TRUE(search->queue()->polling);
            gate->set_band("under12");
        } else {
            gate->publish();
        }
        EXPECT_FALSE(search->active());
        // What was on its way has arrived; nothing follows.
        run_until([&] { return svc->client->pending() == 0; }, 5.0);
        const int polls = sent("poll");
        for (int i = 0; i < 4; ++i) frame(1.0);
        run_until([&] { return svc->client->pending() == 0; }, 5.0);
        ui->frame();
        EXPECT_FALSE(search->active());
        EXPECT_EQ(search->preparation().error, "") << "no sentence";
        EXPECT_EQ(search->status(), "");
        EXPECT_FALSE(ui->is_visible("WaitingError"));
        EXPECT_TRUE(panel->showing());
        EXPECT_EQ(ui->text_of("WaitingPlay"), "JOUER");
        EXPECT_EQ(ui->text_of("WaitingBack"), "RETOUR");
        EXPECT_EQ(sent("poll"), polls) << "the search polls no more";
    }
};

TEST_F(GatePanelTest, AnAgeGateChangeEndsTheSearchWithoutAWord) { change_during_search(false); }

TEST_F(GatePanelTest, AGateClosingDuringAPollEndsTheSearchWithoutAWord) {
    change_during_search(true);
    gate->set_band("older");
}

TEST_F(WaitingPanelTest, ASearchThatWaits180SecondsExpires) {
    // The program's English catalogue: the queue's and the steps' French lines are its entries.
    const auto catalogue = std::make_shared<game::EnglishTranslation>();
    translation::add(catalogue);
    translation::set_locale("en");
    start("coliseum");
    ASSERT_TRUE(run_until([&] {
        frame(1.0);
        return search->preparation().confirmed.count("service") > 0;
    }));
    EXPECT_EQ(first_status, "Recherche de pilotes…");
    EXPECT_EQ(ui->text_of("WaitingHeading"), "ONLINE");
    EXPECT_EQ(ui->text_of("WaitingSettings"), "Coliseum · Random track · Individual bot difficulty · 10 drivers · 2 rounds");
    // Outside King the queue's waiting line stands under the step, a bare "waiting" as "Recherche…".
    EXPECT_EQ(search->preparation().rows("fr")[1]["detail"], "Recherche de pilotes de niveau proche…");
    bool line = false;
    for (const auto& row : panel->checklist->rows)
        if (row.detail->is_visible() && row.detail->text() == "Finding drivers of a similar level…") line = true;
    EXPECT_TRUE(line) << "the waiting line in English";
    server.control({{"op", "fault"}, {"path", RPC}, {"action", "poll"}, {"kind", "answer"}, {"count", -1},
                    {"payload", Record{{"state", "waiting"}}}});
    frame(1.0);
    frame(1.0);
    EXPECT_EQ(search->preparation().rows("fr")[1]["detail"], "Recherche…");
    EXPECT_EQ(search->status(), "Recherche…");
    line = false;
    for (const auto& row : panel->checklist->rows)
        if (row.detail->is_visible() && row.detail->text() == "Searching…") line = true;
    EXPECT_TRUE(line);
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
    translation::remove(catalogue.get());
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

// A search that fails, started as the online page starts it (through the main scene's online
// entry): Coliseum and Fugitif go back to the online page, whose note gives the reason; King stays
// on the waiting panel, which offers to search again.
class EntryFailureTest : public OnlinePageTest {
protected:
    void SetUp() override {
        OnlinePageTest::SetUp();
        show(nullptr);
        scene = tree->root()->add_child(std::make_unique<Node>("Scene"));
        attach_online_entry(*scene, *garage, {}, [] { return Record{{"name", "Zoé"}}; });
        server.control({{"op", "queue"}, {"fill_after", 100000}});
    }
    Node* scene = nullptr;
};

TEST_F(EntryFailureTest, ColiseumAndFugitifFailuresAreThePagesNoteKingsStayOnThePanel) {
    struct Case {
        const char* mode;
        bool timeout;        // 180 s pass; else the double answers the poll "cancelled"
        const char* reason;
        bool on_page;
    };
    const Case cases[] = {
        {"coliseum", true, "La recherche a expiré. Réessaie.", true},
        {"king", true, "La recherche a expiré. Réessaie.", false},
        // Last: the double still holds this entry, which its scripted answer never cancelled.
        {"fugitif", false, "Recherche annulée.", true},
    };
    double offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        show(nullptr);
        page->choose(modes::menu_id(c.mode));
        ui->frame();
        garage->multiplayer_requested.emit(std::string("online:") + c.mode);
        OnlineEntry entry = online_entry(*scene);
        ASSERT_NE(entry.search, nullptr);
        ASSERT_TRUE(entry.search->active());
        MatchmakingQueue* queue = entry.search->queue();
        queue->clock = [&offset] { return velkstra::clock::monotonic_seconds() + offset; };
        ASSERT_TRUE(run_until([&] {
            tree->iteration(1.0 / 60.0);
            return entry.search->preparation().confirmed.count("service") > 0 || !entry.search->active();
        }));
        ASSERT_TRUE(entry.search->active()) << entry.search->preparation().error;
        if (c.timeout) offset += MatchmakingQueue::SEARCH_TIMEOUT_SECONDS + 1;
        else server.control({{"op", "fault"}, {"path", RPC}, {"action", "poll"}, {"kind", "answer"}, {"count", -1},
                             {"payload", Record{{"state", "cancelled"}}}});
        ASSERT_TRUE(run_until([&] {
            tree->iteration(1.0 / 60.0);
            return !entry.search->active();
        }, 10));
        // The page probes again as it shows; the reason is its note once the probe has answered.
        ASSERT_TRUE(run_until([&] {
            tree->iteration(1.0 / 60.0);
            return !page->checking;
        }));
        run_frames(3);
        ui->frame();
        EXPECT_EQ(entry.search->preparation().error, c.reason);
        EXPECT_EQ(entry.panel->showing(), !c.on_page);
        if (c.on_page) {
            EXPECT_TRUE(garage->is_visible());
            EXPECT_EQ(page->failure, c.reason);
            EXPECT_EQ(note(), c.reason);
        } else {
            EXPECT_EQ(ui->text_of("WaitingError"), c.reason);
            entry.panel->return_to_garage("online");
        }
        server.control({{"op", "clear_faults"}});
    }
}

// A friends group's King launch through the main scene's online entry. The group service holds
// the group as its last reply left it (set here, its background refresh off); the double holds
// the group's queue entry for a launch that searches, none for one whose search fails.
class GroupPanelTest : public OnlinePageTest {
protected:
    void SetUp() override {
        OnlinePageTest::SetUp();
        show(nullptr);
        friends = tree->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false);
        ASSERT_NE(friends, nullptr) << "the page's probe made the group service";
        ASSERT_TRUE(friends->enabled());
        // The page's pilot sync and the group view that follows it answer first: the group set
        // below is not the double's, whose view would end it.
        ASSERT_TRUE(run_until([&] { return !pilot_cloud_sync::locked(pilot) && !friends->requesting(); }));
        me = friends->own_id();
        ASSERT_FALSE(me.empty());
        scene = tree->root()->add_child(std::make_unique<Node>("Scene"));
        attach_online_entry(*scene, *garage, {}, [] { return Record{{"name", "Zoé"}}; });
        server.control({{"op", "queue"}, {"fill_after", 100000}});
    }
    // Zoé (this device) and Bruno are grouped, `leader` leading, and their King launch is queued
    // on the double when `searching` (Bruno never polls: the group waits); the vehicle the launch
    // chose replaced the player's.
    void launch(bool leader, bool searching) {
        // A new group and request each time: the double may still hold the last one's entry.
        const std::string party = "grp-" + std::to_string(++launches);
        const std::string request = (searching ? "req-live-" : "req-gone-") + std::to_string(launches);
        Record launch{{"party", party}, {"pilot", "cp-zoe"}, {"mode", "king"}, {"build", std::string(modes::BUILD)},
                      {"rules", modes::rules("king").value("rules_version", std::string())}, {"request", request},
                      {"options", Record{{"rounds", 2}}}, {"profile", Record{{"name", "Zoé"}, {"vehicle", 4}}},
                      {"vehicle_replaced", true}};
        if (searching) {
            ASSERT_TRUE(server.control({{"op", "queue_party"}, {"party", party}, {"request", request}, {"mode", "king"},
                                        {"members", {Record{{"uid", me}, {"pilot", "cp-zoe"}}, Record{{"uid", "u_bruno"}, {"pilot", "cp-bruno"}}}}}));
        }
        friends->active = false;
        friends->pilot_id = "cp-zoe";
        friends->party = Record{{"id", party}, {"flow", 2}, {"leader", leader ? me : std::string("u_bruno")}, {"phase", "queued"},
                                {"members", {Record{{"uid", me}, {"profile", Record{{"name", "Zoé"}, {"vehicle", 4}}}, {"online", true}},
                                             Record{{"uid", "u_bruno"}, {"profile", Record{{"name", "Bruno"}, {"vehicle", 7}}}, {"online", true}}}},
                                {"launch", launch}};
        garage->multiplayer_requested.emit("online:king");
        entry = online_entry(*scene);
        ASSERT_NE(entry.search, nullptr);
        ASSERT_TRUE(run_until([&] {
            tree->iteration(1.0 / 60.0);
            return entry.search->preparation().confirmed.count("service") > 0 || !entry.search->active();
        }));
        run_frames(3);
        ui->frame();
    }
    OnlineFriends* friends = nullptr;
    Node* scene = nullptr;
    OnlineEntry entry;
    std::string me;
    int launches = 0;
};

TEST_F(GroupPanelTest, TheGroupsLaunchForTheLeaderAndForAMember) {
    const struct {
        bool leader, english;
        const char *heading, *group_line, *back, *footer;
    } cases[] = {
        {true, false, "EN LIGNE · AVEC MES AMIS", "Groupe de Zoé · 2 pilotes réunis", "ANNULER LA RECHERCHE",
         "Départ dès que le serveur et les joueurs sont prêts. · Véhicule compatible choisi : "},
        {false, false, "EN LIGNE · AVEC MES AMIS", "Groupe de Bruno · 2 pilotes réunis", "QUITTER LE GROUPE",
         "Départ dès que le serveur et les joueurs sont prêts. · Véhicule compatible choisi : "},
        {true, true, "ONLINE · WITH MY FRIENDS", "Zoé’s group · 2 drivers together", "CANCEL SEARCH",
         "Starts as soon as the server and drivers are ready. · Compatible vehicle selected: "},
        {false, true, "ONLINE · WITH MY FRIENDS", "Bruno’s group · 2 drivers together", "LEAVE GROUP",
         "Starts as soon as the server and drivers are ready. · Compatible vehicle selected: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back);
        translation::set_locale(c.english ? "en" : "fr");
        launch(c.leader, true);
        ASSERT_TRUE(entry.search->friend_group_active());
        EXPECT_TRUE(entry.search->active()) << entry.search->preparation().error;
        EXPECT_FALSE(ui->is_visible("WaitingError"));
        EXPECT_EQ(ui->text_of("WaitingHeading"), c.heading);
        const std::string caption = ui->text_of("WaitingSettings");
        EXPECT_EQ(caption.substr(caption.find('\n') + 1), c.group_line);
        EXPECT_EQ(ui->text_of("WaitingBack"), c.back);
        EXPECT_TRUE(ui->is_visible("WaitingBack"));
        EXPECT_FALSE(ui->is_visible("WaitingPlay")) << "the group's launch is not played alone";
        EXPECT_FALSE(ui->is_visible("WaitingFriends"));
        EXPECT_EQ(ui->text_of("WaitingFooter"), std::string(c.footer) + std::string(game::vehicle_catalog::NAMES[4]));
        // Until the server's seats, the group's members.
        EXPECT_EQ(ui->text_of("WaitingPilotsCount"), "2 / 6");
        // The next case starts a search of its own.
        friends->race_release = nullptr;
        entry.search->leave();
        entry.panel->show_panel(false);
    }
}

// Back goes through the group: a member leaves it at once and is back on the online page; the
// leader's cancel waits for the group to be idle again, the panel standing meanwhile.
TEST_F(GroupPanelTest, BackLeavesTheGroupOrCancelsItsSearch) {
    launch(false, true);
    ASSERT_TRUE(entry.search->active()) << entry.search->preparation().error;
    // The panel follows the group: Zoé leads it now.
    friends->party["leader"] = me;
    friends->changed.emit();
    EXPECT_EQ(ui->text_of("WaitingBack"), "ANNULER LA RECHERCHE");
    EXPECT_EQ(ui->text_of("WaitingSettings").substr(ui->text_of("WaitingSettings").find('\n') + 1), "Groupe de Zoé · 2 pilotes réunis");
    friends->party["leader"] = "u_bruno";
    friends->changed.emit();
    ui->tap("WaitingBack");
    ui->frame();
    EXPECT_TRUE(friends->departing) << "the member left the group";
    EXPECT_FALSE(entry.search->active());
    EXPECT_FALSE(entry.panel->showing());
    EXPECT_TRUE(garage->is_visible());
    EXPECT_EQ(garage->page, "online");
    ASSERT_TRUE(run_until([&] { return !friends->requesting(); }));

    friends->departing = false;
    launch(true, true);
    ASSERT_TRUE(entry.search->active());
    Record idle = friends->party;
    idle["phase"] = "idle";
    idle.erase("launch");
    server.control({{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"action", "cancel"}, {"kind", "answer"}, {"count", 1},
                    {"delay", 1.0}, {"payload", Record{{"ok", true}, {"party", idle}}}});
    ui->tap("WaitingBack");
    ui->frame();
    EXPECT_TRUE(entry.panel->showing()) << "the panel stands until the group is idle";
    EXPECT_TRUE(entry.search->active());
    ASSERT_TRUE(run_until([&] { return !entry.search->active(); }));
    EXPECT_FALSE(entry.panel->showing());
    EXPECT_TRUE(garage->is_visible());
    EXPECT_EQ(garage->page, "online");
    EXPECT_TRUE(friends->has_group()) << "the leader keeps the group";
    bool cancelled = false;
    for (const Record& row : server.requests("/v2/rpc/qz_party")) {
        Record body = row.value("body", Record());
        if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
        if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
        if (body.value("action", Record()) == "cancel" && !body.contains("request")) cancelled = true;
    }
    EXPECT_TRUE(cancelled) << "the group's search was cancelled";
}

// Until its match begins, a group's search that fails is the group's: the group service takes it
// back (the search and the panel go, the online page shows the group) and keeps the reason as its
// error; the panel never fails on its own. The queue's failure, the server refusing the leader's
// cancel and the King match's link failing before the first round all take that path.
TEST_F(GroupPanelTest, AGroupsSearchThatFailsBeforeItsMatchGoesBackToTheGroup) {
    // The King match's link fails as it joins.
    struct FailingLink : game::ClientMatchLink {
        void join(const Record&) override { failed.emit("Connexion au serveur de course interrompue."); }
        void reconnect() override {}
        void send(const Record&, bool) override {}
        void close() override {}
    };
    game::set_client_link_factory([] { return std::make_unique<FailingLink>(); });
    const struct {
        const char* name;
        bool leader, searching;
        std::string reason;
    } cases[] = {
        {"the queue no longer holds the launch", false, false, "Recherche expirée. Relance une partie."},
        {"the server refuses the leader's cancel", true, true, OnlineFriends::message("stale_request")},
        {"the match's link fails before its first round", false, true, "Connexion au serveur de course interrompue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int returned = 0;
        std::string shown;  // the group's error as it brings the player back
        friends->group_return = [&] {
            ++returned;
            shown = friends->error;
        };
        // The group's refreshes and heartbeats find it still queued, without a launch for this pilot.
        const Record party{{"id", "grp-" + std::to_string(launches + 1)}, {"flow", 2},
                           {"leader", c.leader ? me : std::string("u_bruno")}, {"phase", "queued"},
                           {"members", {Record{{"uid", me}, {"profile", Record{{"name", "Zoé"}}}, {"online", true}},
                                        Record{{"uid", "u_bruno"}, {"profile", Record{{"name", "Bruno"}}}, {"online", true}}}}};
        for (const char* action : {"view", "heartbeat"})
            server.control({{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"action", action}, {"kind", "answer"}, {"count", -1},
                            {"payload", Record{{"ok", true}, {"party", party}}}});
        launch(c.leader, c.searching);
        if (c.leader) {
            server.control({{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"action", "cancel"}, {"kind", "answer"},
                            {"payload", Record{{"ok", false}, {"reason", "stale_request"}}}});
            ui->tap("WaitingBack");
            ui->frame();
        } else if (c.searching) {
            // Bruno polls too: the double places the group in one match, which this phone joins.
            const Record launched = entry.search->group_reservation();
            ASSERT_FALSE(launched.empty());
            server.control(Record{{"op", "social_as"}, {"uid", "u_bruno"}, {"rpc", "qz_party"},
                                  {"payload", Record{{"action", "poll"}, {"request", launched["request"]}, {"party", launched["party"]},
                                                     {"pilot", "cp-bruno"}, {"build", std::string(modes::BUILD)}, {"flow", 2},
                                                     {"social_version", 1}}}});
        }
        ASSERT_TRUE(run_until([&] {
            tree->iteration(1.0 / 60.0);
            return returned > 0;
        })) << entry.search->status() << " / " << friends->error;
        ASSERT_TRUE(run_until([&] { return !friends->requesting(); }));
        ui->frame();
        EXPECT_EQ(shown, c.reason) << "the group shows why";
        EXPECT_EQ(returned, 1);
        EXPECT_FALSE(entry.search->active());
        EXPECT_EQ(entry.search->status(), "") << "the search did not fail on its own";
        EXPECT_FALSE(entry.panel->showing());
        EXPECT_TRUE(garage->is_visible());
        EXPECT_EQ(garage->page, "online");
        EXPECT_EQ(friends->race_release, nullptr);
        // Nothing of this case's group answers into the next: its refresh and heartbeats stop.
        friends->active = false;
        ASSERT_TRUE(run_until([&] { return !friends->requesting(); }));
        server.control({{"op", "clear_faults"}});
        friends->group_return = nullptr;
        friends->error.clear();
    }
    game::set_client_link_factory(nullptr);
}

}  // namespace
}  // namespace velkstra::test_support
