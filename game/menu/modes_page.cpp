/*
 * Builds the mode chooser once in `setup`, then redraws it from a few fields: the mode shown, the
 * Coliseum options, the Fugitif options and the garage's selected vehicle. Clicks go through
 * `choose` and the `set_` methods, which check the value, store it and call `refresh`. `refresh`
 * first reloads the choices if the active pilot changed, then rewrites texts, visibility and
 * layout. `play` reads the same fields to start the shown mode. `setup` has to run first, because
 * the widget pointers stay null until then.
 */
#include "game/menu/modes_page.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/match/solo_series.hpp"
#include "game/menu/coliseum_launcher.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/fugitive_panel.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/menu_host.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/launch_error.hpp"
#include "game/menu/mode_registry.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Round counts in the order of the labels in `rounds_picker`, so both lists must change together:
// picking index 3, "5 manches", gives 5 rounds.
constexpr int SERIES[4] = {1, 2, 3, 5};

// `key` is the surface id that is stored and compared with `surface`; the other three are display
// texts.
struct Arena { const char* key; const char* caption; const char* title; const char* line; };
// The first entry doubles as the fallback when `surface` matches no key. For "promontoire" the
// `line` field is not read, since `refresh_frame` shows PROMONTOIRE_TEXT instead.
constexpr Arena ARENAS[4] = {
    {"earth", "TERRE", "LE COLISÉE · ROME", "Arène en terre, sans obstacle. 1 min 30 s + 30 s de prolongation, dégâts ×3."},
    {"glacier", "GLACIER", "LE COLISÉE · GLACIER", "Sol du Glacier, adhérence réduite. 1 min 30 s + 30 s de prolongation, dégâts ×3."},
    {"dune", "DUNE", "LE COLISÉE · DUNE", "Sable doré et dunes du Sahara. 1 min 30 s + 30 s de prolongation, dégâts ×3."},
    {"promontoire", "PROMONTOIRE", "LE COLISÉE · PROMONTOIRE", ""},
};
constexpr const char* COLISEUM_FIRST_LINE = "Percute tes rivaux. Élimine un adversaire : +20 PV. La dernière voiture en vie gagne.";
constexpr const char* PROMONTOIRE_TEXT =
    "Plateforme centrale, quatre rampes. Les chutes coûtent des PV ; descends pour prendre de la vitesse et frapper plus fort.";

// Works byte by byte, so it suits labels made of plain letters, such as "3 manches". The cast to
// unsigned char is required: `toupper` has undefined behaviour on a negative char, which UTF-8
// bytes can be.
std::string upper_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The parent takes ownership of the button; the returned pointer is for wiring signals and
// restyling later.
Button* option_button(Control& parent, const std::string& name, const std::string& text) {
    auto b = ui_style::button(text, false, 20);
    b->set_name(name);
    b->set_custom_minimum_size({44, 52});
    return parent.add(std::move(b));
}

bool king_usable(int vehicle) { return vehicle_catalog::available_in_king(vehicle); }

}  // namespace

ModesPage::ModesPage() : MenuPage("ModesPage") {}

// Virtual, and called by `setup` as well as by the checks, so a derived page that overrides it
// changes both the buttons built and the values `set_count` accepts.
std::vector<int> ModesPage::available_counts() const {
    return {coliseum_config::SOLO_COUNTS.begin(), coliseum_config::SOLO_COUNTS.end()};
}

// Filters the arena buttons in `setup`. A surface returned here also needs an entry in ARENAS to
// get a button.
std::vector<std::string> ModesPage::available_surfaces() const {
    return {coliseum_config::SURFACES.begin(), coliseum_config::SURFACES.end()};
}

// Builds the whole widget tree and connects it. The garage must already have its `menu_root` and
// its six choice tiles, since they are used here. Texts that depend on the mode stay blank until
// the first `refresh`.
void ModesPage::setup(GarageMenu& g) {
    MenuPage::setup(g);
    auto* row = emplace_child<HBoxContainer>("ModesColumns");
    row->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    row->separation = 24;
    row->mouse_filter = MouseFilter::Pass;
    left = row->emplace_child<VBoxContainer>("ModesLeft");
    left->separation = 12;
    left->set_custom_minimum_size({290, 0});
    left->mouse_filter = MouseFilter::Pass;
    left->add(ui_style::label("CHOISIS TON MODE", 24, true));
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"ramp", "VIVO ZA DOV ORIR"}, {"fugitive", "FUGITIF"}, {"coliseum", "COLISEUM"}}) {
        auto b = ui_style::button(text, false, 26);
        b->set_name("Mode_" + key);
        b->set_custom_minimum_size({0, 84});
        Button* raw = left->add(std::move(b));
        // The key is copied into the handler because the loop's list is gone by the time the
        // button is pressed.
        raw->pressed.connect(this, [this, key = key] { choose(key); });
        buttons[key] = raw;
    }
    hint_ = left->add(ui_style::label("Un profil · Un garage · Des XP communs", 16, false, ui_style::MUTED));
    hint_->set_autowrap(true);

    right = row->emplace_child<VBoxContainer>("ModesRight");
    right->size_flags_horizontal = size_flags::ExpandFill;
    right->separation = 12;
    right->mouse_filter = MouseFilter::Pass;
    hero = right->emplace_child<ColorRect>("ModeHero", ui_style::INK);
    hero->set_custom_minimum_size({0, 160});
    hero->mouse_filter = MouseFilter::Pass;
    hero->clip_contents = true;
    photo = hero->emplace_child<TextureRect>("ModeArt");
    photo->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    photo->stretch_mode = TextureRect::Stretch::Scale;
    photo->ignore_texture_size = true;
    photo->mouse_filter = MouseFilter::Ignore;
    // A shade under the caption keeps its paper text readable over any picture.
    auto* shade = hero->emplace_child<ColorRect>("ModeShade", Color(0.07f, 0.09f, 0.12f, 0.55f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade->set_anchor(Side::Top, 0.45f);
    shade->mouse_filter = MouseFilter::Ignore;
    // The cut of the picture depends on the hero's aspect, so it is computed again at each new
    // size.
    hero->resized.connect(this, [this] { place_art(); });
    caption = hero->emplace_child<VBoxContainer>("ModeCaption");
    caption->set_anchors_and_offsets_preset(LayoutPreset::BottomWide, 20);
    caption->mouse_filter = MouseFilter::Ignore;
    eyebrow = caption->add(ui_style::label("COLISEUM", 16, true, ui_style::ORANGE));
    title = caption->add(ui_style::label("", 40, true, ui_style::PAPER));
    title->set_name("ModeTitle");
    description = caption->add(ui_style::label("", 18, false, ui_style::PAPER));
    description->set_name("ModeDescription");
    description->set_autowrap(true);

    settings = right->emplace_child<VBoxContainer>("ModeSettings");
    settings->separation = 10;
    settings->mouse_filter = MouseFilter::Pass;
    option_rows_ = settings->emplace_child<FlowContainer>("ColiseumRows");
    option_rows_->h_separation = 28;
    option_rows_->v_separation = 10;
    count_row = option_rows_->emplace_child<HBoxContainer>("CountRow");
    count_row->separation = 6;
    count_row->add(ui_style::label("VOITURES", 16, true, ui_style::MUTED))->size_flags_vertical = size_flags::ShrinkCenter;
    for (int value : available_counts()) {
        Button* b = option_button(*count_row, "Count_" + std::to_string(value), std::to_string(value));
        b->pressed.connect(this, [this, value] { set_count(value); });
        // `counts` keeps the order of `available_counts`; `refresh_frame` pairs the two by index
        // to mark the chosen button.
        counts.push_back(b);
    }
    setting_divider = option_rows_->emplace_child<ColorRect>("SettingDivider", ui_style::LINE);
    setting_divider->set_custom_minimum_size({2, 40});
    surface_row = option_rows_->emplace_child<HBoxContainer>("SurfaceRow");
    surface_row->separation = 6;
    surface_row->add(ui_style::label("ARÈNE", 16, true, ui_style::MUTED))->size_flags_vertical = size_flags::ShrinkCenter;
    const std::vector<std::string> allowed = available_surfaces();
    for (const Arena& a : ARENAS) {
        // An arena that this page does not offer gets no button, and so no entry in
        // `surface_buttons`.
        if (std::find(allowed.begin(), allowed.end(), a.key) == allowed.end()) continue;
        const std::string key = a.key;
        Button* b = option_button(*surface_row, "Surface_" + key, a.caption);
        b->pressed.connect(this, [this, key] { set_surface(key); });
        surface_buttons[key] = b;
    }

    vehicle_row = settings->emplace_child<HBoxContainer>("VehicleRow");
    vehicle_row->separation = 12;
    vehicle_row->mouse_filter = MouseFilter::Pass;
    king_settings_button = option_button(*vehicle_row, "ModeSettingsButton", "RÉGLAGES");
    king_settings_button->pressed.connect(this, [this] { garage_->navigate("settings"); });
    vehicle_heading = vehicle_row->add(ui_style::label("VÉHICULE", 16, true, ui_style::MUTED));
    vehicle_heading->size_flags_vertical = size_flags::ShrinkCenter;
    vehicle = vehicle_row->add(ui_style::label("", 20, true));
    vehicle->set_name("ModeVehicle");
    vehicle->size_flags_vertical = size_flags::ShrinkCenter;
    vehicle->size_flags_horizontal = size_flags::ExpandFill;
    vehicle->set_clip_text(true);
    vehicle->set_text_overrun(Label::Overrun::Ellipsis);
    garage_button = option_button(*vehicle_row, "ModeGarageButton", "GARAGE  ›");
    garage_button->pressed.connect(this, [this] { garage_->navigate("garage"); });
    coliseum_tiles_ = vehicle_row->emplace_child<HBoxContainer>("ColiseumTiles");
    coliseum_tiles_->separation = 14;

    king_setup = settings->emplace_child<GridContainer>("KingSetup");
    king_setup->columns = 3;
    king_setup->h_separation = king_setup->v_separation = 10;
    if (uses_solo_settings()) {
        // The six King tiles are the garage's own widgets, moved here rather than copied.
        // `remove_child` hands over ownership and `king_setup` takes it, so the garage's raw
        // pointers to them stay valid.
        for (CompactChoice* tile : {g.vehicle_select, g.track_select, g.participants_select, g.rounds_select,
                                    g.duration_select, g.difficulty_select}) {
            std::unique_ptr<Node> moved = tile->parent()->remove_child(tile);
            king_setup->add_child(std::move(moved));
            tile->set_custom_minimum_size({180, 74});
            tile->hint_label->hide();
            tile->value_label->set_font_size(25);
        }
    }

    solo_setup = settings->emplace_child<FugitivePanel>(*g.menu_root);
    // The four Fugitif tiles join the garage's `setup_tiles`, as do the Coliseum tiles made below.
    g.setup_tiles.push_back(solo_setup->track_tile);
    g.setup_tiles.push_back(solo_setup->rounds_tile);
    g.setup_tiles.push_back(solo_setup->bots_tile);
    g.setup_tiles.push_back(solo_setup->difficulty_tile);
    solo_setup->choices_changed.connect(this, [this](Record value) { set_solo_choices(value); });

    // Shared recipe for the two Coliseum pickers. It captures by reference, which holds because it
    // is called only inside `setup`. `first` is the index selected until `refresh_frame` applies
    // the stored choice.
    const auto coliseum_tile = [&](const char* name, const char* caption_text, std::vector<std::string> values, int first) {
        auto* t = coliseum_tiles_->emplace_child<CompactChoice>(name);
        t->configure(*g.menu_root, caption_text, values, first, "", "format");
        t->set_custom_minimum_size({198, 52});
        t->caption_label->hide();
        t->hint_label->hide();
        t->value_label->set_font_size(23);
        g.setup_tiles.push_back(t);
        return t;
    };
    difficulty_picker = coliseum_tile("ColiseumDifficulty", "Difficulté", {"FACILE", "NORMAL", "EXPERT"}, 1);
    difficulty_picker->item_selected.connect(this, [this](int i) { set_difficulty(i); });
    rounds_picker = coliseum_tile("ColiseumRounds", "Manches", {"1 manche", "2 manches", "3 manches", "5 manches"}, 0);
    // The picker reports an index, not a number of rounds; the clamp keeps that index inside
    // SERIES. Index 2 becomes 3 rounds.
    rounds_picker->item_selected.connect(this, [this](int i) { set_rounds(SERIES[std::clamp(i, 0, 3)]); });

    note = right->add(ui_style::label("", 18, false, ui_style::MUTED));
    note->set_name("ModeNote");
    note->set_autowrap(true);
    auto act = ui_style::button("", true, 26);
    act->set_name("ModeAction");
    act->set_custom_minimum_size({0, 64});
    action = right->add(std::move(act));
    action->pressed.connect(this, [this] { play(); });
    // Both sizes matter: the page's own resize and that of the right column, whose width decides
    // the number of columns and where the Coliseum tiles go.
    resized.connect(this, [this] { layout_settings(); });
    right->resized.connect(this, [this] { layout_settings(); });
}

// The order counts: the frame is drawn from the fields that `refresh_selection` may just have
// replaced.
void ModesPage::refresh() {
    refresh_selection();
    refresh_frame();
}

// Puts the garage on the vehicle remembered for `mode`. King falls back to vehicle 0 when the
// remembered one is not allowed there.
void ModesPage::select_for_mode(const std::string& mode) {
    const coliseum_launch::Choices stored = coliseum_launch::choices(mode, garage_->selected_vehicle);
    int v = stored.vehicle;
    if (mode == "ramp" && !king_usable(v)) v = 0;
    // The flag is up only during `select_vehicle`, so code reached from that call can tell a mode
    // switch from a pick by the player.
    garage_->mode_switching = true;
    garage_->select_vehicle(v);
    garage_->mode_switching = false;
}

// Reloads everything when the active pilot differs from the one last loaded, and otherwise returns
// at once, which is what keeps the shown mode across navigation.
void ModesPage::refresh_selection() {
    const std::string active = profiles::active();
    if (active == profile_id) return;
    solo_choices = solo_options::read();
    solo_save_error = false;
    // Set before `select_for_mode`, so a refresh triggered by the vehicle change finds the pilot
    // already loaded and does not start over.
    profile_id = active;
    current = "ramp";
    garage_->selected_game_mode = "ramp";
    // The Coliseum options are read even though King is shown, so the previous pilot's values do
    // not linger in the fields.
    const coliseum_launch::Choices c = coliseum_launch::choices("coliseum", garage_->selected_vehicle);
    count = c.count;
    surface = c.surface;
    rounds = c.rounds;
    coliseum_difficulty = c.difficulty;
    select_for_mode("ramp");
}

// Stores under the mode being shown, so it must run before `current` changes. King remembers only
// its vehicle. Fugitif is not handled here: its options are saved by `set_solo_choices` and again
// by `play`.
void ModesPage::record_choices() {
    if (current == "coliseum")
        coliseum_launch::remember("coliseum", garage_->selected_vehicle, count, surface, rounds, coliseum_difficulty);
    else if (current == "ramp")
        coliseum_launch::remember("ramp", garage_->selected_vehicle);
}

// Switches the shown mode. The order is to store the old mode's choices, change `current`, load
// the new mode's, then redraw.
void ModesPage::choose(const std::string& mode) {
    // The button map serves as the list of known modes; any other id is ignored.
    if (!buttons.count(mode)) return;
    // Done first, while `current` and the garage's vehicle still belong to the mode being left.
    // Later, the vehicle would be filed under the wrong mode.
    if (current == "ramp" || current == "coliseum") record_choices();
    current = mode;
    if (mode == "ramp" || mode == "coliseum") {
        const coliseum_launch::Choices c = coliseum_launch::choices("coliseum", garage_->selected_vehicle);
        count = c.count;
        surface = c.surface;
        rounds = c.rounds;
        coliseum_difficulty = c.difficulty;
        select_for_mode(mode);
        garage_->selected_game_mode = mode;
    } else if (!king_usable(garage_->selected_vehicle)) {
        // Fugitif keeps the car already selected, unless it is one that King refuses; then vehicle
        // 0 replaces it. `selected_game_mode` is left as it was.
        garage_->mode_switching = true;
        garage_->select_vehicle(0);
        garage_->mode_switching = false;
    }
    refresh();
}

// A count outside `available_counts` is dropped without a redraw, so the previous choice stays
// both stored and highlighted.
void ModesPage::set_count(int value) {
    const auto allowed = available_counts();
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) return;
    count = value;
    record_choices();
    refresh();
}

// Checked against the Coliseum's own list of surfaces, not against the buttons on the page.
void ModesPage::set_surface(const std::string& value) {
    if (!coliseum_config::valid_surface(value)) return;
    surface = value;
    record_choices();
    refresh();
}

// Takes a number of rounds, not a picker index: 5 is accepted, 4 is ignored.
void ModesPage::set_rounds(int value) {
    if (std::find(std::begin(SERIES), std::end(SERIES), value) == std::end(SERIES)) return;
    rounds = value;
    record_choices();
    refresh();
}

// 0, 1 and 2 are the picker's FACILE, NORMAL and EXPERT.
void ModesPage::set_difficulty(int value) {
    if (value < 0 || value > 2) return;
    coliseum_difficulty = value;
    record_choices();
    refresh();
}

// The cleaned options are kept even if saving fails, so the page goes on showing what the player
// picked; the flag only makes the note report the failure.
void ModesPage::set_solo_choices(const Record& value) {
    solo_choices = solo_options::clean(value);
    solo_save_error = solo_options::save(solo_choices) != Status::Ok;
    refresh();
}

void ModesPage::refresh_frame() {
    GarageMenu& g = *garage_;
    // Tiles that now sit under another parent are taken back, while those still in `king_setup`
    // are skipped and keep their place.
    if (uses_solo_settings()) {
        g.vehicle_select->picker_override = nullptr;
        for (CompactChoice* tile : {g.vehicle_select, g.track_select, g.participants_select, g.rounds_select,
                                    g.duration_select, g.difficulty_select}) {
            if (tile->parent() == king_setup) continue;
            std::unique_ptr<Node> moved = tile->parent()->remove_child(tile);
            king_setup->add_child(std::move(moved));
        }
    }
    for (const auto& [key, b] : buttons) ui_style::selected_button(*b, key == current);
    const auto allowed = available_counts();
    // Pairs buttons with values by index. Checking both sizes keeps the loop in range if the list
    // no longer has the length it had in `setup`.
    for (std::size_t i = 0; i < counts.size() && i < allowed.size(); ++i) ui_style::selected_button(*counts[i], allowed[i] == count);
    for (const auto& [key, b] : surface_buttons) ui_style::selected_button(*b, key == surface);

    // Exactly one of these is expected to be true; the texts below treat whatever is neither King
    // nor Fugitif as Coliseum.
    const bool king = current == "ramp", fugitif = current == "fugitive", coliseum = current == "coliseum";
    const bool en = translation::english();
    king_setup->set_visible(king);
    king_settings_button->set_visible(king);
    option_rows_->set_visible(coliseum);
    coliseum_tiles_->set_visible(coliseum);
    rounds_picker->select(std::max(0, static_cast<int>(std::find(std::begin(SERIES), std::end(SERIES), rounds) - std::begin(SERIES))));
    difficulty_picker->select(coliseum_difficulty);
    solo_setup->set_visible(fugitif);
    if (fugitif) solo_setup->refresh(solo_choices);
    vehicle_row->set_visible(!fugitif);
    vehicle_heading->set_visible(coliseum);
    vehicle->set_visible(coliseum);
    garage_button->set_visible(!fugitif);
    // Made transparent rather than hidden, so it keeps its line and the title does not jump when
    // the mode changes.
    eyebrow->modulate.a = coliseum ? 1.0f : 0.0f;
    // The focal point must be set before `place_art`, which cuts the picture around it. King and
    // Fugitif favour the top of their pictures, Coliseum the centre.
    art_material.focal_position = king ? Vector2(0.5f, 0.22f) : fugitif ? Vector2(0.5f, 0.08f) : Vector2(0.5f, 0.5f);
    place_art();

    const auto rounds_label = [en](int n) { return upper_ascii(SoloSeries::count_label(n, en)); };
    if (king) {
        title->set_text("VIVO ZA DOV ORIR");
        description->set_text("Résiste 5 s sur la remorque pour gagner la manche.");
        note->set_text("");
        action->set_text("LANCER LA COURSE  ›");
    } else if (fugitif) {
        title->set_text("FUGITIF");
        description->set_text("Conduis le camion sur le circuit de ton choix. Repousse les poursuivants et parcours la plus longue distance possible.");
        note->set_text(solo_save_error ? "Impossible de sauvegarder les réglages. Réessaie."
                                       : rounds_label(solo_choices.rounds) + " · 2 MIN / MANCHE · XP COMMUNS");
        action->set_text("GARAGE CAMION  ›");
    } else {
        // Starts on the first arena so that there is always a title to show, then takes the entry
        // whose key equals `surface`.
        const Arena* arena = &ARENAS[0];
        for (const Arena& a : ARENAS)
            if (surface == a.key) arena = &a;
        title->set_text(arena->title);
        description->set_text(surface == "promontoire" ? std::string(PROMONTOIRE_TEXT)
                                                       : std::string(COLISEUM_FIRST_LINE) + "\n" + arena->line);
        note->set_text(rounds_label(rounds) + " · 1 MIN 30 S / MANCHE · XP COMMUNS");
        action->set_text("ENTRER DANS L’ARÈNE  ›");
    }
    // The clamp protects the lookup in NAMES from an index outside the catalog.
    const int v = std::clamp(g.selected_vehicle, 0, vehicle_catalog::COUNT - 1);
    std::string vehicle_text(vehicle_catalog::NAMES[v]);
    if (coliseum) {
        char stats[64];
        // Health is cut to a whole number and power rounded to two decimals: 120.7 and 1.256 would
        // read "120 PV" and "×1.26".
        std::snprintf(stats, sizeof stats, " · %d PV · Impact ×%.2f", static_cast<int>(coliseum_config::health_of(v)),
                      coliseum_config::power_of(v));
        vehicle_text += stats;
    }
    vehicle->set_text(vehicle_text);
    const bool king_blocked = king && !king_usable(g.selected_vehicle);
    // The button is also blocked while `can_resume` is set, whatever the mode; `play` checks this
    // same disabled state.
    action->set_disabled(g.can_resume || king_blocked);
    if (king_blocked)
        note->set_text(en ? "Titan is unavailable in King. Choose another car or play Coliseum."
                          : "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.");
    // Last, because the hero's height is computed from the visibility and minimum sizes that the
    // lines above have just changed.
    layout_settings();
}

// Fits the page to its width and to the height of the scroll around it. It runs on each refresh
// and resize, so it must give the same result when repeated.
void ModesPage::layout_settings() {
    // A resize can arrive before `setup` has built the columns.
    if (!settings || !right) return;
    const float width = right->size().x;
    // A width of 0 means the column has no layout yet and counts as wide. At 700 px, King's tiles
    // take two columns and the divider goes.
    const bool narrow = width > 0.0f && width < 740.0f;
    king_setup->columns = narrow ? 2 : 3;
    // Below 960 px the Coliseum tiles leave the vehicle row for a line of their own.
    Node* tiles_home = width > 0.0f && width < 960.0f ? static_cast<Node*>(settings) : static_cast<Node*>(vehicle_row);
    // Reparents only when the home really changes. The tiles are appended at the end: in
    // `settings` that puts them under the vehicle row, as King's and Fugitif's blocks are hidden
    // in Coliseum; back in the row they return to the last place.
    if (coliseum_tiles_->parent() != tiles_home) {
        std::unique_ptr<Node> moved = coliseum_tiles_->parent()->remove_child(coliseum_tiles_);
        tiles_home->add_child(std::move(moved));
    }
    setting_divider->set_visible(!narrow && current == "coliseum");
    // The picture gives up height before the start button leaves the visible area: it keeps what
    // the settings, the note and the button leave of the view, between a floor and its full size.
    const float full = current == "ramp" ? 160.0f : 280.0f;
    float hero_height = full;
    // Applies only when the page sits directly in a scroll that already has a height; otherwise
    // the hero keeps its full size.
    if (const auto* view = dynamic_cast<const ScrollContainer*>(parent()); view && view->size().y > 0.0f) {
        float rest = 0.0f;
        int shown = 0;
        for (const auto& child : right->children()) {
            const auto* c = dynamic_cast<const Control*>(child.get());
            if (!c || !c->is_visible()) continue;
            ++shown;
            // The hero is counted as shown but its height is left out, since that is the value
            // sought. Including it would make the result depend on the previous pass.
            if (c != hero) rest += c->get_combined_minimum_size().y;
        }
        // There is one gap fewer than visible children: four of them with a separation of 12 add
        // 36.
        rest += static_cast<float>(std::max(0, shown - 1) * right->separation);
        // With a view of 600 and a rest of 336, 260 remains: Coliseum takes 260, King stops at its
        // full 160. A view of 400 would leave 60, so the floor of 120 applies and the page
        // scrolls.
        hero_height = std::clamp(view->size().y - rest - 4.0f, std::min(full, 120.0f), full);
    }
    hero->set_custom_minimum_size({0, hero_height});
}

// Keyed by the same ids as `buttons`; a mode without an entry shows no picture.
const std::map<std::string, std::string> ModesPage::MODE_ART = {
    {"ramp", "assets/menu/modes/king.png"},
    {"fugitive", "assets/menu/modes/fugitif.png"},
    {"coliseum", "assets/menu/modes/coliseum.png"},
};

// Finds the largest part of the image with the frame's aspect, then centres it on the focal point
// as far as the edges allow.
Rect2 ModeArtMaterial::region(Vector2 image) const {
    // Before the first layout the frame has no size, and the aspect would divide by zero; the
    // whole image is returned instead.
    if (image.x <= 0 || image.y <= 0 || frame_size.x <= 0 || frame_size.y <= 0) return Rect2({0, 0}, image);
    const float aspect = frame_size.x / frame_size.y;
    Vector2 size = image;
    // An image wider than the frame loses width, otherwise height. A 1600x900 image in an 800x200
    // frame has a target aspect of 4, so it keeps 1600x400.
    if (image.x / image.y > aspect) size.x = image.y * aspect;
    else size.y = image.x / aspect;
    // The clamp stops the cut at the image's edge. In that example a vertical focus of 0.5 gives y
    // = 450 - 200 = 250, while 0.22 gives 198 - 200 = -2, which becomes 0.
    const float x = std::clamp(focal_position.x * image.x - size.x / 2, 0.0f, image.x - size.x);
    const float y = std::clamp(focal_position.y * image.y - size.y / 2, 0.0f, image.y - size.y);
    return Rect2({x, y}, size);
}

// Called on refresh and whenever the hero is resized. The texture is replaced only if it differs,
// but the region is computed each time because the frame or focal point may have changed.
void ModesPage::place_art() {
    if (!photo) return;
    const auto it = MODE_ART.find(current);
    TextureRef picture = it == MODE_ART.end() ? nullptr : home::art(it->second);
    if (photo->texture != picture) photo->set_texture(picture);
    art_material.frame_size = hero->size();
    photo->region = picture ? art_material.region(Vector2(static_cast<float>(picture->width()), static_cast<float>(picture->height())))
                            : Rect2();
}

// Starts the shown mode, each by its own route. Failures in Fugitif and Coliseum end up as text in
// the note, and the page stays usable.
void ModesPage::play() {
    if (action->disabled()) return;
    GarageMenu& g = *garage_;
    if (current == "ramp") {
        // Popups, virtual keyboard and name focus are dismissed before the signal, so none of them
        // is still open when its receivers run.
        g.close_choice_popups();
        if (tree()) tree()->service<Input>().hide_virtual_keyboard();
        if (g.name_input) g.name_input->release_focus();
        g.start_requested.emit(g.profile());
        return;
    }
    if (current == "fugitive") {
        // Saved before leaving so that a failed save stops the launch here, where the player can
        // still read the message.
        const Status saved = solo_options::save(solo_choices);
        if (saved != Status::Ok) {
            solo_save_error = true;
            // `refresh` rewrites the note with its general message, so the more precise launch
            // error has to be set after it.
            refresh();
            note->set_text(launch_error("save", saved, translation::english()));
            return;
        }
        solo_save_error = false;
        LaunchContext* context = tree() ? &launch_context(*tree()) : nullptr;
        const ModeRegistry* modes = g.host() ? g.host()->modes() : nullptr;
        // Written before `enter`, because the new scene reads its entry from the context.
        if (context) context->entry = {"fugitif", EnteredFrom::mode_chooser};
        if (!context || !modes || !modes->enter("fugitif")) {
            // The switch did not happen, so the entry is taken back out; otherwise it would stay
            // in the context with no scene to use it.
            if (context) context->take_entry("fugitif");
            note->set_text(launch_error("scene", Status::Unavailable, translation::english()));
        }
        return;
    }
    // Passes the page's current options; on failure the report gives both the stage reached and
    // the error, and the message is built from the two.
    const coliseum_launch::LaunchReport report = coliseum_launcher::launch_report(g, count, surface, rounds, coliseum_difficulty);
    if (report.error != Status::Ok) note->set_text(launch_error(report.stage, report.error, translation::english()));
}

}  // namespace velkstra::game
