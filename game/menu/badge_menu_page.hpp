// BadgeMenuPage: the menu's "achievements" key. It hosts the badge browser with one owner kept
// for the page's life: the browser is made and set up with it once, on the first visit (it
// picks its language then), and refreshed on every visit. The
// owner keeps the state filter between visits, asks the menu whether identity changes are
// blocked (a match can be resumed, a network session is open) and redraws the menu's pilot
// identity after an equip.
#pragma once

#include "game/badges/badge_browser.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra::game {

class BadgeMenuPage : public MenuPage {
public:
    BadgeMenuPage();
    void setup(GarageMenu& garage) override;
    void refresh() override;

    // Null until the first visit.
    BadgeBrowser* browser = nullptr;
    BadgeBrowserOwner owner;
};

}  // namespace velkstra::game
