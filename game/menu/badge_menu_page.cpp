#include "game/menu/badge_menu_page.hpp"

#include "game/menu/garage_menu.hpp"

namespace velkstra::game {

BadgeMenuPage::BadgeMenuPage() : MenuPage("BadgesPage") {}

void BadgeMenuPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    owner.blocked = [this] { return garage_->identity_change_blocked(); };
    owner.refresh_identity = [this] { garage_->refresh_identity(); };
}

void BadgeMenuPage::refresh() {
    if (!garage_) return;
    // Built on the first visit, once: the browser chooses its language when it is set up, and
    // the language is known by the time the player opens the page.
    if (!browser) {
        browser = emplace_child<BadgeBrowser>();
        browser->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        browser->setup(owner);
    }
    browser->refresh();
}

}  // namespace velkstra::game
