// What the online page's tests share: a signed-in guest with one pilot, the garage menu over the
// local game server, and the capabilities the double's probe answers when it offers everything
// this build asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../account/account_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/online/modes.hpp"
#include "menu_fixture.hpp"

namespace velkstra::test_support {

inline constexpr const char* RPC = "/v2/rpc/qz_online";

// What the double's probe answers when it offers everything this build asks for.
inline Record full_capabilities() {
    Record rules = Record::object();
    for (const auto mode : modes::ORDER) rules[std::string(mode)] = modes::rules(mode).value("rules_version", std::string());
    Record vehicles = Record::array();
    for (int v = 0; v <= 13; ++v)
        if (v != 10) vehicles.push_back(v);
    Record features = Record::array();
    for (const auto f : modes::FEATURES) features.push_back(std::string(f));
    return Record{{"ok", true},
                  {"build", std::string(modes::BUILD)},
                  {"modes", {"king", "coliseum", "fugitif"}},
                  {"rules", rules},
                  {"vehicles", vehicles},
                  {"bot_modes", {"king", "coliseum", "fugitif"}},
                  {"dune_modes", {"coliseum"}},
                  {"selene_v3_modes", {"king", "fugitif"}},
                  {"features", features},
                  {"settings_modes", {"king", "coliseum", "fugitif"}},
                  {"public_match_enabled", false},
                  {"public_modes", {"king", "coliseum"}},
                  {"xp", true},
                  {"safety", {{"enabled", true}, {"accepted", true}}},
                  {"remote_config", {{"schema", 1}, {"enabled", false}}}};
}

class OnlinePageTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sign_in_new_guest(server, pilot, svc));
        ui = std::make_unique<UiHarness>(*tree, Vector2{1280, 720});
        garage = static_cast<GarageMenu*>(tree->root()->add_child(std::make_unique<GarageMenu>(&host)));
        garage->multiplayer_requested.connect([this](std::string m) { requests.push_back(m); });
        garage->open(Record{{"name", "Zoé"}}, false);
        ui->frame();
        // The friends service's background refresh probes the same RPC: these tests script that
        // RPC's answers for the page alone.
        if (Node* social = tree->root()->find_child("PilotSocial", false)) tree->root()->remove_child(social);
        page = garage->online_page;
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        translation::set_locale("fr");
        ui.reset();
        AccountTest::TearDown();
    }

    // Shows the page with the probe answered by `capabilities` (the double's own when null).
    void show(const Record* capabilities) {
        server.control({{"op", "clear_faults"}});
        if (capabilities)
            server.control({{"op", "fault"},
                            {"path", RPC},
                            {"action", "capabilities"},
                            {"kind", "answer"},
                            {"count", 1},
                            {"payload", *capabilities}});
        garage->navigate("home");
        garage->navigate("online");
        // A probe that succeeds starts the pilot's sync, whose name reservation probes the same
        // action: it ends here, so the next scripted answer is the next probe's alone.
        ASSERT_TRUE(run_until([&] { return !page->checking && !pilot_cloud_sync::locked(pilot); }));
        run_frames(3);
        ui->frame();
    }
    // The online page's own controls (the solo page holds controls of the same names).
    std::string note() const { return page->note->text(); }
    bool action_disabled() const { return page->action->disabled(); }
    bool shown(const Control* c) const { return c && c->is_visible_in_tree(); }
    // Taps the action as a player does, once it is scrolled into view.
    void press_action() {
        ui->layout();
        if (auto* scroll = dynamic_cast<ScrollContainer*>(page->parent())) {
            scroll->ensure_control_visible(page->action);
            ui->layout();
        }
        ui->tap_at(page->action->global_rect().center());
        ui->frame();
    }

    LocalGameServer server;
    std::string pilot;
    AccountService* svc = nullptr;
    std::unique_ptr<UiHarness> ui;
    RecordingHost host;
    GarageMenu* garage = nullptr;
    OnlinePage* page = nullptr;
    std::vector<std::string> requests;
};

}  // namespace velkstra::test_support
