// The garage menu's buttons as the crash trace reads them.
#include "engine/ui/button.hpp"
#include "game/garage/garage_page.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/modes_page.hpp"

namespace velkstra::game {

BaseButton* GarageMenu::observed_back_button() const { return back_button; }

BaseButton* GarageMenu::observed_garage_button() const { return modes_page ? modes_page->garage_button : nullptr; }

BaseButton* GarageMenu::observed_action_button() const { return modes_page ? modes_page->action : nullptr; }

std::vector<BaseButton*> GarageMenu::observed_vehicle_cards() const {
    std::vector<BaseButton*> cards;
    // The garage page is built on its first visit: before it there are no cards to follow.
    if (garage_page && garage_page->view)
        for (Button* card : garage_page->view->vehicle_cards) cards.push_back(card);
    return cards;
}

}  // namespace velkstra::game
