#include "game/login/google_button.hpp"

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/font.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::google_button {

namespace {

// The sign-in assets are installed beside the game's; where a file is missing the button keeps
// the body face and goes without the mark.
FontRef google_font() {
    static FontRef font = [] {
        const auto path = files::asset_path("sign_in/GoogleSans.ttf");
        return files::exists(path) ? Font::load(path) : FontRef();
    }();
    return font ? font : ui_style::body();
}

}  // namespace

std::unique_ptr<Button> make() {
    auto b = ui_style::button("Continuer avec Google", false, 20);
    auto face = ui_style::panel(Color::hex("#FFFFFF"), Color::hex("#747775"), 8);
    face->shadow_size = 0;
    auto hover = ui_style::panel(Color::hex("#F6F7F8"), Color::hex("#747775"), 8);
    hover->shadow_size = 0;
    b->style_normal = face;
    b->style_hover = hover;
    b->style_pressed = hover;
    b->font_color = Color::hex("#1F1F1F");
    b->font_hover_color = Color::hex("#1F1F1F");
    b->font_pressed_color = Color::hex("#1F1F1F");
    b->font = google_font();
    b->update_minimum_size();
    return b;
}

std::unique_ptr<Button> guest() {
    auto b = ui_style::button("Jouer en invité", false, 20);
    b->font = ui_style::body();
    b->set_custom_minimum_size({0, 48});
    b->update_minimum_size();
    return b;
}

}  // namespace velkstra::game::google_button
