/*
 * Fills a grid with one button per item and keeps one index selected. A press goes through select,
 * which rewrites the button texts, and then emits item_selected; calling select directly emits
 * nothing. Buttons are held by id, and one whose id no longer yields a Button is skipped.
 */
#include "game/touch/choice_row.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game {

ChoiceRow::ChoiceRow(std::string name) : GridContainer(std::move(name)) {
    h_separation = 10;
    v_separation = 10;
    mouse_filter = MouseFilter::Ignore;
}

void ChoiceRow::configure(const std::vector<std::string>& items, int cols, float height, int font_size) {
    columns = std::max(1, cols);
    items_ = items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = emplace_child<Button>(name() + std::to_string(i), items[i]);
        b->set_font(hud_theme::title_font());
        b->set_font_size(font_size);
        b->set_custom_minimum_size({0, height});
        b->size_flags_horizontal = size_flags::ExpandFill;
        b->font_color = hud_theme::INK;
        b->set_style_normal(hud_theme::ui_panel(hud_theme::PAPER, Color::hex("#CFCBC2"), 12));
        b->style_pressed = hud_theme::ui_panel(Color::hex("#E4DED0"), Color::hex("#CFCBC2"), 12);
        const int index = static_cast<int>(i);
        b->pressed.connect(this, [this, index] {
            // Selecting first means listeners already read the new index from selected().
            select(index);
            item_selected.emit(index);
        });
        buttons_.push_back(b->instance_id());
    }
    select(0);
}

Button* ChoiceRow::button(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return dynamic_cast<Button*>(Object::from_id(buttons_[index]));
}

void ChoiceRow::select(int index) {
    if (items_.empty()) return;
    // Out-of-range indices go to the nearest end: with 3 items, 5 becomes 2 and −1 becomes 0. The
    // empty check above is needed because clamp requires a valid range.
    selected_ = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (Button* b = button(i)) b->set_text(i == selected_ ? items_[i] + "  ✓" : items_[i]);
}

}  // namespace velkstra::game
