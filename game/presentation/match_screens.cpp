#include "game/presentation/match_screens.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game {

namespace {

Button* button(Control& parent, const std::string& name, const std::string& text, bool accent) {
    auto* b = parent.emplace_child<Button>(name, text);
    b->set_font(hud_theme::title_font());
    b->set_font_size(22);
    b->set_custom_minimum_size({320, 60});
    b->font_color = accent ? hud_theme::PAPER : hud_theme::INK;
    b->set_style_normal(hud_theme::ui_panel(accent ? hud_theme::ORANGE : hud_theme::PAPER,
                                            Color::hex("#CFCBC2"), 14));
    return b;
}

Label* line(Control& parent, const std::string& name, int size, bool heading) {
    auto* l = parent.emplace_child<Label>(name);
    l->set_font(heading ? hud_theme::title_font() : hud_theme::body_font());
    l->set_font_size(size);
    l->font_color = hud_theme::PAPER;
    l->horizontal_alignment = HorizontalAlignment::Center;
    return l;
}

VBoxContainer* centred_column(Control& screen, const Color& fill) {
    screen.set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* back = screen.emplace_child<Panel>("Backdrop");
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto style = std::make_shared<StyleBoxFlat>();
    style->bg_color = fill;
    style->shadow_size = 0;
    back->style = style;
    auto* centre = screen.emplace_child<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* column = centre->emplace_child<VBoxContainer>("Column");
    column->separation = 14;
    column->mouse_filter = MouseFilter::Ignore;
    return column;
}

}  // namespace

GarageMenu::GarageMenu() : Control("GarageMenu") {
    VBoxContainer* column = centred_column(*this, hud_theme::INK);
    line(*column, "GarageTitle", 48, true)->set_text("GARAGE");
    name_input = column->emplace_child<LineEdit>("GarageNameInput");
    name_input->set_custom_minimum_size({320, 48});
    button(*column, "GarageStart", "DÉMARRER", true)->pressed.connect(this, [this] { start_requested.emit(profile_); });
    resume_ = button(*column, "GarageResume", "REPRENDRE", false);
    resume_->pressed.connect(this, [this] { resume_requested.emit(); });
    quit_ = button(*column, "GarageQuit", "QUITTER LA PARTIE", false);
    quit_->pressed.connect(this, [this] { quit_requested.emit(); });
    hide();
}

void GarageMenu::open(const Record& profile, bool resumable) {
    profile_ = profile.is_object() ? profile : Record::object();
    can_resume = resumable;
    resume_->set_visible(resumable);
    quit_->set_visible(resumable);
    show();
}

void GarageMenu::close() { hide(); }

}  // namespace velkstra::game
