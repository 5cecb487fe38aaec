// The pages and services the garage hosts for subsystems that are not built yet (store,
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
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

// The store: the header ("BOUTIQUE", the pass button, the tabs "LES PACKS" and "PASS SAISON 1")
// over a body rebuilt at every refresh from the members below. The season pass section is
// built; the packs and a pack's detail still say that they are to come.
class StorePage : public MenuPage {
public:
    StorePage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    // "packs" or "track" (anything else reads as "packs").
    void show_section(const std::string& value);
    // Steps back from a pack detail: true when one was shown.
    bool back();
    std::string section = "packs";
    std::string pack_id;
    std::string reward_id;
    std::string previous_section;
    std::string previous_reward_id;

    Label* heading = nullptr;
    Button* pass_button = nullptr;
    Button* packs_tab = nullptr;
    Button* track_tab = nullptr;
    TouchScroll* scroll = nullptr;
    VBoxContainer* body = nullptr;
    HBoxContainer* header = nullptr;
};

// The account service: signed out, never linked.

}  // namespace velkstra::game
