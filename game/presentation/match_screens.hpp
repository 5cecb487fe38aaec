// The garage menu's seam for a match's view: the calls the match flow makes of the menu shell's
// garage (open, close, go_back, the request signals). The menu shell (game/menu) implements it and
// the main scene hands one in; the pause panel and the results screen are game/screens' own.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class LineEdit;
}  // namespace velkstra

namespace velkstra::game {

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

}  // namespace velkstra::game
