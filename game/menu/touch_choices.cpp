/*
 * Builds a group of choice buttons and keeps exactly one marked while there are any. `configure`
 * creates the buttons, and each press goes through `select` before the signal is emitted, so a
 * listener already reads the new `selected`.
 */
#include "game/menu/touch_choices.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

TouchChoices::TouchChoices(std::string name) : GridContainer(std::move(name)) {
    h_separation = 10;
    v_separation = 10;
}

void TouchChoices::configure(const std::vector<std::string>& items, int count, float height, int font_size) {
    columns = std::max(1, count);
    for (const std::string& item : items) {
        // The index continues from the buttons already held, so it stays equal to the button's
        // place in `buttons`, which `select` relies on.
        const int index = static_cast<int>(buttons.size());
        auto made = ui_style::button(item, false, font_size);
        made->set_name(name() + "_" + std::to_string(index));
        made->set_custom_minimum_size({0, height});
        made->size_flags_horizontal = size_flags::ExpandFill;
        Button* b = add(std::move(made));
        b->pressed.connect(this, [this, index] {
            select(index);
            item_selected.emit(index);
        });
        buttons.push_back(b);
        captions.push_back(item);
    }
    // Marks the first item without emitting `item_selected`.
    select(0);
}

void TouchChoices::select(int index) {
    // With three buttons, 7 becomes 2 and -1 becomes 0. An empty group is tested first because the
    // upper bound would be -1, below the lower one.
    selected = buttons.empty() ? 0 : std::clamp(index, 0, static_cast<int>(buttons.size()) - 1);
    for (std::size_t i = 0; i < buttons.size(); ++i) ui_style::selected_button(*buttons[i], static_cast<int>(i) == selected);
}

void TouchChoices::set_disabled(bool value) {
    disabled_ = value;
    for (Button* b : buttons) b->set_disabled(value);
}

}  // namespace velkstra::game
