// FriendsPage: the menu page "friends" ("AMIS"). It shows and edits the friend graph of the
// active pilot through the root's pilot social service: friends, received and sent requests,
// pilots met online, blocked pilots, and a search by pilot name. Every list and
// action belongs to the pilot selected at that moment; the body is rebuilt only when what it
// shows changed, so a poll that changes nothing keeps the scroll position.
#pragma once

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class PilotNameDialog;
class PilotSocialService;

class FriendsPage : public MenuPage {
public:
    FriendsPage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    bool close_search_dialog();
    void render();
    void select_tab(const std::string& tab);
    void open_search_dialog();
    // A relation action on a pilot (closes the confirmation first).
    void run_action(const std::string& action, const std::string& pilot);
    void compare(const std::string& pilot, const std::string& name);
    void copy_name();

    std::string selected_tab = "friends";
    std::string entered_name;
    std::string confirmation;
    std::string signature;
    std::string profile_id;
    PilotSocialService* social = nullptr;
    PilotNameDialog* search_dialog() const;

    Label* title = nullptr;
    Label* share_line = nullptr;
    Button* copy_button = nullptr;
    HBoxContainer* share_row = nullptr;
    Label* status = nullptr;
    VBoxContainer* body = nullptr;
    Button* play_with_friends = nullptr;

protected:
    void process(double delta) override;

private:
    bool actions_allowed(bool search) const;
    Button* action_button(class Control& parent, const std::string& name, const std::string& text, bool accent,
                          bool search = false);
    void pilot_row(const Record& row, int index, const std::string& kind);
    void build_body();
    void build_search();
    void visibility();
    Handle<PilotNameDialog> dialog_;
    std::string dialog_pilot_, dialog_account_;
    std::int64_t dialog_generation_ = -1;
    bool mark_pending_ = false;
    bool was_visible_ = false;
};

}  // namespace velkstra::game
