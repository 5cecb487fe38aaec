#include "game/menu/update_gate.hpp"

#include "game/menu/garage_menu.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/menu_page.hpp"
#include "engine/ui/container.hpp"
#include "game/menu/store_page.hpp"
#include "game/platform/update_notice.hpp"
#include "game/platform/update_panel.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {

namespace {

// The panel's page, held as a menu page so navigation, Back and the footer treat it as any other.
class UpdatesMenuPage : public MenuPage {
public:
    UpdatesMenuPage() : MenuPage("UpdatesPage") {}
};

// The panel with the menu as its host. The host is part of the panel, so it lives exactly as
// long as the panel that calls it.
class MenuUpdatePanel : public UpdatePanel, private UpdatePanelHost {
public:
    MenuUpdatePanel(GarageMenu& garage, UpdateService::Options service)
        : UpdatePanel(std::move(service)), garage_(garage) {}
    void start() { attach(*this); }

private:
    void new_page(const std::string& key, std::unique_ptr<Control> content) override {
        auto page = std::make_unique<UpdatesMenuPage>();
        content->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        // The menu shows and hides the page; its content stays shown inside it.
        page->add(std::move(content))->show();
        garage_.new_page(key, std::move(page))->setup(garage_);
    }
    void navigate(const std::string& key) override { garage_.navigate(key); }
    bool live() const override { return garage_.live && garage_.is_visible(); }
    bool can_resume() const override { return garage_.can_resume; }
    Control* update_slot() override { return garage_.arcade_home ? garage_.arcade_home->update_slot : nullptr; }
    Node* notice_target() override { return &garage_; }
    bool room_open() const override { return garage_.host() && garage_.host()->network_session_open(); }
    bool friends_group() const override { return garage_.host() && garage_.host()->friends_group_open(); }

    GarageMenu& garage_;
};

}  // namespace

bool update_gate::required() { return online_requirement::pending(); }

bool update_gate::gate(GarageMenu& garage) {
    return online_requirement::gate([&garage](bool startup) { UpdateNotice::attach(garage, startup); });
}

UpdatePanel* update_gate::attach_panel(GarageMenu& garage, UpdateService::Options service) {
    auto* panel = garage.add(std::make_unique<MenuUpdatePanel>(garage, std::move(service)));
    panel->start();
    return panel;
}

}  // namespace velkstra::game
