// The least pause panel and results screen that keep a King match pausable and continuable, and
// the garage menu's seam. They speak the calls the main scene makes of the menu shell's screens
// (open, close, display, the request signals); the round screens replace the two with the same
// calls, and the garage menu itself lives in the menu shell.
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

// What the match flow needs of the garage menu: the menu shell (game/menu) implements it and the
// main scene hands one in; the flow opens and closes it around matches and relays its requests.
class GarageScreen : public Control {
public:
    explicit GarageScreen(std::string name = "GarageMenu") : Control(std::move(name)) {}
    // Shows the menu for a driver profile record; `resumable`: opened over a match that can go on.
    virtual void open(const Record& profile, bool resumable) = 0;
    virtual void close() = 0;
    // One step back inside the menu; false on the home page with nothing to close.
    virtual bool go_back() = 0;
    // The driver profile of the menu's current choices.
    virtual Record profile() = 0;
    bool can_resume = false;
    // The pilot's name as the menu shows it (never shown itself, so it never takes the focus
    // unless a page asks).
    LineEdit* name_input = nullptr;

    Signal<Record> start_requested;
    Signal<> resume_requested;
    Signal<> quit_requested;
    Signal<std::string> multiplayer_requested;
    Signal<double, double, bool> audio_settings_changed;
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
