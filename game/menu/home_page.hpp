// HomePage: the first page of the garage menu ("home", node "ArcadeHome") and the hub to every
// other page: the pilot with level and XP, the play button and its chooser (online, solo,
// local), the weekly challenge with its countdown, the next objective, the store and the season
// pass, the bar of four pages with the friends' notice count, the account and settings buttons,
// the update slot and the server's announcement line. Composed on the home canvas (home_layout)
// over a full-page background. Over a match that can go on it also offers to resume or quit.
//
// The guest reminder shows at most once per run, and only to a guest with a session whose
// account is not linked to Google; once hidden it stays hidden for the run.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Label;
class ProgressBar;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game {

class HomeBanner;
class HomeNavIcon;

class HomePage : public MenuPage {
public:
    HomePage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    void refresh_weekly();
    void refresh_notices();
    void open_play();
    void close_play();
    // A press on one of the chooser's modes; ignored for an unknown key or a missing or disabled
    // button. A mode closed to the pilot keeps the chooser open with the reason in its line.
    void choose_mode(const std::string& key);
    // Puts `reason` in the chooser's line ("" puts its usual line back).
    void say_in_chooser(const std::string& reason);
    // The objective button: another row of the pool.
    void next_objective_pressed();
    // The season pass meter's record (`season_progress::view` of the ledger): no XP shows
    // while the season has not started, against the track's last threshold.
    static Record season_view(const Record& ledger);

    Control* layout = nullptr;
    Control* chooser = nullptr;
    Control* play_dialog = nullptr;
    // The chooser's line: "Choisis comment jouer.", or why a mode was refused.
    Label* play_line = nullptr;
    Control* update_slot = nullptr;
    HomeBanner* announcement = nullptr;
    Button* pilot = nullptr;
    TextureRect* pilot_avatar = nullptr;
    Label* pilot_name = nullptr;
    ProgressBar* pilot_xp = nullptr;
    Button* play = nullptr;
    Control* weekly = nullptr;
    TextureRect* weekly_art = nullptr;
    Label* weekly_title = nullptr;
    Label* weekly_description = nullptr;
    Label* weekly_countdown = nullptr;
    Control* weekly_countdown_plate = nullptr;
    Button* weekly_play = nullptr;
    Button* objective = nullptr;
    Label* objective_text = nullptr;
    Label* objective_count = nullptr;
    ProgressBar* objective_meter = nullptr;
    Button* pass = nullptr;
    ProgressBar* season_meter = nullptr;
    Label* season_percent = nullptr;
    // Over the meter while the season is not running: not open yet, or ended.
    Label* season_state = nullptr;
    Control* notice_plate = nullptr;
    Label* notice_count = nullptr;
    Control* guest_reminder = nullptr;
    Button* resume = nullptr;
    Button* quit = nullptr;

    Record objective_row = Record::object();
    bool reminder_shown = false;

protected:
    void process(double delta) override;

private:
    void lay_out();
    void refresh_objective(bool change);
    void refresh_countdown();
    void bind_social();
    // Whether the host keeps pilot files and a pilot is active.
    bool pilot_files() const;
    bool social_bound_ = false;
    // The countdown reads in minutes: it is refreshed once a second, and at once after a change
    // of language or a return to the page (the schedule's own changes refresh it through the service).
    static constexpr double COUNTDOWN_SECONDS = 1.0;
    double countdown_wait_ = 0.0;
    unsigned countdown_locale_ = 0;
};

}  // namespace velkstra::game
