// The least garage menu that keeps a King match startable and resumable. It speaks the calls the
// main scene makes of the menu shell's garage (open, close, go_back, the request signals); the
// shell's own garage replaces it with the same calls. The pause panel and the results screen are
// the real ones (game/screens).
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

}  // namespace velkstra::game
