// ObservedMenu: the buttons of the garage menu the crash trace follows. The menu offers this face
// (the diagnostics sit below the menu and never include it); a button it does not have is null.
// The trace hooks the buttons once the menu is ready, each at most once.
#pragma once

#include <vector>

namespace velkstra {
class BaseButton;
class Node;
}  // namespace velkstra

namespace velkstra::game {

class ObservedMenu {
public:
    virtual ~ObservedMenu() = default;
    virtual Node* observed_menu_node() = 0;
    // The garage menu's back button.
    virtual BaseButton* observed_back_button() const { return nullptr; }
    // The mode chooser's garage button and main action button.
    virtual BaseButton* observed_garage_button() const { return nullptr; }
    virtual BaseButton* observed_action_button() const { return nullptr; }
    // The garage page's vehicle cards followed by its upcoming-vehicle cards, in vehicle-id order.
    virtual std::vector<BaseButton*> observed_vehicle_cards() const { return {}; }
};

}  // namespace velkstra::game
