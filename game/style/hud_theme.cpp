#include "game/style/hud_theme.hpp"

#include <map>

#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace velkstra::game::hud_theme {

namespace {
std::string current_locale = "fr";
unsigned revision = 0;
}  // namespace

FontRef title_font() {
    static FontRef font = [] {
        FontRef f = Font::load_asset("fonts/BarlowCondensed-ExtraBold.ttf");
        if (f) {
            if (FontRef body = Font::default_font()) f->add_fallback(body);
        }
        return f;
    }();
    return font;
}

FontRef body_font() { return Font::default_font(); }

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
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = fill;
    s->border_color = border;
    s->set_border_width_all(1);
    s->set_corner_radius_all(radius);
    s->set_content_margin(Side::Left, 16);
    s->set_content_margin(Side::Right, 16);
    s->set_content_margin(Side::Top, 10);
    s->set_content_margin(Side::Bottom, 10);
    s->shadow_color = Color(0.1f, 0.14f, 0.19f, 0.12f);
    s->shadow_size = 3;
    s->shadow_offset = {0, 3};
    return s;
}

Label* label_at(Control& parent, const std::string& text, Vector2 pos, int size) {
    auto* l = parent.emplace_child<Label>("Label", text);
    l->set_font(body_font());
    l->set_font_size(size);
    l->font_color = LABEL_TEXT;
    l->mouse_filter = MouseFilter::Ignore;
    l->set_position(pos);
    return l;
}

void set_locale(std::string_view locale) {
    if (locale == current_locale) return;
    current_locale = std::string(locale);
    ++revision;
}

const std::string& locale() { return current_locale; }
bool english() { return current_locale.rfind("en", 0) == 0; }
unsigned locale_revision() { return revision; }

std::string translate(const std::string& french) {
    if (!english()) return french;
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
    return it == words.end() ? french : it->second;
}

}  // namespace velkstra::game::hud_theme
