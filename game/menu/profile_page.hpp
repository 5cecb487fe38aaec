// ProfilePage: the active pilot's page under the key "profile" (breadcrumb "MON PILOTE"): one row
// of three columns (portrait, progress, badge) above a footer of links. Here the player changes
// the avatar (the avatar drawer), reads how XP is earned (the XP help dialog) and reopens the age
// declaration. The name and the badge are only shown: they change on the pilots page and in the
// badge browser.
//
// Each refresh reads the ledger and the pilot file afresh and rebuilds the content; nothing is
// cached. The only write is the avatar choice, through `identity::equip`, which refuses an avatar
// the pilot does not own. The age declaration is refused while identity changes are blocked; the
// avatar may change at any time.
#pragma once

#include <array>
#include <string>

#include "engine/core/object.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class XpHelpDialog;

class ProfilePage : public MenuPage {
public:
    static const std::array<const char*, 12> XP_HELP;

    ProfilePage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    void open_icons();
    void open_help();
    void edit_age();
    // A press on the drawer's card of `id`.
    void choose_avatar(const std::string& id);
    // Compact below 600 high or 1100 wide.
    static bool compact_for(Vector2 visible);

    Control* drawer = nullptr;
    TouchScroll* icons = nullptr;
    HBoxContainer* icon_row = nullptr;
    Label* feedback = nullptr;
    Button* previous_icons = nullptr;
    Button* next_icons = nullptr;
    TouchScroll* scroll = nullptr;
    HBoxContainer* content = nullptr;
    HBoxContainer* footer = nullptr;
    XpHelpDialog* help() const;

protected:
    void process(double delta) override;

private:
    Vector2 visible_size() const;
    void queue_refresh();
    void update_arrows();
    void scroll_icons(int direction);
    bool refresh_pending_ = false;
    Vector2 last_visible_;
    unsigned last_locale_ = 0;
    Handle<XpHelpDialog> help_;
};

}  // namespace velkstra::game
