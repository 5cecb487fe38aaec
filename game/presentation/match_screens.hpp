// The least pause panel, garage menu and results screen that keep a King match startable,
// pausable and continuable. They speak the calls the main scene makes of the menu shell's
// screens (open, close, display, the request signals); the shell's own screens replace them
// with the same calls.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class LineEdit;
}  // namespace velkstra

namespace velkstra::game {

// "PausePanel": a status line, "REPRENDRE" (enabled only when resuming is allowed), "QUITTER".
class PausePanel : public Control {
public:
    PausePanel();
    void open(bool allowed = true, const std::string& message = "");
    void close();
    bool showing() const { return is_visible(); }
    bool allowed() const { return allowed_; }
    Signal<> resume_requested;
    Signal<> quit_requested;

protected:
    void gui_input(InputEvent& event) override;

private:
    Label* status_ = nullptr;
    Button* resume_ = nullptr;
    bool allowed_ = true;
};

// "GarageMenu": start, resume and quit on its home page, the pilot's name field.
class GarageMenu : public Control {
public:
    GarageMenu();
    void open(const Record& profile, bool resumable);
    void close();
    // One step back inside the menu; false on the home page with nothing to close.
    bool go_back() { return false; }
    // The driver profile of the menu's current choices.
    Record profile() const { return profile_; }
    bool can_resume = false;
    LineEdit* name_input = nullptr;

    Signal<Record> start_requested;
    Signal<> resume_requested;
    Signal<> quit_requested;
    Signal<std::string> multiplayer_requested;

private:
    Record profile_ = Record::object();
    Button* resume_ = nullptr;
    Button* quit_ = nullptr;
};

// What the results screen shows of a closed round.
struct ResultSummary {
    int round_number = 1;
    int rounds = 3;
    bool complete = false;  // the match is over
    std::string heading;    // "VICTOIRE !", "DÉFAITE", "ÉGALITÉ", "SANS VAINQUEUR"
};

// "RoundResults": stage line, heading, XP line, the next button and "RETOUR AU MENU".
class RoundResults : public Control {
public:
    RoundResults();
    void display(const ResultSummary& summary);
    // A progression report {trial, new, error, duplicate, xp}: empty waits for the result.
    void show_progression(const Record& report);
    void hide_screen() { hide(); }
    Button* next_button = nullptr;
    Signal<> next_requested;
    Signal<> menu_requested;
    std::string progression_text() const;

    // The next button's text for the round that follows.
    static std::string next_text(const ResultSummary& summary);
    // The XP panel's line for a report.
    static std::string progression_line(const Record& report);

private:
    Label* stage_ = nullptr;
    Label* heading_ = nullptr;
    Label* progression_ = nullptr;
};

}  // namespace velkstra::game
