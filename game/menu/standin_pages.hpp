// The pages and services the garage hosts for subsystems that are not built yet (home, profile
// and pilots pages, statistics, friends, rules, store, account, weekly challenge,
// online and local modes, the account and weekly services). Each has the members and calls the
// garage uses of it, with the least behaviour that keeps the menu working, and says on screen
// that it is to come. The owning subsystems replace them one by one under the same keys.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class BadgeMenuPage;

// The home page (full screen): the title, the pilot's name and the play and menu buttons.
class HomePage : public MenuPage {
public:
    HomePage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    void refresh_weekly() {}
    void close_play() {}
    // The play chooser: this home page has none, so it is never open.
    Control* chooser = nullptr;
    HBoxContainer* update_slot = nullptr;
    Label* pilot_line = nullptr;
    // Shown while the menu covers a match that can go on.
    Button* resume = nullptr;
    Button* quit = nullptr;
};

class ProfilePage : public PendingPage {
public:
    ProfilePage();
    Control* drawer = nullptr;
};

// The pilots module: registers "achievements" (the badge browser) and "profiles".
class PilotsPages : public Node {
public:
    PilotsPages() : Node("PilotsPages") {}
    void setup(GarageMenu& garage);
    void refresh_profiles() {}
    void refresh_badges();
    bool close_name_dialog() { return false; }
    BadgeMenuPage* badges = nullptr;
};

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

class RulesPage : public MenuPage {
public:
    RulesPage();
    void setup(GarageMenu& garage) override;
};

// The weekly challenge page and its leaderboard (full screen, with their own way back).
class WeeklyPage : public PendingPage {
public:
    WeeklyPage();
    void setup(GarageMenu& garage, bool leaderboard);
    bool leaderboard = false;
};

class WeeklyService : public Node {
public:
    WeeklyService() : Node("WeeklyService") {}
    void setup(GarageMenu& garage) { garage_ = &garage; }
    void refresh() { ++refreshes; }
    void load_board(int = -1, int = 0) { ++boards; }
    void play() { ++plays; }
    Signal<> changed;
    int refreshes = 0, boards = 0, plays = 0;

private:
    GarageMenu* garage_ = nullptr;
};

// The online mode page: the pilot whose online choices it holds, and its friends group view.
class OnlinePage : public PendingPage {
public:
    OnlinePage() : PendingPage("OnlinePage", "EN LIGNE") {}
    void refresh() override { profile_id = "pending-online"; }
    void probe() {}
    void remember() { ++remembered; }
    bool has_group() const { return false; }
    void return_to_group() {}
    std::string profile_id;
    std::string current = "king";
    bool group_editing = false;
    bool group_garage = false;
    int remembered = 0;
};

// The account service: signed out, never linked.

}  // namespace velkstra::game
