// The pages and services the garage hosts for subsystems that are not built yet (friends, store,
// account, local modes, the account service). Each has the members and calls the
// garage uses of it, with the least behaviour that keeps the menu working, and says on screen
// that it is to come. The owning subsystems replace them one by one under the same keys.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class FriendsPage : public PendingPage {
public:
    FriendsPage() : PendingPage("FriendsPage", "AMIS") {}
    bool close_search_dialog() { return false; }
};

class StorePage : public PendingPage {
public:
    StorePage() : PendingPage("StorePage", "BOUTIQUE") {}
    // Steps back from a pack detail: true when one was shown.
    bool back();
    std::string section = "packs";
    std::string pack_id;
    std::string reward_id;
    std::string previous_section;
    std::string previous_reward_id;
};

// The account service: signed out, never linked.

}  // namespace velkstra::game
