/*
 * Builds the clock panel and its three text lines as siblings under one parent and returns
 * pointers for the caller to update. The panel is made first, so the texts stack above it.
 */
#include "game/hud/race_clock.hpp"

#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game::race_clock {

namespace {
template <typename T>
T* top_centred(Control& parent, const std::string& name, float x0, float x1, float y0, float y1) {
    // Horizontal offsets count from the parent's centre, so -113 to 113 is a centred box 226 px
    // wide.
    auto* c = parent.emplace_child<T>(name);
    c->set_anchors(0.5f, 0, 0.5f, 0);
    c->set_offsets(x0, y0, x1, y1);
    c->mouse_filter = MouseFilter::Ignore;
    return c;
}

Label* line(Control& parent, const std::string& name, float x0, float x1, float y0, float y1, int size) {
    auto* l = top_centred<Label>(parent, name, x0, x1, y0, y1);
    l->set_font(hud_theme::title_font());
    l->set_font_size(size);
    l->font_color = hud_theme::PAPER;
    l->horizontal_alignment = HorizontalAlignment::Center;
    // Texts are shown as given, so the caller must pass a subtitle already translated; the round
    // line turns translation back on.
    l->auto_translate = false;
    return l;
}
}  // namespace

Parts create(Control& parent, const std::string& subtitle) {
    Parts parts;
    parts.panel = top_centred<Panel>(parent, "RoundClockPanel", -113, 113, 18, 122);
    auto style = hud_theme::ui_panel(hud_theme::INK, Color::hex("#BDA580"), 20);
    parts.panel->style = style;
    parts.clock = line(parent, "RoundClock", -99, 99, 21, 87, 52);
    parts.clock->set_meta("panel_clock", true);
    parts.subtitle = line(parent, "RoundClockTitle", -99, 99, 90, 116, 20);
    parts.subtitle->set_text(subtitle);
    // Starts at y 128, 6 px below the panel's bottom edge at 122, and is wider than the panel.
    parts.round = line(parent, "RoundNumber", -130, 130, 128, 160, 24);
    parts.round->auto_translate = true;  // "MANCHE %d / %d", translated whole
    parts.round->shadow_color = hud_theme::INK;
    parts.round->shadow_offset = {0, 2};
    return parts;
}

}  // namespace velkstra::game::race_clock
