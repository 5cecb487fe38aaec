/*
 * Shows the player's race number on a button and lets them change it on a keypad overlay. Typed
 * digits go into `draft`, and `selected` changes only when a valid draft is confirmed, which also
 * emits `number_selected`; cancelling leaves it alone. `configure` must run before the picker is
 * opened, since it builds the overlay, the keys and the labels that the other methods use. `place`
 * adapts all of them to the overlay's height.
 */
#include "game/menu/number_picker.hpp"

#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/catalog/car_number.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// The keys, VALIDER and the panel lose their vertical padding on a short screen, so the keypad
// fits a landscape phone.
void set_vertical_margins(const StyleBoxRef& style, float inner) {
    if (!style) return;
    style->set_content_margin(Side::Top, inner);
    style->set_content_margin(Side::Bottom, inner);
}

void set_vertical_margins(Button& button, float inner) {
    // Each button state has its own style, so all five are changed; otherwise the padding would
    // shift as the button is hovered or pressed.
    for (const StyleBoxRef& s : {button.style_normal, button.style_hover, button.style_pressed, button.style_disabled,
                                 button.style_hover_pressed})
        set_vertical_margins(s, inner);
    // The margins were changed on the style objects, so the button is told to work out its minimum
    // size again.
    button.update_minimum_size();
}

}  // namespace


namespace {
// Laid out row by row in three columns, which puts 0 between EFFACER and ANNULER. The texts are
// also the ids that `press_key` compares.
constexpr const char* KEY_ORDER[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "EFFACER", "0", "ANNULER"};
bool is_digit_key(const std::string& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }
}  // namespace

NumberPicker::NumberPicker(std::string name) : Button(std::move(name)) {}

// Call once: it connects signals and adds an overlay to `host`. The overlay belongs to `host`, not
// to this button, so it can cover more than the button's own area.
void NumberPicker::configure(Control& host) {
    set_custom_minimum_size({132, 44});
    set_font(ui_style::title());
    set_font_size(24);
    font_color = ui_style::PAPER;
    focus_mode = FocusMode::All;
    mouse_default_cursor_shape = CursorShape::PointingHand;
    style_normal = ui_style::panel(ui_style::INK, ui_style::INK, 12);
    style_pressed = ui_style::panel(ui_style::INK, ui_style::INK, 12);
    style_disabled = ui_style::panel(ui_style::INK, ui_style::INK, 12);
    style_hover = style_focus = ui_style::panel(ui_style::INK, ui_style::ORANGE, 12);
    tooltip_text = "Changer ton numéro de course";
    pressed.connect(this, [this] { open_picker(); });

    popup = host.emplace_child<ChoiceOverlay>("NumberOverlay");
    popup->max_width = 400.0f;
    popup->min_width = 400.0f;
    popup_panel = popup->panel;
    popup->shade_pressed.connect(this, [this] { close_picker(); });
    popup->resized.connect(this, [this] { place(); });
    content = popup_panel->emplace_child<VBoxContainer>("NumberColumn");
    condensed_heading = content->emplace_child<HBoxContainer>("NumberHeading");
    condensed_heading->separation = 16;
    condensed_heading->alignment = BoxContainer::Alignment::Center;
    condensed_heading->hide();
    title_label = content->add(ui_style::label("TON NUMÉRO", 30, true));
    title_label->set_name("NumberTitle");
    title_label->horizontal_alignment = HorizontalAlignment::Center;
    display = content->add(ui_style::label("", 48, true, ui_style::ORANGE));
    display->set_name("NumberDisplay");
    display->horizontal_alignment = HorizontalAlignment::Center;
    range_hint = content->add(ui_style::label("Choisis de 01 à 99", 17, false, ui_style::MUTED));
    range_hint->horizontal_alignment = HorizontalAlignment::Center;
    keypad = content->emplace_child<GridContainer>("NumberKeypad");
    keypad->columns = 3;
    for (const char* key : KEY_ORDER) {
        const std::string k = key;
        auto made = ui_style::button(k, false, is_digit_key(k) ? 29 : 18);
        made->set_name("NumberKey_" + k);
        made->set_custom_minimum_size({110, 52});
        made->size_flags_horizontal = size_flags::ExpandFill;
        Button* b = keypad->add(std::move(made));
        b->pressed.connect(this, [this, k] { press_key(k); });
        keys[k] = b;
    }
    auto ok = ui_style::button("VALIDER", true, 25);
    ok->set_name("NumberConfirm");
    ok->set_custom_minimum_size({0, 52});
    confirm = content->add(std::move(ok));
    confirm->pressed.connect(this, [this] { press_key("VALIDER"); });
    place();
    select(Record(selected));
}

// Cleans the value and updates the button's face, without emitting `number_selected`: 7 shows as
// "N° 07  ›".
void NumberPicker::select(const Record& value) {
    selected = car_number::clean(value);
    char face[32];
    std::snprintf(face, sizeof face, "N° %02d  ›", selected);
    set_text(face);
}

// The length and digit checks come first so that `stoi` gets one or two digits and cannot throw.
// "7" and "07" both give 7.
bool NumberPicker::valid_entry(const std::string& d) {
    if (d.empty() || d.size() > 2) return false;
    for (char c : d)
        if (c < '0' || c > '9') return false;
    const int value = std::stoi(d);
    return value >= car_number::MIN && value <= car_number::MAX;
}

void NumberPicker::open_picker() {
    if (disabled()) return;
    char two[8];
    std::snprintf(two, sizeof two, "%02d", selected);
    draft = two;
    // The current number is shown as a starting point, but the first digit replaces it: from "07",
    // pressing 4 then 2 gives "4", then "42".
    replace_on_digit = true;
    refresh_entry();
    popup->open();
    place();
    // Placed now and once more deferred, when the sizes of the newly opened overlay have had a
    // chance to settle.
    if (tree()) tree()->call_deferred(this, [this] { place(); });
    keys["1"]->grab_focus();
}

void NumberPicker::close_picker() {
    popup->hide();
    // Returns keyboard focus to the button, unless the page holding it is no longer visible.
    if (is_visible_in_tree()) grab_focus();
}

void NumberPicker::press_key(const std::string& key) {
    if (is_digit_key(key)) {
        // A third digit starts a new number instead of being refused: "42" followed by 5 gives
        // "5".
        if (replace_on_digit || draft.size() >= 2) draft.clear();
        draft += key;
        replace_on_digit = false;
    } else if (key == "EFFACER") {
        if (!draft.empty()) draft.pop_back();
        // After an erase the next digit is appended: "07" becomes "0", then 5 makes "05".
        replace_on_digit = false;
    } else if (key == "ANNULER") {
        close_picker();
        return;
    } else if (key == "VALIDER") {
        // Repeats the check behind the disabled button, so no call can commit an invalid draft.
        if (!valid_entry(draft)) return;
        select(Record(std::stoi(draft)));
        close_picker();
        // Emitted last, so listeners find `selected` updated and the overlay closed.
        number_selected.emit(selected);
        return;
    }
    refresh_entry();
}

void NumberPicker::refresh_entry() {
    display->set_text(draft.empty() ? "—" : draft);
    confirm->set_disabled(!valid_entry(draft));
}

// Switches between the normal and the compact layout, below 600 px of height. A height of 0 means
// no layout yet and counts as normal.
void NumberPicker::place() {
    if (!popup) return;
    const bool compact = popup->size().y > 0.0f && popup->size().y < 600.0f;
    // Widgets are moved only when the layout changes; comparing the heading row too corrects a
    // flag that disagrees with what is shown.
    if (compact != compact_ || condensed_heading->is_visible() != compact) {
        compact_ = compact;
        // Title and display move into the heading row side by side, or back into the column.
        Node* home = compact ? static_cast<Node*>(condensed_heading) : static_cast<Node*>(content);
        for (Control* c : {static_cast<Control*>(title_label), static_cast<Control*>(display)}) {
            if (c->parent() == home) continue;
            std::unique_ptr<Node> moved = c->parent()->remove_child(c);
            home->add_child(std::move(moved));
        }
        if (!compact) {
            // Adding back to the column appends at the end, below the confirm button, so both are
            // returned to their places after the hidden heading row at index 0.
            content->move_child(title_label, 1);
            content->move_child(display, 2);
        }
        condensed_heading->set_visible(compact);
    }
    content->separation = compact_ ? 4 : 8;
    keypad->h_separation = keypad->v_separation = compact_ ? 4 : 8;
    title_label->set_font_size(compact_ ? 22 : 30);
    display->set_font_size(compact_ ? 36 : 48);
    range_hint->set_font_size(compact_ ? 14 : 17);
    for (auto& [k, b] : keys) {
        b->set_custom_minimum_size({110, compact_ ? 44.0f : 52.0f});
        b->set_font_size(is_digit_key(k) ? (compact_ ? 24 : 29) : (compact_ ? 14 : 18));
    }
    confirm->set_custom_minimum_size({0, compact_ ? 44.0f : 52.0f});
    confirm->set_font_size(compact_ ? 22 : 25);
    const float inner = compact_ ? 4.0f : 10.0f;
    for (auto& [k, b] : keys) set_vertical_margins(*b, inner);
    set_vertical_margins(*confirm, inner);
    if (auto* box = dynamic_cast<PanelContainer*>(popup_panel)) {
        set_vertical_margins(box->style, inner);
        box->update_minimum_size();
    }
    // Comes last because the overlay is positioned using the sizes set above.
    popup->place();
}

}  // namespace velkstra::game
