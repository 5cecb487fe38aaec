#include "game/menu/menu_page.hpp"

#include <algorithm>

#include "engine/core/node_cast.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

std::uint64_t MenuPage::minimum_inputs() const { return (MinimumInputs() << measures_content_height).value(); }

Vector2 MenuPage::get_minimum_size() const {
    if (!measures_content_height) return {};
    float height = 0;
    for (const auto& child : children()) {
        const auto* c = node_cast<Control>(child.get());
        if (!c || !c->is_visible()) continue;
        const float a0 = c->anchor(Side::Top), a1 = c->anchor(Side::Bottom);
        const float top = c->offset(Side::Top), bottom = c->offset(Side::Bottom);
        const float needed = c->get_combined_minimum_size().y;
        if (a0 == 0.0f && a1 == 1.0f) height = std::max(height, needed + top - bottom);
        else if (a0 == 0.0f && a1 == 0.0f) height = std::max(height, top + std::max(needed, bottom - top));
    }
    return {0, height};
}

PendingPage::PendingPage(std::string name, std::string title) : MenuPage(std::move(name)), title_(std::move(title)) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* column = emplace_child<VBoxContainer>("PendingColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 12;
    column->mouse_filter = MouseFilter::Ignore;
    column->add(ui_style::label(title_, 44, true))->set_name(this->name() + "Title");
    note = column->add(ui_style::label("Cette page arrive bientôt.", 22, false, ui_style::MUTED));
    note->set_name(this->name() + "Note");
}

}  // namespace velkstra::game
