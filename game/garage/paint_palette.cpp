/*
 * Builds the swatches once, on first entering the tree, and routes each click through `press`,
 * which either hands on to `select` or asks for a preview. `select` works before the build too: it
 * then only stores the id, and `build` draws it at the end. The `car_paint` tables are read by one
 * shared index with the base paints first, which is why a position in `buttons` is also a table
 * index.
 */
#include "game/garage/paint_palette.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/achievements.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

std::string upper(std::string_view text) {
    // French paint names: ASCII letters and the few accented lower-case letters they use.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3 && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            out += char(0xC3);
            // In UTF-8, é is C3 A9 and É is C3 89, so subtracting 0x20 from the second byte gives
            // the capital. The range stops before BF (ÿ), whose capital does not start with C3.
            out += char(next >= 0xA0 && next <= 0xBE ? next - 0x20 : next);
            ++i;
        } else {
            out += static_cast<char>(std::toupper(c));
        }
    }
    return out;
}

StyleBoxFlatRef swatch(const Color& fill, const Color& border, float width) {
    StyleBoxFlatRef s = ui_style::panel(fill, border, 22);
    s->set_border_width_all(width);
    s->set_content_margin_all(0);
    s->shadow_color = Color(0, 0, 0, 0.08f);
    s->shadow_size = 2;
    return s;
}

Button* make_swatch(Control& row, int index, bool base) {
    const std::string id(car_paint::IDS[index]);
    auto* b = row.emplace_child<Button>("Paint_" + id, base ? "" : "+");
    b->set_custom_minimum_size({44, 44});
    b->set_font(ui_style::title());
    b->set_font_size(22);
    b->tooltip_text = std::string(car_paint::NAMES[index]);
    b->focus_mode = FocusMode::All;
    b->mouse_default_cursor_shape = CursorShape::PointingHand;
    const Color fill = Color::hex(std::string(car_paint::COLORS[index]));
    // The five states share one style object, so editing it in place would change them all;
    // `select` assigns a new one instead.
    b->style_normal = b->style_hover = b->style_pressed = b->style_hover_pressed = b->style_disabled = swatch(fill, ui_style::LINE, 1);
    b->font_color = ui_style::INK;
    return b;
}

}  // namespace

PaintPalette::PaintPalette(std::string name) : VBoxContainer(std::move(name)) { separation = 4; }

void PaintPalette::enter_tree() {
    if (!built_) build();
}

void PaintPalette::build() {
    // Set before the closing `select` call, which would otherwise return before drawing anything.
    built_ = true;
    caption = add(ui_style::label("", 16, true, ui_style::MUTED));
    caption->set_name("PaintCaption");
    auto* base_row = emplace_child<HBoxContainer>("PaintBase");
    base_row->separation = 6;
    for (int i = 0; i < car_paint::BASE_COUNT; ++i) {
        Button* b = make_swatch(*base_row, i, true);
        const std::string id(car_paint::IDS[i]);
        b->pressed.connect(this, [this, id] { press(id); });
        // Only base swatches are kept. Adding the others' buttons would make `select` restyle them
        // and clear their "+".
        buttons.push_back(b);
    }
    auto* other_row = emplace_child<HBoxContainer>("PaintOthers");
    other_row->separation = 6;
    for (int i = car_paint::BASE_COUNT; i < car_paint::COUNT; ++i) {
        Button* b = make_swatch(*other_row, i, false);
        const std::string id(car_paint::IDS[i]);
        b->pressed.connect(this, [this, id] { press(id); });
    }
    other_row->add(ui_style::label("PACKS / PASS SAISON", 13, false, ui_style::MUTED))->size_flags_vertical = size_flags::ShrinkCenter;
    select(selected);
}

void PaintPalette::press(const std::string& id) {
    if (!car_paint::is_base(id)) {
        // The ledger is fetched at each press of a non-base paint, so a paint gained since the
        // palette was built is accepted.
        const Record ledger = access_data ? access_data() : achievements::data();
        if (!store_access::owned(ledger, "paint", id)) {
            preview_requested.emit(id);
            return;
        }
    }
    select(id);
    // Sends the cleaned id that `select` stored, not the raw argument.
    paint_selected.emit(selected);
}

void PaintPalette::select(const std::string& value) {
    selected = car_paint::clean(std::string_view(value));
    if (!built_) return;
    const int index = car_paint::index_of(Record(selected));
    caption->set_text("CARROSSERIE · " + upper(car_paint::NAMES[index]));
    // For a non-base paint the index lies past the last button, so no swatch is checked and only
    // the caption names the choice.
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        const bool chosen = i == index;
        const Color fill = Color::hex(std::string(car_paint::COLORS[i]));
        Button& b = *buttons[i];
        b.style_normal = b.style_hover = b.style_pressed = b.style_hover_pressed = b.style_disabled =
            swatch(fill, chosen ? ui_style::INK : ui_style::LINE, chosen ? 3.0f : 1.0f);
        StyleBoxFlatRef ring = swatch(Color(0, 0, 0, 0), ui_style::ORANGE, 2);
        // The 44 px swatch grown by 2 px on each side is 48 px across, so a radius of 24 keeps the
        // ring round.
        ring->set_corner_radius_all(24);
        ring->shadow_size = 0;
        ring->draw_center = false;
        // Around the swatch, so the chosen swatch's 3 px border stays visible under focus.
        ring->expand_margin = 2;
        b.style_focus = ring;
        const std::string id(car_paint::IDS[i]);
        // On these fills the check is drawn in ink; the other base paints take the paper colour.
        const bool dark_check = id == "orange" || id == "yellow" || id == "white" || id == "green";
        b.font_color = dark_check ? ui_style::INK : ui_style::PAPER;
        b.set_text(chosen ? "✓" : "");
    }
}

}  // namespace velkstra::game
