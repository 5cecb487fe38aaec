/*
 * Gives the race screens one place for fonts, boxes, labels and display language. Fonts, the paper
 * panel and the locale calls pass straight through to `ui_style` and the translation layer, so no
 * second copy of the locale is held here. The flat boxes are built on the spot, and `translate`
 * falls back on a small built-in word list.
 */
#include "game/style/hud_theme.hpp"

#include <map>

#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"

namespace velkstra::game::hud_theme {

FontRef title_font() { return ui_style::title(); }

FontRef body_font() { return ui_style::body(); }

// Each call makes a new box, so a caller may alter its own without changing another panel.
StyleBoxFlatRef panel_style(const Color& color) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = color;
    s->set_corner_radius_all(10);
    s->set_border_width_all(2);
    s->border_color = Color::hex("#7B8794");
    s->set_content_margin(Side::Left, 18);
    s->set_content_margin(Side::Right, 18);
    s->set_content_margin(Side::Top, 10);
    s->set_content_margin(Side::Bottom, 10);
    s->shadow_size = 0;
    return s;
}

StyleBoxFlatRef meter_style(const Color& color) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = color;
    s->set_corner_radius_all(3);
    s->shadow_size = 0;
    return s;
}

StyleBoxFlatRef ui_panel(const Color& fill, const Color& border, float radius) {
    return ui_style::panel(fill, border, radius);
}

Label* label_at(Control& parent, const std::string& text, Vector2 pos, int size) {
    auto* l = parent.emplace_child<Label>("Label", text);
    l->set_font(body_font());
    l->set_font_size(size);
    l->font_color = LABEL_TEXT;
    // Keeps the text from taking pointer input meant for the controls around it.
    l->mouse_filter = MouseFilter::Ignore;
    l->set_position(pos);
    return l;
}

void set_locale(std::string_view locale) { translation::set_locale(locale); }

const std::string& locale() { return translation::locale(); }
bool english() { return translation::english(); }
unsigned locale_revision() { return translation::revision(); }

// Three steps, the first that applies deciding: a locale that isn't English returns the French
// text, registered translations answer alone, and only without them is the word list used.
std::string translate(const std::string& french) {
    if (!english()) return french;
    if (translation::has_translation(locale())) return translation::translate(french);
    // Keys must match the French exactly, accents and the single "…" character included; a changed
    // label text needs its key changed too.
    static const std::map<std::string, std::string> words = {
        {"TEMPS RESTANT", "TIME LEFT"},
        {"PROLONGATION", "OVERTIME"},
        {"TOI", "YOU"},
        {"CALAGE…", "SETTLING…"},
        {"MAINTIEN PERDU", "HOLD LOST"},
        {"SUSPENDU", "SUSPENDED"},
        {"reste", "left"},
        {"ARRIÈRE GAUCHE", "REAR LEFT"},
        {"ARRIÈRE DROITE", "REAR RIGHT"},
        {"DERRIÈRE TOI", "BEHIND YOU"},
        {"ASPIRATION ACTIVE", "SLIPSTREAM ACTIVE"},
        {"ASPIRATION PRÊTE", "SLIPSTREAM READY"},
        {"ASPIRATION", "SLIPSTREAM"},
        {"Bonus de vitesse", "Speed bonus"},
        {"Déboîte pour accélérer", "Pull out to accelerate"},
        {"Reste dans le sillage", "Stay in the slipstream"},
    };
    const auto it = words.find(french);
    // An unlisted text comes back in French, so a label is never left blank for want of an entry.
    return it == words.end() ? french : it->second;
}

}  // namespace velkstra::game::hud_theme
