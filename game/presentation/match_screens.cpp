/*
 * Builds the pause panel and the results screen from the same small widget helpers, and turns
 * their buttons into signals that the match flow listens to. Both start hidden and are filled
 * before they are shown. The pause panel keeps a single flag that decides whether its button and
 * its Escape key may resume. The results texts come from functions that work only on the summary
 * or report they are given, so the same input gives the same line.
 */
#include "game/presentation/match_screens.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game {

namespace {

// The parent holds the new button; the returned pointer is for wiring and later changes. `accent`
// swaps both text and fill colours, marking the main action of a screen.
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

// The label starts without text, which the caller or a later update sets.
Label* line(Control& parent, const std::string& name, int size, bool heading) {
    auto* l = parent.emplace_child<Label>(name);
    l->set_font(heading ? hud_theme::title_font() : hud_theme::body_font());
    l->set_font_size(size);
    l->font_color = hud_theme::PAPER;
    l->horizontal_alignment = HorizontalAlignment::Center;
    return l;
}

// Fills the screen with a backdrop and returns the column to which callers add their rows from top
// to bottom. The alpha of `fill` decides how much of the race stays visible: 0.72 for the pause,
// 0.86 for the results.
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
    // The centring container covers the whole screen but is only layout, so it and the column
    // leave the mouse alone.
    centre->mouse_filter = MouseFilter::Ignore;
    auto* column = centre->emplace_child<VBoxContainer>("Column");
    column->separation = 14;
    column->mouse_filter = MouseFilter::Ignore;
    return column;
}

}  // namespace

PausePanel::PausePanel() : Control("PausePanel") {
    VBoxContainer* column = centred_column(*this, Color(0.08f, 0.1f, 0.13f, 0.72f));
    line(*column, "PauseTitle", 44, true)->set_text("PAUSE");
    status_ = line(*column, "PauseStatus", 18, false);
    resume_ = button(*column, "PauseResume", "REPRENDRE", true);
    resume_->pressed.connect(this, [this] {
        // Checked here as well as through the disabled button, so the signal depends on the flag
        // itself.
        if (allowed_) resume_requested.emit();
    });
    button(*column, "PauseQuit", "QUITTER", false)->pressed.connect(this, [this] { quit_requested.emit(); });
    // The panel must be focusable for `grab_focus` in `open` to have an effect.
    focus_mode = FocusMode::All;
    hide();
}

// `allowed` governs resuming only; the quit button works either way. An empty message hides the
// status line instead of leaving a blank row.
void PausePanel::open(bool allowed, const std::string& message) {
    allowed_ = allowed;
    resume_->set_disabled(!allowed);
    status_->set_text(message);
    status_->set_visible(!message.empty());
    show();
    // Keys reach only the focused control: the panel takes the focus so its Escape resumes.
    grab_focus();
}

void PausePanel::close() {
    // Gives the keyboard back before hiding, so that keys no longer go to a panel that is off
    // screen.
    release_focus();
    hide();
}

void PausePanel::gui_input(InputEvent& event) {
    // The panel's own Escape resumes, when resuming is allowed.
    if (event.type == InputEventType::Key && event.key == Key::Escape && event.pressed && !event.echo) {
        if (allowed_) resume_requested.emit();
        // Accepted even when resuming is refused, so this Escape is not handled again elsewhere.
        accept_event();
    }
}

RoundResults::RoundResults() : Control("RoundResults") {
    VBoxContainer* column = centred_column(*this, Color(0.08f, 0.1f, 0.13f, 0.86f));
    stage_ = line(*column, "ResultsStage", 22, true);
    heading_ = line(*column, "ResultsHeading", 52, true);
    progression_ = line(*column, "ResultsProgression", 20, false);
    next_button = button(*column, "ResultsNext", "", true);
    next_button->pressed.connect(this, [this] { next_requested.emit(); });
    button(*column, "ResultsMenu", "RETOUR AU MENU", false)->pressed.connect(this, [this] { menu_requested.emit(); });
    hide();
}

std::string RoundResults::next_text(const ResultSummary& s) {
    // The last round offers a replay even if `complete` is not set yet: round 5 of 5 gives
    // "REJOUER", round 2 of 5 gives "MANCHE 3 / 5". Past this check the round number is below
    // `rounds`, so adding one cannot overflow.
    if (s.complete || s.round_number >= s.rounds) return "REJOUER  ›";
    char text[64];
    std::snprintf(text, sizeof text, "CONTINUER · MANCHE %d / %d  ›", s.round_number + 1, s.rounds);
    return text;
}

// Leaves the progression line untouched; it is set separately through `show_progression`.
void RoundResults::display(const ResultSummary& s) {
    char text[64];
    if (s.complete) std::snprintf(text, sizeof text, "VIVO ZA DOV ORIR · PARTIE TERMINÉE");
    else std::snprintf(text, sizeof text, "VIVO ZA DOV ORIR · MANCHE %d / %d", s.round_number, s.rounds);
    stage_->set_text(text);
    heading_->set_text(s.heading);
    next_button->set_text(next_text(s));
    show();
}

// The checks run by priority: no report yet, then a failed save, then a trial, and only then the
// gain. A trial that failed to save therefore reads as not saved.
std::string RoundResults::progression_line(const Record& report) {
    if (!report.is_object() || report.empty()) return "EN ATTENTE DU RÉSULTAT";
    const auto error = report.find("error");
    // A missing "error" counts as saved, as do "ok" and 0. Any other value, null and booleans
    // included, counts as a failure.
    const bool saved = error == report.end() || (error->is_string() && error->get<std::string>() == "ok") ||
                       (error->is_number() && error->get<double>() == 0.0);
    if (!saved) return "PROGRESSION NON SAUVEGARDÉE";
    const auto trial = report.find("trial");
    if (trial != report.end() && trial->is_boolean() && trial->get<bool>()) return "ESSAI VÉHICULE · AUCUN GAIN XP";
    // Accepts both shapes, "xp": 120 and "xp": {"gain": 120}. Anything else leaves zero and prints
    // "+0 XP".
    double xp = 0.0;
    if (const auto x = report.find("xp"); x != report.end()) {
        if (x->is_number()) xp = x->get<double>();
        else if (x->is_object()) {
            const auto gain = x->find("gain");
            if (gain != x->end() && gain->is_number()) xp = gain->get<double>();
        }
    }
    // Must come before the clamp, which would let NaN through. Infinity also becomes 0 here rather
    // than the upper bound.
    if (!std::isfinite(xp)) xp = 0.0;
    char text[64];
    // The bounds keep the number to ten digits, well within the buffer; decimals are rounded, so
    // 119.6 shows as 120.
    std::snprintf(text, sizeof text, "+%.0f XP", std::clamp(xp, -1e9, 1e9));
    return text;
}

void RoundResults::show_progression(const Record& report) { progression_->set_text(progression_line(report)); }

std::string RoundResults::progression_text() const { return progression_->text(); }

}  // namespace velkstra::game
