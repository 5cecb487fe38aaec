// The pages and services the garage hosts for subsystems that are not built yet (store,
// account, weekly challenge,
// local modes, the account and weekly services). Each has the members and calls the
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

// The weekly challenge page and its leaderboard (full screen, with their own way back).
class WeeklyPage : public PendingPage {
public:
    WeeklyPage();
    using PendingPage::setup;
    void setup(GarageMenu& garage, bool leaderboard);
    bool leaderboard = false;
};

// Until the weekly challenges exist: no schedule (so no challenge and no countdown), no notice,
// and no play action.
class WeeklyService : public Node {
public:
    WeeklyService() : Node("WeeklyService") {}
    void setup(GarageMenu& garage) { garage_ = &garage; }
    void refresh() { ++refreshes; }
    void load_board(int = -1, int = 0) { ++boards; }
    void play() { ++plays; }
    bool play_action_available() const { return false; }
    // Whole seconds until the schedule's `ends_at`, at least 0.
    std::int64_t remaining() const { return 0; }
    // "%d j %02d h" ("%d d %02d h") with a day or more left, else "%02d h %02d min".
    static std::string countdown(std::int64_t seconds);
    // {challenge {title, short_description, description (each {fr, en}), mode}, ends_at}; empty.
    Record schedule = Record::object();
    std::string notice;
    Signal<> changed;
    int refreshes = 0, boards = 0, plays = 0;

private:
    GarageMenu* garage_ = nullptr;
};

// The account service: signed out, never linked.

}  // namespace velkstra::game
