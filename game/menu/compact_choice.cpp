/*
 * Builds a setup tile and the overlay where its value is picked, along with the track and vehicle
 * cards drawn there. configure() creates the widgets and ends with select(), which keeps the tile
 * text and the option marks in step. A press on the tile runs open_picker(); a press on an option
 * runs pick(), which selects, closes and then emits. Track cards compute their miniature once at
 * construction and shift it to the card's middle when drawing.
 */
#include "game/menu/compact_choice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/style/ui_style.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game {

namespace {

// The miniature is stroked twice, wide in `colour` and then thin in `centre`; `ground` is the line
// of text under the title.
struct TrackLook {
    const char* colour;
    const char* centre;
    const char* ground;
};
// Indexed directly by TrackCard::track_id, which is clamped to 0..5. Another track needs an entry
// here as well as wider clamps in the card and in route_of.
constexpr TrackLook TRACK_LOOKS[6] = {
    {"#7B8794", "#E5E0D5", "ASPHALTE"},       {"#A1855E", "#F6C945", "TERRE / RACCOURCIS"},
    {"#BA7651", "#E5E0D5", "SABLE / ROUTE"},  {"#8895B3", "#E5E0D5", "LUNE / RELIEF"},
    {"#69B6D4", "#E5E0D5", "NEIGE / GLISSE"}, {"#63804B", "#E5E0D5", "TERRE / SOUS-BOIS"},
};

// A selected card gets a dark fill and a thick orange border, so the draw methods switch their
// text to the paper colour to keep it readable.
StyleBoxFlatRef card_box(bool selected) {
    StyleBoxFlatRef s = ui_style::panel(selected ? ui_style::INK : Color(1, 1, 1), selected ? ui_style::ORANGE : ui_style::LINE, 12);
    s->set_border_width_all(selected ? 3.0f : 1.0f);
    s->shadow_size = 0;
    return s;
}

// Removes the button's own styles and text, because the cards paint their whole face in draw() and
// the two would overlap.
void clear_styles(Button& b) {
    b.style_normal = b.style_hover = b.style_pressed = b.style_disabled = b.style_hover_pressed = nullptr;
    b.set_text("");
}

}  // namespace

// --- track miniature ---

std::vector<std::vector<Vector2>> track_preview::paths(const std::vector<std::vector<Vector3>>& world, const Rect2& frame) {
    // The first line seeds the bounds, so it must have a point; later lines may be empty and
    // simply add nothing.
    if (world.empty() || world.front().empty()) return {};
    float min_x = world.front().front().x, max_x = min_x, min_z = world.front().front().z, max_z = min_z;
    for (const auto& line : world)
        for (const Vector3& p : line) {
            min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
            min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
        }
    // The floor keeps the divisions below defined for a route with no extent along one axis, such
    // as a straight line.
    const double w = std::max(0.001, double(max_x - min_x)), h = std::max(0.001, double(max_z - min_z));
    // The smaller ratio wins so that both axes fit. A route of 400 by 200 in a frame of 92 by 54
    // gives min(0.23, 0.27) = 0.23, hence a drawing of 92 by 46.
    const float scale = float(std::min(frame.size.x / w, frame.size.y / h));
    const Vector2 centre = frame.position + frame.size * 0.5f;
    const Vector2 middle((min_x + max_x) * 0.5f, (min_z + max_z) * 0.5f);
    std::vector<std::vector<Vector2>> out;
    for (const auto& line : world) {
        std::vector<Vector2> mapped;
        mapped.reserve(line.size() + 1);
        // World x and z are taken relative to the middle of the bounds, scaled, then moved to the
        // frame's centre.
        for (const Vector3& p : line) mapped.push_back(centre + (Vector2(p.x, p.z) - middle) * scale);
        out.push_back(std::move(mapped));
    }
    // This uses the extra slot reserved above. Other lines are branches, and closing them would
    // draw a stroke that is not on the track.
    if (!out.front().empty()) out.front().push_back(out.front().front());
    return out;
}

std::vector<std::vector<Vector3>> track_preview::route_of(int id, std::string* title, double* length) {
    const std::unique_ptr<Circuit> circuit = Circuit::create(std::clamp(id, 0, 5));
    if (!circuit) return {};
    if (title) *title = circuit->title;
    if (length) *length = circuit->length;
    std::vector<std::vector<Vector3>> world;
    // Track 3 replaces the centre line with its map paths, while track 5 below keeps the centre
    // line first and adds its shortcut. The order matters: paths() closes the first line, and the
    // card puts its start dot there.
    if (id == 3 && circuit->selene_route) world = circuit->selene_route->map_paths();
    else world.push_back(circuit->points);
    if (id == 5 && circuit->forest_route) world.push_back(circuit->forest_route->baked_points);
    return world;
}

// --- cards ---

TrackCard::TrackCard(int id) : Button("TrackCard" + std::to_string(id)), track_id(std::clamp(id, 0, 5)) {
    clear_styles(*this);
    set_custom_minimum_size({290, 82});
    focus_mode = FocusMode::All;
    const auto world = track_preview::route_of(track_id, &title, &length);
    // The frame runs from -27 to 27, so it is centred on y = 0. draw() adds half the card's
    // height: on a card 82 high the miniature spans 14 to 68, and it stays centred if the grid
    // stretches the card.
    preview_paths = track_preview::paths(world, Rect2(12, -27, 92, 54));
}

void TrackCard::draw() {
    const TrackLook& look = TRACK_LOOKS[track_id];
    draw_style_box(*card_box(selected), Rect2({}, size()));
    const Vector2 middle(0, size().y / 2.0f);
    for (const auto& line : preview_paths) {
        std::vector<Vector2> shifted;
        for (const Vector2& p : line) shifted.push_back(p + middle);
        draw_polyline(shifted, Color::hex(look.colour), 7.0f);
        draw_polyline(shifted, Color::hex(look.centre), 2.0f);
    }
    // The orange dot marks the first point of the first line and is drawn after the strokes so
    // that they don't cover it.
    if (!preview_paths.empty() && !preview_paths.front().empty()) draw_circle(preview_paths.front().front() + middle, 5, ui_style::ORANGE);
    const Color ink = selected ? ui_style::PAPER : ui_style::INK;
    draw_string(ui_style::title(), {116, 25}, translated(title), 21, ink);
    draw_string(ui_style::body(), {116, 43}, translated(look.ground), 11, ink);
    char metres[32];
    std::snprintf(metres, sizeof metres, "%d m", static_cast<int>(std::lround(length)));
    draw_string(ui_style::body(), {116, 62}, metres, 12, ink);
    if (selected) draw_string(ui_style::title(), {size().x - 27, 25}, "✓", 23, ui_style::ORANGE);
}

VehicleCard::VehicleCard(int id) : Button("VehicleCard" + std::to_string(id)), vehicle_id(std::clamp(id, 0, vehicle_catalog::COUNT - 1)) {
    clear_styles(*this);
    set_custom_minimum_size({225, 82});
    focus_mode = FocusMode::All;
}

CarSelection VehicleCard::portrait_look(int id) {
    // Neighbouring cards of the picker never share a colour.
    static constexpr const char* PAINTS[5] = {"orange", "blue", "green", "red", "yellow"};
    CarSelection look;
    look.vehicle = id;
    // Vehicle 7 gives 7 % 5 = 2, so green. The max keeps a negative id from producing a negative
    // index.
    look.paint = PAINTS[std::max(id, 0) % 5];
    look.livery = "plain";
    look.sticker = "none";
    look.marking = "none";
    return look;
}

std::string VehicleCard::source_label(int id) {
    // The store's first vehicle item of this model that names a source: the season pass or a pack.
    const auto translate = [](std::string_view fr) { return translation::translate(std::string(fr)); };
    // Items are tried in catalogue order, and one without a source label doesn't end the search: a
    // later item for the same model may name one.
    for (const catalog_v2::CatalogueItem& item : catalog_v2::ITEMS) {
        if (item.kind != "vehicle" || item.model != id) continue;
        if (std::string label = store_catalog::source_label(item.id, translate); !label.empty()) return label;
    }
    // A line-up vehicle every pilot owns from the start (ids 0 and 1, and the store's base
    // vehicles) is no pack still to come.
    bool line_up = id == 0 || id == 1;
    for (const catalog_v2::CatalogueItem& item : catalog_v2::ITEMS)
        if (item.kind == "vehicle" && item.model == id && item.offer == "base") line_up = true;
    const bool en = translation::english();
    if (line_up) return en ? "Starter vehicle" : "Véhicule de départ";
    return en ? "Pack coming soon" : "Pack à venir";
}

void VehicleCard::draw() {
    // Worked out again at each draw, so the label follows a change of language without the card
    // being rebuilt.
    pack_label = source_label(vehicle_id);
    draw_style_box(*card_box(selected), Rect2({}, size()));
    const Color ink = selected ? ui_style::PAPER : ui_style::INK;
    const Rect2 frame(9, 8, 94, 65);
    if (portrait) {
        draw_texture_rect(portrait, frame);
    } else {
        // A swatch in the card's paint where no portrait could be drawn.
        draw_rect(frame, Color::hex(std::string(car_paint::COLORS[car_paint::index_of(Record(portrait_look(vehicle_id).paint))])));
    }
    draw_string(ui_style::title(), {112, 34}, translated(std::string(vehicle_catalog::NAMES[vehicle_id])), 23, ink);
    // A long translated pack name stops short of the card's edge and its check mark.
    if (const auto font = ui_style::body())
        draw_string(font, {112, 56}, text_layout::ellipsize(*font, pack_label, 13, std::max(0.0f, size().x - 120.0f)), 13, ink);
    if (selected) draw_string(ui_style::title(), {size().x - 27, 27}, "✓", 22, ui_style::ORANGE);
}

// --- tile ---

CompactChoice::CompactChoice(std::string name) : Button(std::move(name)) {}

// Meant to run once per tile, since it appends children to the tile and an overlay to the host
// without removing earlier ones. The initial value goes through select(), so listeners get no
// signal for it.
void CompactChoice::configure(Control& host, const std::string& label_text, const std::vector<std::string>& values,
                              int initial, const std::string& detail, const std::string& style) {
    caption = label_text;
    captions = values;
    hint = detail;
    kind = style;
    set_custom_minimum_size({180, 100});
    size_flags_horizontal = size_flags::ExpandFill;
    focus_mode = FocusMode::All;
    mouse_default_cursor_shape = CursorShape::PointingHand;
    StyleBoxFlatRef normal = ui_style::panel(ui_style::PAPER, ui_style::LINE, 14);
    StyleBoxFlatRef hover = ui_style::panel(Color(1, 1, 1), ui_style::ORANGE, 14);
    StyleBoxFlatRef focus = ui_style::panel(ui_style::PAPER, ui_style::ORANGE, 14);
    focus->set_border_width_all(3);
    style_normal = normal;
    style_pressed = ui_style::panel(ui_style::PAPER, ui_style::LINE, 14);
    style_hover = hover;
    style_hover_pressed = hover;
    style_focus = focus;
    style_disabled = ui_style::panel(ui_style::PAPER, ui_style::LINE, 14);

    auto* margins = emplace_child<MarginContainer>("TileMargins");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margins->margins = {16, 10, 16, 10};
    // The tile's content lies on top of the button. Ignoring the pointer on the margins, row and
    // column lets a press anywhere on them reach the button itself.
    margins->mouse_filter = MouseFilter::Ignore;
    auto* row = margins->emplace_child<HBoxContainer>("TileRow");
    row->mouse_filter = MouseFilter::Ignore;
    auto* column = row->emplace_child<VBoxContainer>("TileColumn");
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->mouse_filter = MouseFilter::Ignore;
    column->separation = 0;
    caption_label = column->add(ui_style::label(caption, 16, true, ui_style::MUTED));
    caption_label->set_uppercase(true);
    value_label = column->add(ui_style::label("", 30, true));
    value_label->set_clip_text(true);
    value_label->set_text_overrun(Label::Overrun::Ellipsis);
    hint_label = column->add(ui_style::label(hint, 14, false, ui_style::MUTED));
    hint_label->set_clip_text(true);
    hint_label->set_text_overrun(Label::Overrun::Ellipsis);
    hint_label->set_visible(!hint.empty());
    auto* arrow = row->add(ui_style::label("›", 30, true, ui_style::ORANGE));
    arrow->size_flags_vertical = size_flags::ShrinkCenter;
    pressed.connect(this, [this] { open_picker(); });

    // The overlay, built once under the host.
    popup = host.emplace_child<ChoiceOverlay>("ChoiceOverlay");
    popup_panel = popup->panel;
    popup->shade_pressed.connect(this, [this] { close_picker(); });
    auto* inner = popup_panel->emplace_child<VBoxContainer>("ChoiceColumn");
    inner->separation = 16;
    auto* top = inner->emplace_child<HBoxContainer>("ChoiceTop");
    auto* title = top->add(ui_style::label(caption, 32, true));
    title->set_uppercase(true);
    title->size_flags_horizontal = size_flags::ExpandFill;
    auto close = ui_style::button("FERMER", false, 20);
    close->set_name("ChoiceClose");
    close->set_custom_minimum_size({120, 48});
    top->add(std::move(close))->pressed.connect(this, [this] { close_picker(); });
    popup_grid = inner->emplace_child<GridContainer>("ChoiceGrid");
    popup_grid->h_separation = popup_grid->v_separation = 12;
    const int n = static_cast<int>(captions.size());
    // Seven vehicles or more take three columns, fewer take two. Plain options take one column per
    // value up to three, and the clamp keeps one column for an empty list.
    if (kind == "vehicle") popup_grid->columns = n > 6 ? 3 : 2;
    else if (kind == "track") popup_grid->columns = 2;
    else popup_grid->columns = std::clamp(n, 1, 3);
    for (int i = 0; i < n; ++i) {
        Button* option = nullptr;
        if (kind == "track") option = popup_grid->emplace_child<TrackCard>(i);
        else if (kind == "vehicle") {
            auto* card = popup_grid->emplace_child<VehicleCard>(i);
            // The cache is created with the first vehicle card, so other kinds of tile never make
            // one. It is a child of the tile, not of the overlay.
            if (!portraits) portraits = emplace_child<PortraitCache>("VehiclePickerPortraits");
            card->portrait = portraits->portrait(VehicleCard::portrait_look(card->vehicle_id), 188, 130);
            option = card;
        }
        else {
            auto made = ui_style::button(captions[i], false, 27);
            made->set_custom_minimum_size({160, 82});
            option = popup_grid->add(std::move(made));
        }
        option->set_name(name() + "_option_" + std::to_string(i));
        option->size_flags_horizontal = size_flags::ExpandFill;
        // The lambda captures the value's index rather than its place in the grid, so the
        // reordering below doesn't change what a press selects.
        option->pressed.connect(this, [this, i] { pick(i); });
        option_buttons.push_back(option);
    }
    if (kind == "vehicle") {
        int place = 0;
        // Only the grid's children move; option_buttons keeps value order. Ids beyond the listed
        // values are skipped, and `place` advances just for those moved, so no gap is left.
        for (int id : vehicle_catalog::display_order())
            if (id < n) popup_grid->move_child(option_buttons[id], place++);
    }
    select(initial);
}

void CompactChoice::select(int index) {
    const int n = static_cast<int>(captions.size());
    // With three values, index 7 becomes 2 and -1 becomes 0. An empty list keeps 0, which is then
    // not a valid index: each read of captions or option_buttons needs its own guard.
    selected = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (value_label) value_label->set_text(n == 0 ? "—" : captions[selected]);
    tooltip_text = "Modifier : " + caption;
    for (int i = 0; i < static_cast<int>(option_buttons.size()); ++i) {
        const bool chosen = i == selected;
        if (auto* t = dynamic_cast<TrackCard*>(option_buttons[i])) t->selected = chosen;
        else if (auto* v = dynamic_cast<VehicleCard*>(option_buttons[i])) v->selected = chosen;
        else {
            ui_style::selected_button(*option_buttons[i], chosen);
            // The text is rebuilt from the caption each time, so check marks never pile up and the
            // previous choice loses its own.
            option_buttons[i]->set_text(chosen ? captions[i] + "  ✓" : captions[i]);
        }
    }
}

void CompactChoice::open_picker() {
    if (disabled()) return;
    // An override replaces the overlay entirely: nothing is shown or focused here, and whoever set
    // it must call select() to update the tile.
    if (picker_override) {
        picker_override();
        return;
    }
    popup->open();
    // The panel is placed a second time from the deferred queue, so a minimum size that settles
    // only after the overlay is shown is still centred.
    if (tree()) tree()->call_deferred(this, [this] { popup->place(); });
    // Focus starts on the current value, for keyboard and gamepad use. With no options the test is
    // 0 < 0 and focus stays where it was.
    if (selected < static_cast<int>(option_buttons.size())) option_buttons[selected]->grab_focus();
}

void CompactChoice::close_picker() {
    popup->hide();
    // Focus returns to the tile unless it has gone off screen in the meantime, for instance when
    // its page was hidden with the picker open.
    if (is_visible_in_tree()) grab_focus();
}

// Ends in a signal, unlike select(). The emission comes last so that a handler may read the tile,
// change page or open another picker without this one still covering the screen.
void CompactChoice::pick(int index) {
    if (index < static_cast<int>(option_buttons.size()) && option_buttons[index]->disabled()) return;
    select(index);
    close_picker();
    item_selected.emit(selected);
}

}  // namespace velkstra::game
