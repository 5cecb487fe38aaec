#include "game/menu/update_gate.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
bool update_required = false;
}

RequiredUpdateNotice::RequiredUpdateNotice() : Control("RequiredUpdateNotice") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    z_index = 120;
    auto* shade = emplace_child<ColorRect>("Shade", Color(0.06f, 0.09f, 0.13f, 0.65f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* centre = emplace_child<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* box = centre->emplace_child<PanelContainer>("Panel");
    box->style = ui_style::panel(ui_style::PAPER, ui_style::LINE, 20);
    auto* column = box->emplace_child<VBoxContainer>("Column");
    column->separation = 12;
    column->add(ui_style::label("MISE À JOUR REQUISE", 32, true));
    column->add(ui_style::label("Installe la dernière version pour jouer en ligne.", 20));
    auto ok = ui_style::button("OK", true);
    ok->set_name("RequiredUpdateOk");
    column->add(std::move(ok))->pressed.connect(this, [this] { dismiss(); });
}

void RequiredUpdateNotice::dismiss() { queue_free(); }

bool update_gate::required() { return update_required; }
void update_gate::set_required(bool value) { update_required = value; }

bool update_gate::gate(GarageMenu& garage) {
    if (!update_required) return false;
    if (!garage.update_notice()) garage.add(std::make_unique<RequiredUpdateNotice>());
    return true;
}

}  // namespace velkstra::game
