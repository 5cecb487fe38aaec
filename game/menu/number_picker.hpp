// NumberPicker: the race-number button ("N° %02d  ›") that opens a keypad overlay
// ("NumberOverlay") to type a number from 01 to 99.
//
// Entry rules: opening copies the number as two digits into `draft` and the next digit starts a
// new entry; a digit on a full entry starts over; "EFFACER" removes the last digit; "VALIDER" is
// enabled only for one or two digits worth 1 to 99 (leading zeros allowed, 0 and 00 refused) and
// then selects, closes and emits `number_selected` (also for the number already selected);
// "ANNULER" and the shade close without a change. Below 600 px of overlay height the keypad is
// laid out compact (title and display side by side, smaller keys).
#pragma once

#include <map>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/button.hpp"

namespace velkstra {
class BoxContainer;
class GridContainer;
class HBoxContainer;
class Label;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class ChoiceOverlay;

class NumberPicker : public Button {
public:
    explicit NumberPicker(std::string name = "NumberPicker");
    void configure(Control& host);
    void select(const Record& value);
    void open_picker();
    void close_picker();
    // A key of the keypad, as a press on it would.
    void press_key(const std::string& key);
    // Whether a draft may be confirmed.
    static bool valid_entry(const std::string& draft);
    bool compact() const { return compact_; }

    int selected = 1;
    std::string draft;
    bool replace_on_digit = true;
    ChoiceOverlay* popup = nullptr;
    Control* popup_panel = nullptr;
    VBoxContainer* content = nullptr;
    HBoxContainer* condensed_heading = nullptr;
    Label* title_label = nullptr;
    Label* display = nullptr;
    Label* range_hint = nullptr;
    GridContainer* keypad = nullptr;
    Button* confirm = nullptr;
    std::map<std::string, Button*> keys;
    Signal<int> number_selected;

private:
    void refresh_entry();
    void place();
    bool compact_ = false;
};

}  // namespace velkstra::game
