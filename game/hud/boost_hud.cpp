/*
 * Picks the wording and colour of the boost label from four flags, then shrinks the font if a
 * compact width is set. show_boost can be called every frame, since it keeps the last inputs and
 * returns early on a repeat. draw lays the plate first so that the text ends up on top.
 */
#include "game/hud/boost_hud.hpp"

#include "engine/ui/style_box.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game {

namespace {
std::string replace_all(std::string text, const std::string& word, const std::string& by) {
    // The search resumes after the inserted text, so a caption that itself contains the word, such
    // as "BOOST MAX", is not replaced again without end.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
    return text;
}
}  // namespace

BoostHud::BoostHud() : Label("BoostStatus") {
    set_font(hud_theme::title_font());
    set_font_size(20);
    font_color = hud_theme::PAPER;
    horizontal_alignment = HorizontalAlignment::Center;
    vertical_alignment = VerticalAlignment::Center;
    auto_translate = false;
    mouse_filter = MouseFilter::Ignore;
    set_size({310, 26});
}

void BoostHud::show_boost(bool used, bool active, bool supported, bool ready) {
    const bool english = hud_theme::english();
    // The language, caption and width can change without any flag changing, so they belong to the
    // comparison.
    const Inputs now{used, active, supported, ready, english, caption, compact_text_width};
    if (last_ && *last_ == now) return;
    last_ = now;

    std::string text;
    // The order sets the priority: a boost that is both used and active reads "BOOST !", not 0/1.
    if (!supported) text = english ? "BOOST · SERVER" : "BOOST · SERVEUR";
    else if (active) text = "BOOST !";
    else if (used) text = "BOOST · 0/1";
    else if (ready) text = "BOOST · 1/1";
    else text = english ? "BOOST · ENERGY" : "BOOST · ÉNERGIE";
    text = replace_all(text, "BOOST", caption);

    if (active) font_color = hud_theme::ORANGE;
    else if (supported && !used && ready) font_color = hud_theme::PAPER;
    else font_color = Color::hex("#A6AFBB");

    if (compact_text_width > 0.0f) {
        // Tries the largest size first and measures the text with its caption already in place; 14
        // stays when nothing fits or there is no font.
        int fitted = 14;
        const FontRef face = font ? font : Font::default_font();
        for (int size : {18, 17, 16, 15}) {
            if (face && face->string_width(text, size) <= compact_text_width) {
                fitted = size;
                break;
            }
        }
        set_font_size(fitted);
    }
    set_text(std::move(text));
}

void BoostHud::draw() {
    if (plate) {
        StyleBoxFlat box;
        box.bg_color = hud_theme::INK;
        box.set_corner_radius_all(6);
        box.shadow_size = 0;
        draw_style_box(box, Rect2({}, size()));
    }
    Label::draw();
}

}  // namespace velkstra::game
