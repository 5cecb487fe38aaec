#include "game/menu/menu_page.hpp"

#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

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
