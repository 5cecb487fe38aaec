// The friends lobby's online mode: the name row, the page tabs, the create page's six setting
// tiles and the join page's vehicle button, built the first time the lobby opens in that mode
// (private online rooms are switched off in this build, so the program never builds them).
#include "game/menu/friends_lobby.hpp"

#include <algorithm>
#include <array>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/page_text.hpp"
#include "game/network/room_session.hpp"
#include "game/menu/pilot_profile.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Position in this table equals the option index of the format tile, so `settings()` reads it
// forwards (index 3 gives 5 rounds) and `load_online_setup()` searches it backwards. Its order
// must stay that of the tile's captions in `build_online()`.
constexpr std::array<int, 4> ROUNDS = {1, 2, 3, 5};

// An index outside the catalogue yields an empty string instead of reading past the table.
std::string vehicle_name(int vehicle) {
    return vehicle >= 0 && vehicle < static_cast<int>(vehicle_catalog::NAMES.size()) ? std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(vehicle)])
                                                                                    : std::string();
}

}  // namespace

// The tiles are null until `build_online()` has run, so the result is empty in a lobby that never
// entered the online mode, and callers can loop over it without checking the mode.
std::vector<CompactChoice*> FriendsLobby::tiles() const {
    std::vector<CompactChoice*> out;
    for (CompactChoice* t : {vehicle_tile, track_tile, participants_tile, format_tile, duration_tile, difficulty_tile})
        if (t) out.push_back(t);
    return out;
}

void FriendsLobby::close_pickers() {
    for (CompactChoice* t : tiles()) t->close_picker();
}

// Runs its body once: `name_row` doubles as the built flag. It must be called while `setup_view`
// is still a direct child of `column`, because the scrolling holder takes its place from the
// view's index there.
void FriendsLobby::build_online() {
    if (name_row) return;
    name_row = setup_view->add(std::make_unique<HBoxContainer>("LobbyNameRow"));
    name_row->separation = 12;
    name_row->add(ui_style::label("TON PSEUDO", 18, true))->size_flags_vertical = size_flags::ShrinkCenter;
    name_field = name_row->add(std::make_unique<LineEdit>("LobbyName"));
    name_field->set_text("Pilote");
    name_field->set_max_length(NAME_LIMIT);
    name_field->font = ui_style::body();
    name_field->font_size = 20;
    name_field->font_color = ui_style::INK;
    name_field->caret_color = ui_style::INK;
    name_field->style_normal = ui_style::panel(Color(1, 1, 1), ui_style::LINE, 8);
    name_field->style_focus = ui_style::panel(Color(1, 1, 1), ui_style::ORANGE, 8);
    name_field->set_custom_minimum_size({0.0f, 48.0f});
    name_field->size_flags_horizontal = size_flags::ExpandFill;
    name_field->focus_mode = FocusMode::All;
    // The new children are appended after the existing pages, so they are moved up: the name row
    // to 0 first, then the tabs to 1, which leaves name, tabs, pages from top to bottom.
    setup_view->move_child(name_row, 0);

    tabs = setup_view->add(std::make_unique<HBoxContainer>("LobbyTabs"));
    tabs->separation = 10;
    create_tab = tabs->add(ui_style::button("CRÉER"));
    create_tab->set_name("LobbyCreateTab");
    join_tab = tabs->add(ui_style::button("REJOINDRE"));
    join_tab->set_name("LobbyJoinTab");
    for (Button* b : {create_tab, join_tab}) {
        b->size_flags_horizontal = size_flags::ExpandFill;
        b->set_custom_minimum_size({0.0f, 48.0f});
    }
    create_tab->pressed.connect(this, [this] { apply_page("create"); });
    join_tab->pressed.connect(this, [this] { apply_page("join"); });
    setup_view->move_child(tabs, 1);

    // The online setup is taller than a phone's screen: it scrolls, in this holder, while the
    // lobby is in the online mode (`hold_setup`).
    online_scroll_ = column->add(std::make_unique<TouchScroll>("OnlineSetupScroll"));
    online_scroll_->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    online_scroll_->size_flags_vertical = size_flags::ExpandFill;
    // The holder goes to the setup view's own position in the column and stays there, hidden or
    // not. `hold_setup()` relies on it as the marker of where the view belongs when it comes back.
    column->move_child(online_scroll_, setup_view->index_in_parent());
    online_scroll_->hide();
    auto* grid = create_page->add(std::make_unique<GridContainer>("OnlineTiles"));
    grid->columns = 3;
    grid->h_separation = grid->v_separation = 10.0f;
    std::vector<std::string> vehicles;
    for (std::string_view n : vehicle_catalog::NAMES) vehicles.emplace_back(n);
    // `member` is the address of one of the lobby's tile pointers, so the loop below can create
    // each tile and store it in the right field; `first` is the option selected at the start.
    struct Tile {
        CompactChoice** member;
        const char* name;
        const char* caption;
        std::vector<std::string> items;
        int first;
        const char* hint;
        const char* kind;
    };
    // The order of the items is part of the data: `settings()` turns the selected index into a
    // value. Participants index 4 means 4 + 2 = 6 places and duration index 1 means 90 seconds, so
    // inserting or reordering an item needs the same change there and in `load_online_setup()`.
    const std::vector<Tile> made = {
        {&vehicle_tile, "OnlineVehicle", "Véhicule", vehicles, 0, "Ta voiture", "vehicle"},
        {&track_tile, "OnlineTrack", "Circuit", {"Les Docks", "La Carrière", "Le Canyon", "Base Sélène", "Le Glacier", "La Forêt"}, 0,
         "Choisir le terrain", "track"},
        {&participants_tile, "OnlineParticipants", "Participants", {"2 places", "3 places", "4 places", "5 places", "6 places"}, 4,
         "Places libres complétées par des bots", ""},
        {&format_tile, "OnlineFormat", "Format", {"1 manche", "2 manches", "3 manches", "5 manches"}, 0, "Scores cumulés", ""},
        {&duration_tile, "OnlineDuration", "Durée maximale", {"60 secondes", "90 secondes"}, 0, "Par manche", ""},
        {&difficulty_tile, "OnlineDifficulty", "Difficulté", {"Facile", "Normal", "Expert"}, 1, "Camion et bots", ""},
    };
    for (const Tile& t : made) {
        auto* tile = grid->emplace_child<CompactChoice>(t.name);
        tile->configure(*this, t.caption, t.items, t.first, t.hint, t.kind);
        tile->size_flags_horizontal = size_flags::ExpandFill;
        *t.member = tile;
    }
    // Only the vehicle choice feeds the composed summary, so it is the one tile whose selection
    // triggers a redraw of it.
    vehicle_tile->item_selected.connect(this, [this](int) { refresh_vehicle_summary(); });

    vehicle_button = join_page->add(ui_style::button("TON VÉHICULE", false));
    vehicle_button->set_name("OnlineVehicleButton");
    vehicle_button->auto_translate = false;  // its text is composed in the display language
    vehicle_button->set_custom_minimum_size({0.0f, 56.0f});
    // This can open the garage with no join pending: `open_garage()` refuses while a room is
    // active, and in a lobby without a garage an empty invitation sends nothing.
    vehicle_button->pressed.connect(this, [this] { open_garage(); });
    join_page->move_child(vehicle_button, 0);
}

// Reparents the setup view without rebuilding it, so the field's text and the tiles' selections
// survive the move. Before `build_online()` there is no holder and the view simply stays in the
// column.
void FriendsLobby::hold_setup(bool scrolling) {
    if (!online_scroll_) return;
    Node* holder = scrolling ? static_cast<Node*>(online_scroll_) : static_cast<Node*>(column);
    if (setup_view->parent() == holder) return;
    // `remove_child` hands back ownership, which must go straight to the new parent; dropping the
    // pointer would destroy the whole setup view and leave the lobby's raw pointers dangling.
    std::unique_ptr<Node> owned = setup_view->parent()->remove_child(setup_view);
    holder->add_child(std::move(owned));
    // Adding appends at the column's end, so the view is moved back to the holder's index to
    // return to its place among the other parts.
    if (!scrolling) column->move_child(setup_view, online_scroll_->index_in_parent());
    setup_view->size_flags_horizontal = size_flags::ExpandFill;
    online_scroll_->set_visible(scrolling);
}

// Fills the tiles from the session's profile (name and vehicle) and then from the garage's.
// Without a garage the track, difficulty, participants, duration and format keep their current
// selection.
void FriendsLobby::load_online_setup() {
    if (!name_row) return;
    const Record mine = session ? session->my_profile : Record::object();
    const std::string name = mine.is_object() ? mine.value("name", std::string()) : std::string();
    name_field->set_text(name.empty() ? "Pilote" : name.substr(0, NAME_LIMIT));
    vehicle_tile->select(mine.is_object() ? mine.value("vehicle", 0) : 0);
    if (!garage) return;
    const Record setup = garage->profile();
    track_tile->select(setup.value("track", 0));
    difficulty_tile->select(setup.value("difficulty", 1));
    // The tile counts from two places: 6 participants select index 4 and 2 select index 0; counts
    // outside 2..6 are clamped to the nearest end.
    participants_tile->select(std::clamp(setup.value("participants", 6) - 2, 0, 4));
    duration_tile->select(setup.value("duration", 60) == 90 ? 1 : 0);
    int format = 0;
    // A zero `format` means one round whatever `wins` holds. Otherwise `wins` is looked up in
    // `ROUNDS`: 3 selects index 2, while 4 is not in the table and falls back to index 0.
    if (setup.value("format", 0) != 0) {
        const auto at = std::find(ROUNDS.begin(), ROUNDS.end(), setup.value("wins", 1));
        if (at != ROUNDS.end()) format = static_cast<int>(at - ROUNDS.begin());
    }
    format_tile->select(format);
}

// Brings the vehicle tile and the join page's vehicle button in line with the selected vehicle.
// The one null check covers both, since `build_online()` creates them together.
void FriendsLobby::refresh_vehicle_summary() {
    if (!vehicle_tile) return;
    const int vehicle = vehicle_catalog::clean_local(vehicle_tile->selected);
    // The cleaned vehicle is written back only when it differs, so the tile and the summary agree
    // on the same car.
    if (vehicle != vehicle_tile->selected) vehicle_tile->select(vehicle);
    for (int i = 0; i < static_cast<int>(vehicle_tile->option_buttons.size()); ++i)
        vehicle_tile->option_buttons[static_cast<std::size_t>(i)]->set_disabled(!vehicle_trials::available(i));
    // These stand in for the saved cosmetics when the lobby has no garage to ask.
    std::string number = "01", paint = std::string(car_paint::NAMES[0]);
    if (garage) {
        const VehicleCosmetics looks = garage->cosmetics_for(vehicle);
        number = car_number::label(Record(looks.number));
        paint = std::string(car_paint::NAMES[static_cast<std::size_t>(car_paint::index_of(Record(car_paint::clean(std::string_view(looks.paint)))))]);
    }
    // Composed after translation: the catalogue holds each template once.
    const std::string car = translation::translate(vehicle_name(vehicle));
    const std::string shade = translation::translate(paint);
    const std::string summary = page_text::texts(translation::translate("N° %s · %s"), {number, shade});
    // The text is kept in `hint` as well as in the label, because the label may not exist.
    vehicle_tile->hint = summary;
    if (vehicle_tile->hint_label) vehicle_tile->hint_label->set_text(summary);
    vehicle_button->set_text(page_text::texts(translation::translate("TON VÉHICULE : %s · N° %s · %s   ›"), {car, number, shade}));
}

// Anything other than "create" selects the join page. It also runs outside the online mode, hence
// the null checks on the tabs; the join button additionally needs the invitation field to be
// shown.
void FriendsLobby::apply_page(const std::string& next) {
    page = next == "create" ? "create" : "join";
    close_pickers();
    const bool online = mode == "online";
    create_page->set_visible(page == "create");
    join_page->set_visible(page == "join");
    create_button->set_visible(page == "create");
    join_button->set_visible(page == "join" && invitation_shown());
    if (create_tab) ui_style::selected_button(*create_tab, page == "create");
    if (join_tab) ui_style::selected_button(*join_tab, page == "join");
    if (online) refresh_vehicle_summary();
    update_join_button();
}

// Works without the online tiles too, giving track 0, difficulty 1, 6 participants, 60 seconds and
// 1 round. With them, participants index 1 gives 3, duration index 1 gives 90 and format index 2
// gives 3 rounds.
Record FriendsLobby::settings() const {
    Record out = Record::object();
    out["track"] = track_tile ? track_tile->selected : 0;
    out["difficulty"] = difficulty_tile ? difficulty_tile->selected : 1;
    out["participants"] = participants_tile ? participants_tile->selected + 2 : 6;
    out["duration"] = duration_tile && duration_tile->selected == 1 ? 90 : 60;
    out["rounds"] = ROUNDS[static_cast<std::size_t>(std::clamp(format_tile ? format_tile->selected : 0, 0, 3))];
    return out;
}

}  // namespace velkstra::game
