/*
 * Keeps a list of items, shows the selected one as the button's text and builds a fresh pop-up
 * each time the list is opened. A press on an item runs choose, which closes the list, selects and
 * then emits; a press on the shade only closes it. The pop-up is a child layer remembered by its
 * id, and that id decides whether the list counts as open.
 */
#include "engine/ui/option_button.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {

OptionButton::OptionButton(std::string name) : Button(std::move(name)) {}

// A negative id is replaced by the item's index, so the fourth item gets 3. While nothing is
// selected, adding an item selects item 0, without a signal.
void OptionButton::add_item(const std::string& text, int id) {
    items_.push_back({text, id < 0 ? static_cast<int>(items_.size()) : id, false});
    if (selected_ < 0) select(0);
}

void OptionButton::clear_items() {
    items_.clear();
    select(-1);
}

std::string OptionButton::item_text(int i) const {
    return i >= 0 && i < item_count() ? items_[static_cast<std::size_t>(i)].text : std::string();
}

int OptionButton::item_id(int i) const { return i >= 0 && i < item_count() ? items_[static_cast<std::size_t>(i)].id : -1; }

void OptionButton::set_item_disabled(int i, bool d) {
    if (i >= 0 && i < item_count()) items_[static_cast<std::size_t>(i)].disabled = d;
}

// An index out of range clears both the selection and the text. Disabled items are accepted here;
// only choose refuses them.
void OptionButton::select(int index) {
    selected_ = index >= 0 && index < item_count() ? index : -1;
    set_text(selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)].text : std::string());
}

CanvasLayer* OptionButton::popup() const { return dynamic_cast<CanvasLayer*>(Object::from_id(popup_)); }
bool OptionButton::is_popup_open() const { return popup() != nullptr; }

void OptionButton::close_popup() {
    if (CanvasLayer* p = popup()) {
        // Clearing the id first makes the list count as closed at once. The layer is queued for
        // freeing because this may run inside the press signal of one of its own buttons.
        popup_ = {};
        p->queue_free();
    }
}

void OptionButton::choose(int index) {
    close_popup();
    // The items may have changed since the list was built, so the index is checked again.
    if (index < 0 || index >= item_count() || items_[static_cast<std::size_t>(index)].disabled) return;
    select(index);
    item_selected.emit(index);
}

void OptionButton::show_popup() {
    if (is_popup_open() || items_.empty() || !is_inside_tree()) return;
    auto layer = std::make_unique<CanvasLayer>("OptionPopup", POPUP_LAYER);
    auto* shade = layer->emplace_child<Button>("Shade");
    shade->set_anchors_preset(LayoutPreset::FullRect);
    shade->focus_mode = FocusMode::None;
    shade->pressed.connect(this, [this] { close_popup(); });
    auto* panel = layer->emplace_child<PanelContainer>("List");
    panel->set_style(popup_style ? popup_style : style_normal);
    auto* column = panel->emplace_child<VBoxContainer>("Items");
    for (int i = 0; i < item_count(); ++i) {
        // Text, styles and disabled state are copied at opening; later changes show the next time
        // the list opens.
        auto* b = column->emplace_child<Button>("Item" + std::to_string(i), items_[static_cast<std::size_t>(i)].text);
        b->font = font;
        b->font_size = font_size;
        b->font_color = font_color;
        b->font_disabled_color = font_disabled_color;
        b->style_normal = style_normal;
        b->style_hover = style_hover;
        b->style_pressed = style_pressed;
        b->style_disabled = style_disabled;
        b->set_disabled(items_[static_cast<std::size_t>(i)].disabled);
        b->alignment = HorizontalAlignment::Left;
        b->pressed.connect(this, [this, i] { choose(i); });
    }
    // Under the button when the list fits there, else above it; never off the window.
    const Rect2 at = global_rect();
    const Vector2 view = tree()->service<UiRoot>().viewport_size();
    // Measured after the loop, since the items determine the size.
    const Vector2 need = panel->get_combined_minimum_size();
    const float w = std::max(need.x, at.size.x);
    float y = at.end().y;
    // In a view 600 high, a button from 560 to 590 with a list 120 high would reach 710, so the
    // list starts at 560 - 120 = 440.
    if (y + need.y > view.y) y = std::max(0.0f, at.position.y - need.y);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires, when
    // the list is wider than the view.
    const float x = std::clamp(at.position.x, 0.0f, std::max(0.0f, view.x - w));
    panel->set_offsets(x, y, x + w, y + need.y);
    // The id must be read before the move below empties layer.
    popup_ = layer->instance_id();
    add_child(std::move(layer));
}

}  // namespace velkstra
