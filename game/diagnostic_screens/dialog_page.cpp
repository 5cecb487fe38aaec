/*
 * Assembles the common page from the inside out, each control being moved into its parent, and
 * hands back the layer with a pointer to its column. The caller adds its own controls to that
 * column before putting the layer in the tree.
 */
#include "game/diagnostic_screens/dialog_page.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::dialog_page {

Page make(const char* layer_name, Color background) {
    Page page;
    page.layer = std::make_unique<CanvasLayer>(layer_name, 120);
    // Without this the page would stop responding while the tree is paused.
    page.layer->set_process_mode(ProcessMode::Always);
    auto fill = std::make_unique<ColorRect>("Background", background);
    fill->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    page.layer->add_child(std::move(fill));
    auto margins = std::make_unique<MarginContainer>("Margins");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margins->set_margin_all(24.0f);
    auto scroll = std::make_unique<TouchScroll>("Scroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto column = std::make_unique<VBoxContainer>("Column");
    column->separation = 12.0f;
    column->size_flags_horizontal = size_flags::Fill | size_flags::Expand;
    // The raw pointer stays valid through the moves below, because they transfer ownership and
    // leave the object in place. It is good only as long as the layer lives.
    page.column = scroll->add(std::move(column));
    margins->add(std::move(scroll));
    page.layer->add(std::move(margins));
    return page;
}

std::unique_ptr<Button> button(const char* name, const std::string& text, bool accent) {
    auto b = ui_style::button(text, accent);
    b->set_name(name);
    b->set_custom_minimum_size({0.0f, 48.0f});
    return b;
}

}  // namespace velkstra::game::dialog_page
