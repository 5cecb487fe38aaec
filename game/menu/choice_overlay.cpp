/*
 * Lays a dimming shade and a centred paper panel over a host control, and stays hidden until
 * open(). Placement is recomputed from the panel's minimum size on opening and on each resize. A
 * press that reaches the overlay is consumed and emitted as shade_pressed; hiding is left to the
 * widget listening to that signal.
 */
#include "game/menu/choice_overlay.hpp"

#include <algorithm>

#include "engine/ui/color_rect.hpp"
#include "engine/ui/panel.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

ChoiceOverlay::ChoiceOverlay(std::string name) : Control(std::move(name)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* shade = emplace_child<ColorRect>("Shade", Color(0.06f, 0.09f, 0.13f, 0.65f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The shade lets presses through to the overlay itself, which closes on them.
    shade->mouse_filter = MouseFilter::Pass;
    auto* box = emplace_child<PanelContainer>("Panel");
    box->style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 20);
    panel = box;
    resized.connect(this, [this] { place(); });
    hide();
}

void ChoiceOverlay::open() {
    if (Node* host = parent()) host->move_child(this, host->child_count() - 1);
    show();
    place();
}

void ChoiceOverlay::place() {
    if (!panel) return;
    const Vector2 area = size();
    const Vector2 natural = panel->get_combined_minimum_size();
    // With the default limits, an area 1000 wide gives min(820, 952) = 820, and one 600 wide gives
    // 552 with 24 left on each side. Content wider than that still wins, and the position then
    // stops at 0.
    const float width = std::max({min_width, natural.x, std::min(max_width, area.x - 48.0f)});
    const float height = natural.y;
    panel->set_position({std::max(0.0f, (area.x - width) / 2.0f), std::max(0.0f, (area.y - height) / 2.0f)});
    panel->set_size({width, height});
}

void ChoiceOverlay::gui_input(InputEvent& event) {
    if (!event.is_pointer_button() || !event.pressed) return;
    if (event.type == InputEventType::MouseButton && event.button != MouseButton::Left) return;
    accept_event();
    shade_pressed.emit();
}

}  // namespace velkstra::game
