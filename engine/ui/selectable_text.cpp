/*
 * Gives a label all-or-nothing selection held in one flag: a pointer press takes the focus and
 * sets it, keys act while the focus is held, and losing the focus clears it.
 */
#include "engine/ui/selectable_text.hpp"

#include "engine/os/clipboard.hpp"

namespace velkstra {

SelectableText::SelectableText(std::string name, std::string text) : Label(std::move(name), std::move(text)) {
    autowrap = true;
    mouse_filter = MouseFilter::Stop;
    focus_mode = FocusMode::Click;
    mouse_default_cursor_shape = CursorShape::IBeam;
}

void SelectableText::select_all() {
    // Empty text leaves the flag false, so an empty field draws no highlight.
    selected_ = !text().empty();
    queue_redraw();
}

void SelectableText::deselect() {
    selected_ = false;
    queue_redraw();
}

void SelectableText::draw() {
    // The highlight goes first, so the text lands on top of it.
    if (selected_) draw_rect(Rect2({}, size()), selection_color);
    Label::draw();
}

void SelectableText::gui_input(InputEvent& event) {
    if (event.is_pointer_button() && event.pressed) {
        if (!has_focus()) grab_focus();
        select_all();
        accept_event();
        return;
    }
    if (event.type != InputEventType::Key || !event.pressed || !has_focus()) return;
    if (event.ctrl && event.key == Key::A) {
        select_all();
        accept_event();
    } else if (event.ctrl && event.key == Key::C) {
        // Ctrl+C without a selection is still accepted, but leaves the clipboard as it was.
        if (selected_) clipboard::set_text(selection());
        accept_event();
    } else if (event.key == Key::Escape && selected_) {
        deselect();
        accept_event();
    }
}

void SelectableText::focus_changed(bool focused) {
    if (!focused) deselect();
}

}  // namespace velkstra
