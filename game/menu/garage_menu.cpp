/*
 * Builds the frame of the menu (header, page area, footer), creates its pages and decides which
 * one is shown, where Back leads and which car and look are selected. Control passes through
 * navigate, which records where the player came from, updates the local and online context,
 * switches the visible frame and refreshes the new page; go_back reads those records in reverse.
 * The setup tiles hold one set of race choices shared by solo and online play, so entering and
 * leaving the online context swaps their contents. The selected look is kept in step between the
 * fields here, the pilot's file and the host's profile record. The widgets must be built before a
 * page can be opened, which both entry points check.
 */
#include "game/menu/garage_menu.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"
#include "game/game_version.hpp"
#include "game/language/language.hpp"
#include "game/login/login_screen.hpp"
#include "game/menu/account_menu_page.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/menu/profile_page.hpp"
#include "game/menu/rules_page.hpp"
#include "game/menu/statistics_page.hpp"
#include "game/garage/garage_page.hpp"
#include "game/garage/garage_selection.hpp"
#include "game/garage/identity.hpp"
#include "game/menu/marking.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/local_room_page.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/pilot_profile.hpp"
#include "game/menu/settings_page.hpp"
#include "game/menu/friends_page.hpp"
#include "game/menu/store_page.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/menu/update_gate.hpp"
#include "game/menu/weekly_page.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/age_screen.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/platform/update_notice.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

namespace {


const std::map<std::string, std::string>& breadcrumbs() {
    static const std::map<std::string, std::string> table = {
        {"modes", "SOLO / MODES"},       {"garage", "GARAGE"},           {"online", "EN LIGNE"},
        {"local-create", "EN LOCAL / CRÉER"}, {"profile", "MON PILOTE"}, {"profiles", "MES PILOTES"},
        {"achievements", "RÉUSSITES"},   {"statistics", "STATISTIQUES"}, {"friends", "AMIS"},
        {"store", "BOUTIQUE"},           {"account", "MON COMPTE"},      {"settings", "RÉGLAGES"},
        {"rules", "RÈGLES DU JEU"},
    };
    return table;
}

// These pages are direct children of menu_root and fill the screen themselves, so navigate hides
// the shared frame and background while one of them is shown.
bool full_screen_key(const std::string& key) { return key == "home" || key == "weekly" || key == "weekly_board"; }
// navigate asks the update gate before it opens one of these, and returns with nothing changed
// when the gate answers true. Solo, garage and settings keys are not held back.
bool gated_key(const std::string& key) {
    return key == "online" || key == "local" || key == "local-create" || key == "weekly" || key == "weekly_board";
}

// Reads a number out of a record of unknown shape. The clamp comes before the cast because
// converting a double outside the range of int is undefined: 1e12 gives 1000000. A fraction is
// cut, so 2.9 gives 2, and NaN or infinity gives the fallback.
int record_int(const Record& r, const char* key, int fallback) {
    if (!r.is_object() || !r.contains(key)) return fallback;
    const Record& v = r[key];
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? static_cast<int>(std::clamp(d, -1e6, 1e6)) : fallback;
    }
    return fallback;
}

// A string that is present but empty is returned as it is; the fallback covers only a missing key
// or another type. A caller that cannot use an empty text tests for it, as open does for the name.
std::string record_text(const Record& r, const char* key, const std::string& fallback) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_string()) return fallback;
    return r[key].get<std::string>();
}

// The parent takes ownership of the button; the returned pointer is borrowed and must not be
// deleted by the caller.
Button* header_button(Control& parent, const std::string& name, const std::string& text, int size, Vector2 minimum) {
    auto b = ui_style::button(text, false, size);
    b->set_name(name);
    b->set_custom_minimum_size(minimum);
    return parent.add(std::move(b));
}

}  // namespace

// Creates no widget, so the page and tile pointers are not usable yet. The host may be null, which
// is why the other methods test it before each use.
GarageMenu::GarageMenu(MenuHost* host) : GarageScreen("GarageMenu"), host_(host) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    hide();
}

GarageMenu::~GarageMenu() = default;

void GarageMenu::enter_tree() {
    // Construction happens once, here or in open, whichever comes first; built_ keeps a second
    // entry into the tree from creating every page again.
    if (!built_) build();
    set_process(true);
}

// --- construction ---

void GarageMenu::build() {
    built_ = true;
    store_account = emplace_child<AccountService>();
    // The reaction is deferred because store_changed can switch pilots and reopen the menu, which
    // should not happen in the middle of the account service's own signal. A change that arrives
    // outside a tree is not handled.
    store_account->changed.connect(this, [this] {
        if (tree()) tree()->call_deferred(this, [this] { store_changed(); });
    });

    menu_root = emplace_child<Control>("MenuRoot");
    menu_root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    menu_root->mouse_filter = MouseFilter::Ignore;
    build_frame();

    // The pilot's name: never shown itself, so it never takes the keyboard focus by accident.
    auto* holder = emplace_child<Control>("GarageHidden");
    holder->hide();
    name_input = holder->emplace_child<LineEdit>("GarageNameInput");
    name_input->set_max_length(static_cast<int>(profiles::NAME_LIMIT));
    name_input->set_text(std::string(profiles::DEFAULT_NAME));
    // The setup controls are created under the hidden holder, so they exist and keep their values
    // whether or not a page is showing them. profile() reads the race choices from them.
    king_holder_ = holder->emplace_child<VBoxContainer>("KingTilesHolder");

    arcade_home = menu_root->emplace_child<HomePage>();
    arcade_home->setup(*this);
    // pages maps a key to the page, frames_ to the control that is shown or hidden for it. For a
    // page without a scroll around it the two are the same object.
    pages["home"] = frames_["home"] = arcade_home;

    weekly_service = emplace_child<WeeklyService>();
    weekly_service->setup(*this);
    // Connected after the home page exists, as the handler uses arcade_home without a test.
    weekly_service->changed.connect(this, [this] { arcade_home->refresh_weekly(); });
    weekly_page = menu_root->emplace_child<WeeklyPage>();
    weekly_page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    weekly_page->setup(*this, false);
    pages["weekly"] = frames_["weekly"] = weekly_page;
    // The same class serves the weekly page and its board; the flag given to setup tells them
    // apart.
    weekly_board_page = menu_root->emplace_child<WeeklyPage>();
    weekly_board_page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    weekly_board_page->setup(*this, true);
    pages["weekly_board"] = frames_["weekly_board"] = weekly_board_page;

    build_king_setup();
    auto settings = std::make_unique<SettingsPage>();
    // The plain pointer is taken before the move, because the unique_ptr is null afterwards. The
    // scroll owns the page from then on. The other scrolled pages follow the same steps.
    settings_page = settings.get();
    scroll_page("SettingsScroll", std::move(settings), true);
    register_page("settings", settings_page);
    settings_page->setup(*this);
    // Borrowed from the settings page: load_setup writes the driving feel into this control and
    // profile() reads it back, so the menu keeps no second copy.
    feel_select = settings_page->feel_select;
    auto* rules = new_page("rules", std::make_unique<RulesPage>());
    rules->setup(*this);

    progression_pages = emplace_child<PilotsPages>();
    progression_pages->setup(*this);

    auto garage = std::make_unique<GarageMenuPage>();
    garage_page = garage.get();
    // Vertical: on a phone the garage may need a few pixels more than the screen holds.
    scroll_page("GarageScroll", std::move(garage), true);
    register_page("garage", garage_page);
    garage_page->setup(*this);
    auto modes = std::make_unique<ModesPage>();
    modes_page = modes.get();
    scroll_page("SoloModesScroll", std::move(modes), true);
    register_page("modes", modes_page);
    modes_page->setup(*this);
    auto online = std::make_unique<OnlinePage>();
    online_page = online.get();
    // As the solo page: a phone's height does not hold the modes, their settings and the action.
    scroll_page("OnlineModesScroll", std::move(online), true);
    register_page("online", online_page);
    online_page->setup(*this);
    local_page = new_page("local-create", std::make_unique<LocalRoomPage>());
    local_page->setup(*this);
    profile_page = static_cast<ProfilePage*>(new_page("profile", std::make_unique<ProfilePage>()));
    profile_page->setup(*this);
    statistics_page = new_page("statistics", std::make_unique<StatisticsPage>());
    statistics_page->setup(*this);
    friends_page = static_cast<FriendsPage*>(new_page("friends", std::make_unique<FriendsPage>()));
    friends_page->setup(*this);
    store_page = static_cast<StorePage*>(new_page("store", std::make_unique<StorePage>()));
    store_page->setup(*this);
    account_page = new_page("account", std::make_unique<AccountMenuPage>());
    account_page->setup(*this);

    // Footer: slogan, quit, resume, version.
    footer_ = stack_->emplace_child<HBoxContainer>("MenuFooter");
    footer_->separation = 16;
    auto* slogan = footer_->add(ui_style::label("PETITES VOITURES. GRANDS DUELS.", 17, true, ui_style::MUTED));
    slogan->size_flags_horizontal = size_flags::ExpandFill;
    slogan->size_flags_vertical = size_flags::ShrinkCenter;
    quit_button = header_button(*footer_, "QuitMatchButton", "QUITTER LA PARTIE", 20, {230, 52});
    quit_button->tooltip_text = "Quitter la partie et revenir à l’accueil";
    quit_button->pressed.connect(this, [this] { quit_requested.emit(); });
    auto resume = ui_style::button("REPRENDRE LA PARTIE  ›", true, 20);
    resume->set_name("ResumeMatchButton");
    resume->set_custom_minimum_size({220, 52});
    resume_button = footer_->add(std::move(resume));
    resume_button->pressed.connect(this, [this] { resume_requested.emit(); });
    version_label_ = footer_->add(ui_style::label(version()[0] ? version() : "?", 14, false, ui_style::MUTED));
    version_label_->set_name("InstalledVersionLabel");
    version_label_->size_flags_vertical = size_flags::ShrinkCenter;
    resized.connect(this, [this] { fit_header(); });

    // These steps come after all the pages, since navigate refreshes its target and fit_header
    // resizes header widgets, mostly without null tests.
    select_vehicle(0);
    navigate("home");
    // The pilot the menu was built for. store_changed compares it with the active one to tell a
    // change of pilot from a change of purchases or account state.
    account_roster = profiles::active();
    update_panel = update_gate::attach_panel(*this);
}

void GarageMenu::build_frame() {
    background_ = menu_root->emplace_child<ColorRect>("MenuBackground", ui_style::PAPER);
    background_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    background_->mouse_filter = MouseFilter::Ignore;
    // Opaque over the whole screen: the round behind the menu need not be drawn.
    background_->covers_view = true;
    frame_ = menu_root->emplace_child<MarginContainer>("MenuFrame");
    frame_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    frame_->set_margin_all(24);
    frame_->mouse_filter = MouseFilter::Ignore;
    stack_ = frame_->emplace_child<VBoxContainer>("MenuStack");
    stack_->separation = 12;
    stack_->mouse_filter = MouseFilter::Ignore;
    header_ = stack_->emplace_child<HBoxContainer>("MenuHeader");
    header_->separation = 16;
    back_button = header_button(*header_, "MenuBack", "‹", 36, {56, 60});
    // The result of go_back is not needed here: the button is hidden on the home page, the one
    // place where false can come back.
    back_button->pressed.connect(this, [this] { go_back(); });
    auto logo = ui_style::logo();
    logo->set_custom_minimum_size({56, 56});
    logo_ = header_->add(std::move(logo));
    title_ = header_->add(ui_style::label("VELKSTRA /", 30, true));
    title_->size_flags_vertical = size_flags::ShrinkCenter;
    breadcrumb = header_->add(ui_style::label("", 21, true, ui_style::MUTED));
    breadcrumb->set_name("MenuBreadcrumb");
    breadcrumb->size_flags_horizontal = size_flags::ExpandFill;
    // The breadcrumb takes what the header leaves; on a narrow screen it is cut, never the buttons.
    breadcrumb->set_clip_text(true);
    breadcrumb->set_text_overrun(Label::Overrun::Ellipsis);
    breadcrumb->size_flags_vertical = size_flags::ShrinkCenter;
    name_badge = header_button(*header_, "NameBadge", "01 / PILOTE", 20, {280, 60});
    name_badge->auto_translate = false;  // holds the pilot's name, shown as it is
    name_badge->clip_text = true;
    name_badge->pressed.connect(this, [this] { navigate("profile"); });
    account_button = header_button(*header_, "HeaderAccount", "MON COMPTE", 22, {155, 60});
    account_button->pressed.connect(this, [this] { open_account(); });
    separator_ = stack_->emplace_child<Separator>("MenuSeparator");
    page_host = stack_->emplace_child<Control>("PageHost");
    page_host->size_flags_vertical = size_flags::ExpandFill;
    page_host->mouse_filter = MouseFilter::Ignore;
}

void GarageMenu::build_king_setup() {
    std::vector<std::string> vehicles;
    for (std::string_view n : vehicle_catalog::NAMES) vehicles.emplace_back(n);
    struct Tile { CompactChoice** member; const char* name; const char* caption; std::vector<std::string> items; int first; const char* hint; const char* kind; };
    // Each row ties a member pointer to the configuration of its tile, so one loop creates the
    // tile, fills the member and lists it in setup_tiles. `first` is an index and not a value: 5
    // for participants means six pilots, 2 for rounds means three rounds.
    const std::vector<Tile> tiles = {
        {&vehicle_select, "VehicleSelect", "Véhicule", vehicles, 0, "Choisir ton caractère", "vehicle"},
        {&track_select, "TrackSelect", "Circuit", {"Les Docks", "La Carrière", "Le Canyon", "Base Sélène", "Le Glacier", "La Forêt"}, 0, "Choisir le terrain", "track"},
        {&participants_select, "ParticipantsSelect", "Participants", {"1 pilote", "2 pilotes", "3 pilotes", "4 pilotes", "5 pilotes", "6 pilotes"}, 5, "Toi + les bots", ""},
        {&rounds_select, "RoundsSelect", "Format", {"1 manche", "2 manches", "3 manches", "5 manches"}, 2, "Scores cumulés", ""},
        {&duration_select, "DurationSelect", "Durée maximale", {"60 secondes", "90 secondes"}, 0, "Par manche", ""},
        {&difficulty_select, "DifficultySelect", "Difficulté", {"FACILE", "NORMAL", "EXPERT"}, 1, "Camion et bots", ""},
    };
    for (const Tile& t : tiles) {
        auto* tile = king_holder_->emplace_child<CompactChoice>(t.name);
        tile->configure(*menu_root, t.caption, t.items, t.first, t.hint, t.kind);
        *t.member = tile;
        // The list drives close_choice_popups and the picker step of go_back; a tile left out of
        // it would keep its popup open across a page change.
        setup_tiles.push_back(tile);
    }
    chassis_buttons = vehicle_select->option_buttons;
    vehicle_select->item_selected.connect(this, [this](int index) { select_vehicle(index); });
    auto* groups = king_holder_->emplace_child<VBoxContainer>("FormatGroups");
    format_select = groups->emplace_child<TouchChoices>("FormatChoices");
    format_select->configure({"COURSE UNIQUE", "CHAMPIONNAT"}, 2);
    format_select->select(1);
    wins_select = groups->emplace_child<TouchChoices>("WinsChoices");
    wins_select->configure({"2 MANCHES", "3 MANCHES", "5 MANCHES"}, 3);
    wins_select->select(1);
    // The rounds tile and the format and wins groups are two views of one choice. Index 3 (five
    // rounds) selects the championship and wins index 2; refresh_rules then computes 2 + 1 and
    // arrives at 3 again. Index 0 is the single race and leaves the wins choice alone, so it is
    // still there when the championship comes back.
    rounds_select->item_selected.connect(this, [this](int i) {
        format_select->select(i == 0 ? 0 : 1);
        if (i > 0) wins_select->select(i - 1);
        refresh_rules();
    });
    // On the online page a setting decides its note and action (a track the server lacks, more
    // drivers than the group): the page redraws once the choice is made, after the tile's signal.
    for (CompactChoice* tile : {track_select, participants_select, rounds_select, duration_select, difficulty_select})
        tile->item_selected.connect(this, [this](int) {
            // The page is tested when the deferred call runs and not when the choice is made, as
            // the player may have left the online page in between.
            if (tree()) tree()->call_deferred(this, [this] {
                if (page == "online" && online_page) online_page->refresh();
            });
        });
    refresh_rules();
}

// Derives the rounds tile from the other two groups. A single race locks the wins group and gives
// index 0; a championship with wins index 1 (three rounds) gives index 2. Code that changes
// format_select or wins_select has to call this, or the tile shows an outdated count.
void GarageMenu::refresh_rules() {
    wins_select->set_disabled(format_select->selected == 0);
    rounds_select->select(format_select->selected == 0 ? 0 : wins_select->selected + 1);
}

// The reverse of profile(): stored values become indices, so 6 participants select index 5, a
// duration of 90 selects 1 and 5 wins select 2. A missing wins entry reads as 3, while an unlisted
// one such as 4 selects index 0. with_feel is false when solo choices come back after online play,
// so a feel changed in the settings meanwhile is kept.
void GarageMenu::load_setup(const Record& r, bool with_feel) {
    track_select->select(record_int(r, "track", 0));
    difficulty_select->select(record_int(r, "difficulty", 1));
    duration_select->select(record_int(r, "duration", 60) == 90 ? 1 : 0);
    participants_select->select(record_int(r, "participants", 6) - 1);
    if (with_feel && feel_select) feel_select->select(record_int(r, "feel", 1));
    format_select->select(record_int(r, "format", 1));
    const int wins = record_int(r, "wins", 3);
    wins_select->select(wins == 2 ? 0 : wins == 3 ? 1 : wins == 5 ? 2 : 0);
    refresh_rules();
}

void GarageMenu::set_audio_preferences(double music, double effects, bool muted) {
    if (settings_page) settings_page->set_audio_preferences(music, effects, muted);
}

// Puts a page into a scroll that fills the page area and takes ownership of it. Sideways scrolling
// is off in each case; without `vertical` the scroll does not move at all and the page does not
// measure its content height either.
Control* GarageMenu::scroll_page(const std::string& scroll_name, std::unique_ptr<MenuPage> page, bool vertical) {
    auto* scroll = page_host->emplace_child<TouchScroll>(scroll_name);
    scroll->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    if (!vertical) scroll->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->follow_focus = true;
    page->size_flags_horizontal = size_flags::ExpandFill;
    page->size_flags_vertical = size_flags::ExpandFill;
    page->set_anchors_preset(LayoutPreset::TopLeft);
    page->measures_content_height = vertical;
    MenuPage* raw = scroll->add(std::move(page));
    // Stored under the node name because the page key is not known here; register_page finds it by
    // that name.
    frames_[raw->name()] = scroll;
    return scroll;
}

// Must run after scroll_page. It looks up the frame by the page's node name; in the other order
// the lookup fails, the page becomes its own frame, and navigate would hide the page while its
// scroll stays visible over the others.
void GarageMenu::register_page(const std::string& key, Control* page) {
    pages[key] = page;
    const auto wrapped = frames_.find(page->name());
    frames_[key] = wrapped != frames_.end() ? wrapped->second : page;
}

// For pages without a scroll: the page starts hidden and is its own frame. Callers still have to
// run setup, and those that need the concrete type cast the result back to the class they have
// just created.
MenuPage* GarageMenu::new_page(const std::string& key, std::unique_ptr<MenuPage> page) {
    page->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    MenuPage* raw = page_host->add(std::move(page));
    raw->hide();
    pages[key] = frames_[key] = raw;
    return raw;
}

// Searches the children each time, so no pointer is left behind when a notice goes away. One
// already queued for deletion counts as gone, otherwise a second Back press would be spent on it.
UpdateNotice* GarageMenu::update_notice() const {
    for (const auto& child : children())
        if (auto* n = dynamic_cast<UpdateNotice*>(child.get()); n && !n->is_queued_for_deletion()) return n;
    return nullptr;
}

// --- navigation ---

void GarageMenu::close_choice_popups() {
    // Runs on page changes and on close, because popups and drawers are not tied to the visibility
    // of one page and could stay open over the next one.
    if (garage_page && garage_page->number && garage_page->number->popup) garage_page->number->popup->hide();
    if (profile_page && profile_page->drawer) profile_page->drawer->hide();
    if (progression_pages) progression_pages->close_name_dialog();
    for (CompactChoice* tile : setup_tiles)
        if (tile->popup) tile->popup->hide();
}

// The gate comes first, then the origins and contexts, which need `page` to name the page being
// left, and then the switch and the refresh. The key is taken by value: it is rewritten here, and
// callers pass members such as account_origin that this method may assign.
void GarageMenu::navigate(std::string key) {
    if (gated_key(key) && update_gate::gate(*this)) return;
    if (key != "home" && arcade_home) arcade_home->close_play();
    // The shared tiles still hold the online choices at this point. The solo record restored below
    // overwrites them, so the online page has to remember its own first.
    if (online_context && online_page && !online_page->profile_id.empty()) online_page->remember();
    // On the first entry into the online context the solo choices are set aside as a record, and
    // they return on home, modes or a local page. The garage is not in that list, so choosing a
    // car from the online page keeps the online setup. Clearing profile_id keeps the remember call
    // above from running until the page has an id again.
    if (key == "online" && !online_context) {
        solo_king_settings = profile();
        if (online_page) online_page->profile_id.clear();
    } else if (online_context && (key == "home" || key == "modes" || key == "local" || key == "local-create") &&
               !solo_king_settings.empty()) {
        load_setup(solo_king_settings, false);
        // Emptied so that the choices are restored once per online visit and do not overwrite
        // later solo changes.
        solo_king_settings = Record::object();
    }
    close_choice_popups();
    if (key == "solo" || key == "race") key = "modes";
    // The origin changes only on arrival from another page. Navigating to the rules while they are
    // shown would otherwise make them their own origin, and Back would not leave them.
    if (key == "rules" && page != "rules") rules_origin = page;
    // Friends opened to pick a comparison, and achievements opened from the statistics or the
    // pilot's page, hand the player back there; from anywhere else Back leads home.
    if (key == "friends" && page != "friends") friends_origin = page == "statistics" ? "statistics" : "home";
    if (key == "achievements" && page != "achievements")
        achievements_origin = page == "statistics" || page == "profile" ? page : "home";
    // Rules opened from the settings lead back to the settings. Without the last test, that return
    // would record "rules" as the origin, and Back would go round between the two pages.
    if (key == "settings" && page != "settings" && !(page == "rules" && rules_origin == "settings")) {
        settings_origin = page;
        if (settings_page)
            settings_page->set_return_text(page == "online" ? "RETOUR AUX MODES EN LIGNE"
                                           : page == "modes" ? "RETOUR AU SOLO"
                                                             : "RETOUR À L’ACCUEIL");
    }
    // While the settings were opened on behalf of another screen, a destination other than
    // settings or rules ends the visit: the menu closes and the callback runs, and the requested
    // page is not shown.
    if (settings_return_callback && key != "settings" && key != "rules") {
        return_from_settings();
        return;
    }
    // The local lobby is not opened as a page of this menu. The request leaves as a signal and
    // `page` keeps its value; remembering "local" lets Back from the garage send the same request
    // again.
    if (key == "local") {
        local_context = true;
        online_context = false;
        local_return_page = "local";
        multiplayer_requested.emit("local");
        return;
    }
    // The context flags outlast visits to the garage, the settings or the store, since those keys
    // do not touch them. That is how Back in the garage knows whether it belongs to local, online
    // or solo play. The two contexts exclude each other.
    if (key == "local-create") {
        local_context = true;
        local_return_page = "local-create";
    } else if (key == "home" || key == "modes" || key == "online") {
        local_context = false;
    }
    if (key == "online") online_context = true;
    else if (key == "home" || key == "modes" || key == "local-create") online_context = false;
    // Store and account can be opened from each other. Entering the account from the store keeps
    // the place in the store, so Back can return to the same item. When the store was itself
    // opened from the account, the earlier origin stays, or Back would circle between both.
    if (key == "account" && page != "account" && !(page == "store" && store_origin == "account")) {
        account_origin = page;
        account_store_context = Record::object();
        if (page == "store" && store_page)
            account_store_context = Record{{"section", store_page->section}, {"pack_id", store_page->pack_id},
                                           {"reward_id", store_page->reward_id}, {"previous_section", store_page->previous_section},
                                           {"previous_reward_id", store_page->previous_reward_id}, {"origin", store_origin}};
    }
    // A key without a page leads to home instead of leaving every frame hidden.
    const std::string next = pages.count(key) ? key : "home";
    // Called while `page` still says "garage", since remember_garage_vehicle ignores picks under
    // another page name.
    if (page == "garage" && next != "garage" && garage_page) garage_page->leave();
    page = next;
    // frames_ also holds each scroll under its page's node name. Those entries are not page keys
    // and are skipped; otherwise the second entry could hide the scroll that the first one has
    // just shown.
    for (const auto& [k, frame] : frames_)
        if (pages.count(k)) frame->set_visible(k == page);
    frame_->set_visible(!full_screen_key(page));
    background_->set_visible(!full_screen_key(page));
    // With a match to resume, the footer is on every framed page because it carries quit and
    // resume. Without one, only settings, rules and updates show it.
    const bool footer_page = page == "settings" || page == "rules" || page == "updates";
    footer_->set_visible(!full_screen_key(page) && (can_resume || footer_page));
    // Placed after the change of `page`, as the header sizes and the visible header parts depend
    // on the page name.
    fit_header();
    refresh_page(page);
    ui_style::selected_button(*account_button, page == "account");
    refresh_identity();
    if (page == "achievements" && progression_pages) progression_pages->refresh_badges();
    back_button->set_visible(page != "home");
    const auto crumb = breadcrumbs().find(page);
    breadcrumb->set_text(crumb != breadcrumbs().end() ? crumb->second : "");
}

// Pages whose refresh has another name or needs a second step are listed here. The others go
// through the MenuPage cast, which gives null for a control of another type and then does nothing.
// The empty branch is deliberate in effect: it keeps achievements, rules and updates out of that
// general case.
void GarageMenu::refresh_page(const std::string& key) {
    if (key == "home") arcade_home->refresh();
    else if (key == "weekly" || key == "weekly_board") {
        // The service refreshes before the page, so the page draws from its newest state; the
        // board's own data is requested last.
        weekly_service->refresh();
        (key == "weekly" ? weekly_page : weekly_board_page)->refresh();
        if (key == "weekly_board") weekly_service->load_board();
    } else if (key == "modes") modes_page->refresh();
    else if (key == "garage") garage_page->refresh();
    else if (key == "online") {
        online_page->refresh();
        online_page->probe();
    } else if (key == "profiles") progression_pages->refresh_profiles();
    else if (key == "settings") settings_page->refresh_controls();
    else if (key == "achievements" || key == "rules" || key == "updates") {
    } else if (auto* p = dynamic_cast<MenuPage*>(pages[key])) p->refresh();
}

// Undoes one step per call and answers whether there was one. False comes back only on the home
// page with nothing open, so the caller can give Back another meaning there. The order of the
// tests is the priority: a dialog, notice or drawer is closed before the page beneath it is left.
bool GarageMenu::go_back() {
    // Editing a group takes place inside the online page, so Back returns to the group and `page`
    // does not change.
    if (page == "online" && online_page && online_page->group_editing && online_page->has_group()) {
        online_page->return_to_group();
        return true;
    }
    if (arcade_home && arcade_home->chooser && arcade_home->chooser->is_visible()) {
        arcade_home->close_play();
        return true;
    }
    if (page == "weekly_board") {
        navigate("weekly");
        return true;
    }
    if (page == "weekly") {
        navigate("home");
        return true;
    }
    // These calls serve as test and action at once: true means a dialog was closed and the key
    // press is used up.
    if (progression_pages && progression_pages->close_name_dialog()) return true;
    if (friends_page && friends_page->close_search_dialog()) return true;
    if (UpdateNotice* notice = update_notice()) {
        notice->dismiss();
        return true;
    }
    SteeringJoystick* joystick = host_ ? host_->steering_joystick() : nullptr;
    if (joystick && joystick->settings_overlay()) {
        joystick->close_settings();
        return true;
    }
    if (profile_page && profile_page->drawer && profile_page->drawer->is_visible()) {
        profile_page->drawer->hide();
        return true;
    }
    if (garage_page && garage_page->number && garage_page->number->popup->is_visible()) {
        garage_page->number->close_picker();
        return true;
    }
    if (page == "account") {
        // The place in the store is put back before navigate, whose refresh then draws it.
        // store_origin has to be restored here as well, because navigate does not set it.
        if (account_origin == "store" && !account_store_context.empty() && store_page) {
            store_page->section = record_text(account_store_context, "section", "packs");
            store_page->pack_id = record_text(account_store_context, "pack_id", "");
            store_page->reward_id = record_text(account_store_context, "reward_id", "");
            store_page->previous_section = record_text(account_store_context, "previous_section", "");
            store_page->previous_reward_id = record_text(account_store_context, "previous_reward_id", "");
            store_origin = record_text(account_store_context, "origin", "home");
        }
        navigate(account_origin);
        return true;
    }
    if (page == "store") {
        // The store first steps back within its own sections; only when it has nothing left to
        // undo does Back leave for the page it was opened from.
        if (!store_page->back()) navigate(store_origin);
        return true;
    }
    // The first Back ends the preview and stays in the garage; a second one leaves the page.
    if (page == "garage" && garage_page && !garage_page->preview_id().empty()) {
        garage_page->end_preview();
        return true;
    }
    for (CompactChoice* tile : setup_tiles)
        if (tile->popup && tile->popup->is_visible()) {
            tile->close_picker();
            return true;
        }
    // Tested before the settings callback: during a settings visit for another screen, Back on the
    // rules must lead to the settings and not end the visit.
    if (page == "rules") {
        navigate(rules_origin);
        return true;
    }
    if (settings_return_callback) {
        return_from_settings();
        return true;
    }
    // Local comes before online and the general case, so a garage opened from a lobby does not
    // send the player home.
    if (page == "garage" && local_context) {
        // The local lobby's pending room is forgotten by the lobby itself once it exists.
        navigate(local_return_page);
        return true;
    }
    if (page == "garage" && online_context) {
        navigate("online");
        // The group view is restored after the page switch. group_garage marks a single trip from
        // the group to the garage and is cleared here, so that a later garage visit does not
        // inherit it.
        if (online_page && online_page->group_garage && online_page->has_group()) {
            online_page->group_garage = false;
            online_page->return_to_group();
        }
        return true;
    }
    if (page != "home") {
        // What is left are pages with a recorded or fixed parent. The garage leads to the modes
        // page in Coliseum mode, and to home otherwise.
        if (page == "settings") navigate(settings_origin);
        else if (page == "profiles") navigate("profile");
        else if (page == "friends") navigate(friends_origin);
        else if (page == "achievements") navigate(achievements_origin);
        else if (page == "garage" && selected_game_mode == "coliseum") navigate("modes");
        else navigate("home");
        return true;
    }
    return false;
}

// Fills the menu from a pilot's record and shows it. `resumable` means a match is waiting behind
// the menu: it shows the resume and quit buttons and also makes identity_change_blocked answer
// true.
void GarageMenu::open(const Record& record, bool resumable) {
    if (!built_) build();
    if (store_account && store_account->google_linked && tree())
        tree()->call_deferred(this, [this] { store_account->sync_pilots(); });
    live = true;
    // Set before navigate, which reads it to decide on the footer.
    can_resume = resumable;
    // The record's name, vehicle and cosmetics, then its setup and feel.
    const std::string name = record_text(record, "name", std::string(profiles::DEFAULT_NAME));
    // The fallback above covers a missing name only, so an empty one is replaced here.
    name_input->set_text(name.empty() ? std::string(profiles::DEFAULT_NAME) : name);
    selected_vehicle = vehicle_catalog::clean_local(record_int(record, "vehicle", 0));
    // The record's paint and number are fallbacks: values stored for this vehicle in the pilot's
    // file win, and a paint the pilot does not own ends up orange.
    load_vehicle_cosmetics(selected_vehicle, car_paint::clean(record.is_object() && record.contains("paint") ? record["paint"] : Record("orange")),
                           car_number::clean(record.is_object() && record.contains("number") ? record["number"] : Record(1)));
    refresh_vehicle();
    load_setup(record, true);
    resume_button->set_visible(resumable);
    quit_button->set_visible(resumable);
    show();
    // Home is the base state. A pending return may then move on to another page, and the login
    // check comes last, once the page is settled.
    navigate("home");
    open_menu_return();
    open_login_if_needed();
}

void GarageMenu::open_login_if_needed() {
    // A null host counts as one that uses pilot files; only a host that says otherwise skips the
    // login.
    if (host_ && !host_->uses_pilot_files()) return;
    // The login follows the language choice: a tree without the language node (a bare scene) has
    // no first-run road.
    if (!tree() || !tree()->global(Language::NODE_NAME)) return;
    LoginScreen* screen = LoginScreen::open_if_needed(this, store_account);
    // store_changed calls this again while the login may still be open. The same screen is then
    // returned with its handlers in place, and connecting once more would run them twice.
    if (!screen || screen == login_screen) return;
    login_screen = screen;
    // The age screen belongs to the global age access node; without it (a tree built without
    // one) the login goes on as if the age question had been answered.
    auto access = [this]() -> AccessController* {
        return tree() ? tree()->global_as<AccessController>(AccessController::NODE_NAME) : nullptr;
    };
    // The controller is looked up at each call instead of being kept, so a tree that has lost the
    // node is handled too. The answer is true only if a screen really exists after the request.
    screen->show_age_screen = [access] {
        AccessController* controller = access();
        if (!controller) return false;
        controller->show_age_screen();
        return controller->screen() != nullptr;
    };
    screen->age_screen_open = [access] {
        AccessController* controller = access();
        AgeScreen* open = controller ? controller->screen() : nullptr;
        // A screen queued for deletion counts as closed, so the login does not wait on one that is
        // about to disappear.
        return open && !open->is_queued_for_deletion();
    };
    screen->open_privacy = [this] { PrivacyScreen::open(*this, store_account); };
    screen->settled.connect(this, [this, screen] {
        // Cleared only if the field still points to this screen, so a late signal from an older
        // one cannot drop its successor.
        if (login_screen == screen) login_screen = nullptr;
        refresh_identity();
    });
}

// Takes the return left in the launch context, if there is one, for example after a round. The
// mode is chosen before navigate so that the destination is drawn with it.
void GarageMenu::open_menu_return() {
    if (!tree()) return;
    LaunchContext& context = launch_context(*tree());
    const std::optional<MenuReturn> back = context.take_menu_return();
    if (!back) return;
    modes_page->refresh();
    modes_page->choose(back->mode);
    navigate(back->page);
    if (back->page == "weekly" && context.weekly_replay) {
        // The flag is cleared before the replay is queued, so one request starts one round. The
        // start is deferred until the menu has finished opening.
        context.weekly_replay = false;
        tree()->call_deferred(this, [this] { weekly_service->play(); });
    }
}

void GarageMenu::close() {
    // Overlays are closed first, so the menu does not reopen with an old one on top. With live
    // false, the name check in process stops and garage picks are no longer remembered.
    if (SteeringJoystick* joystick = host_ ? host_->steering_joystick() : nullptr) joystick->close_settings();
    close_choice_popups();
    live = false;
    hide();
}

// `destination` is "account", a pack id or "track"; another value opens the list of packs. The
// store's fields are filled before navigate, which refreshes the page from them.
void GarageMenu::open_store(const std::string& destination, const std::string& reward) {
    if (destination == "account") {
        navigate("account");
        return;
    }
    // Kept when the store is already open, or the store would become its own origin and Back could
    // not leave it.
    if (page != "store") store_origin = page;
    StorePage& store = *store_page;
    const Record offer = store_catalog::pack(destination);
    if (!offer.empty()) {
        const Record& items = offer["items"];
        const bool in_pack = std::any_of(items.begin(), items.end(), [&](const Record& i) { return i.get<std::string>() == reward; });
        store.section = "detail";
        store.pack_id = destination;
        // A reward that is not in the pack gives way to the pack's first item: asking for C in a
        // pack of A and B opens on A. An empty pack keeps the requested reward.
        store.reward_id = in_pack || items.empty() ? reward : items[0].get<std::string>();
        store.previous_section = "packs";
    } else {
        store.section = destination == "track" ? "track" : "packs";
        store.pack_id.clear();
        store.reward_id = reward;
    }
    navigate("store");
}

// The stored callback doubles as the mark of this kind of visit: navigate and go_back test whether
// it is set. The badge and the account button are disabled because a click on either would
// navigate away and so end the visit. The callback must therefore not be empty.
void GarageMenu::open_settings_from(std::function<void()> callback) {
    settings_return_callback = std::move(callback);
    name_badge->set_disabled(true);
    account_button->set_disabled(true);
    live = true;
    show();
    navigate("settings");
    // Set after navigate, which on entry writes a return text of its own based on the previous
    // page.
    settings_page->set_return_text("RETOUR AU MULTIJOUEUR");
}

void GarageMenu::return_from_settings() {
    // The callback is moved out and the member emptied before anything else, because a moved-from
    // std::function has no specified content and navigate must not find it set. close runs before
    // the call, so the callback may open the menu again without having it hidden afterwards.
    std::function<void()> callback = std::move(settings_return_callback);
    settings_return_callback = nullptr;
    settings_page->set_return_text("RETOUR À L’ACCUEIL");
    name_badge->set_disabled(false);
    account_button->set_disabled(false);
    close();
    if (callback) callback();
}

// Both limits are inclusive: the garage is compact at 540 and below, the profile pages at 600 and
// below. At a height of 580 the profile page is compact and the garage is not; the remaining pages
// keep the full header.
bool GarageMenu::compact_header(const std::string& key, float height) {
    return (key == "garage" && height <= 540.0f) || ((key == "profile" || key == "profiles") && height <= 600.0f);
}

// Sizes the header for the page and the screen. It measures the UI root's viewport when there is
// one, since the menu's own size may not be laid out yet, and it sets both variants of each value,
// so going from compact back to full needs no reset.
void GarageMenu::fit_header() {
    if (!header_) return;
    Vector2 screen = size();
    if (const UiRoot* ui = ui_root()) screen = ui->viewport_size();
    const float height = screen.y;
    const bool compact = compact_header(page, height);
    // A phone held sideways: the buttons leave the breadcrumb a few letters, so the brand name
    // beside the logo gives way to it.
    const bool narrow = screen.x > 0.0f && screen.x < NARROW_HEADER_WIDTH;
    frame_->set_margin_all(compact ? 12 : 24);
    stack_->separation = compact ? 6 : 12;
    header_->separation = compact ? 10 : 16;
    back_button->set_custom_minimum_size(compact ? Vector2(44, 44) : Vector2(56, 60));
    back_button->set_font_size(compact ? 28 : 36);
    // On the profile page the breadcrumb takes the part of a large heading, and the brand name and
    // the name badge are hidden.
    const bool profile_page_shown = page == "profile";
    title_->set_visible(!profile_page_shown && !narrow);
    name_badge->set_visible(!profile_page_shown);
    title_->set_font_size(compact ? 24 : 30);
    breadcrumb->set_font_size(profile_page_shown ? (compact ? 32 : 44) : (compact || narrow ? 18 : 21));
    breadcrumb->font_color = profile_page_shown ? ui_style::INK : ui_style::MUTED;
    logo_->set_custom_minimum_size(profile_page_shown ? (compact ? Vector2(64, 48) : Vector2(96, 72)) : Vector2(56, 56));
    name_badge->set_custom_minimum_size(compact ? Vector2(240, 44) : Vector2(narrow ? 240.0f : 280.0f, 60));
    identity::fit_button(*name_badge, compact);
    account_button->set_custom_minimum_size(compact ? Vector2(120, 44) : Vector2(155, 60));
    account_button->set_font_size(compact ? 18 : 22);
    // The padding has to shrink with the height: 44 minus 10 above and below leaves 24 for the
    // text, with 4 it leaves 36. Unset styles are skipped.
    for (Button* b : {back_button, name_badge, account_button})
        for (const StyleBoxRef& s : {b->style_normal, b->style_hover, b->style_pressed, b->style_focus, b->style_disabled})
            if (s) {
                s->set_content_margin(Side::Top, compact ? 4 : 10);
                s->set_content_margin(Side::Bottom, compact ? 4 : 10);
            }
}

// --- identity, selections and cosmetics ---

namespace {

// An empty path gives an empty config, so callers without a pilot file read their defaults through
// the same code.
ConfigFile read_config(const std::string& path) {
    if (path.empty()) return {};
    return profiles::load_config(path).config;
}

}  // namespace

// An empty path means there is nowhere to store: the host does not use pilot files, or the active
// id does not name a pilot. Writers test for it and skip the file; readers pass it to read_config.
std::string GarageMenu::pilot_file() const {
    if (host_ && !host_->uses_pilot_files()) return {};
    const std::string id = profiles::active();
    return pilot_id::names_pilot(id) ? profiles::profile_path(id) : std::string();
}

// Follows the same two conditions as pilot_file. The empty record it then returns holds no
// purchases, so ownership rests on what store_access grants without any.
Record GarageMenu::pilot_ledger() const {
    if (host_ && !host_->uses_pilot_files()) return Record::object();
    const std::string id = profiles::active();
    return pilot_id::names_pilot(id) ? achievements::data(id) : Record::object();
}

// Answers the cleaned id if the pilot owns it, otherwise the bare look: "plain" for a livery,
// "none" for another kind. select_decoration compares the answer with its input, which refuses
// unknown and unowned ids in one test.
std::string GarageMenu::owned_cosmetic(const std::string& kind, const std::string& value) {
    const std::string id = store_access::clean(kind, value);
    if (store_access::owned(pilot_ledger(), kind, id)) return id;
    return kind == "livery" ? "plain" : "none";
}

// Writes the look twice: under keys of the vehicle, such as paint_2, and as the current car in the
// driver section. The vehicle keeps the chosen sticker, while the driver section gets the one
// effective for the marking, so a sticker choice is still known after the number was shown
// instead.
void GarageMenu::save_vehicle_cosmetics(int v) {
    const std::string path = pilot_file();
    const std::string sticker = marking::effective_sticker(selected_marking, selected_sticker);
    if (!path.empty()) {
        const std::string n = std::to_string(v);
        // The writer's own status: a pilot file that cannot be read is left as it is.
        profiles::update_config(path, [&](ConfigFile& file) {
            file.set_value("vehicle_cosmetics", "paint_" + n, selected_paint);
            file.set_value("vehicle_cosmetics", "number_" + n, selected_number);
            file.set_value("vehicle_cosmetics", "livery_" + n, selected_livery);
            file.set_value("vehicle_cosmetics", "sticker_" + n, selected_sticker);
            file.set_value("vehicle_cosmetics", "marking_" + n, selected_marking);
            file.set_value("driver", "vehicle", v);
            file.set_value("driver", "paint", selected_paint);
            file.set_value("driver", "number", selected_number);
            file.set_value("driver", "livery", selected_livery);
            file.set_value("driver", "sticker", sticker);
            file.set_value("driver", "marking", selected_marking);
            return Status::Ok;
        });
    }
    // Runs without a pilot file too, so the look applies to the session even when it cannot be
    // stored.
    mirror_to_host(v);
}

// Changes the host's record in place, and only if it is an object already. It must set the same
// fields as the driver section, or the file and the running game would disagree about the car.
void GarageMenu::mirror_to_host(int v) {
    if (!host_) return;
    Record& p = host_->profile_record();
    if (!p.is_object()) return;
    p["vehicle"] = v;
    p["paint"] = selected_paint;
    p["number"] = selected_number;
    p["livery"] = selected_livery;
    p["sticker"] = marking::effective_sticker(selected_marking, selected_sticker);
    p["marking"] = selected_marking;
}

// A stored paint or number wins over the fallback, which is used only when the key is absent. The
// sticker is settled before the marking, because marking::clean needs to know which sticker is
// left after the ownership check.
void GarageMenu::load_vehicle_cosmetics(int v, const std::string& fallback_paint, int fallback_number) {
    const ConfigFile file = read_config(pilot_file());
    const std::string n = std::to_string(v);
    const auto stored = [&](const std::string& key) { return file.get_value("vehicle_cosmetics", key + "_" + n); };
    selected_paint = file.has_section_key("vehicle_cosmetics", "paint_" + n) ? car_paint::clean(stored("paint")) : car_paint::clean(std::string_view(fallback_paint));
    selected_number = file.has_section_key("vehicle_cosmetics", "number_" + n) ? car_number::clean(stored("number")) : car_number::clean(Record(fallback_number));
    const Record ledger = pilot_ledger();
    if (!store_access::owned(ledger, "paint", selected_paint)) selected_paint = "orange";
    const Record livery = stored("livery"), sticker = stored("sticker");
    selected_livery = owned_cosmetic("livery", livery.is_string() ? livery.get<std::string>() : "plain");
    selected_sticker = owned_cosmetic("sticker", sticker.is_string() ? sticker.get<std::string>() : "none");
    const Record mark = stored("marking");
    selected_marking = marking::clean(mark.is_string() ? mark.get<std::string>() : "", selected_sticker);
    refresh_identity();
}

void GarageMenu::refresh_vehicle() {
    if (page == "garage" && garage_page) garage_page->refresh();
    refresh_identity();
    if (!vehicle_select) return;
    vehicle_select->select(selected_vehicle);
    // The availability is applied again on each refresh, by option index, which is also the
    // vehicle id.
    for (int id = 0; id < static_cast<int>(vehicle_select->option_buttons.size()); ++id) {
        Button* option = vehicle_select->option_buttons[id];
        option->set_disabled(!vehicle_catalog::available_in_king(id));
        if (id == vehicle_catalog::TITAN)
            option->tooltip_text = translation::english() ? "Titan: available in Coliseum, unavailable on the trailer."
                                                          : "Titan : disponible dans Coliséeum, indisponible sur la remorque.";
    }
}

// A change of car saves the outgoing look, loads the incoming one and saves again. Going from 0 to
// 2 writes paint_0 and its companions, reads paint_2, then writes it back along with driver
// vehicle 2. Loading before the first save would store the new look under the old car. Picking the
// same car writes no look.
void GarageMenu::select_vehicle(int index) {
    const int v = vehicle_catalog::clean_local(index);
    if (v != selected_vehicle) {
        save_vehicle_cosmetics(selected_vehicle);
        selected_vehicle = v;
        load_vehicle_cosmetics(v);
        save_vehicle_cosmetics(v);
    }
    refresh_vehicle();
    remember_garage_vehicle();
}

// Only a pick on the open garage page counts. mode_switching holds it back while a mode change
// sets the car, and in the local context nothing is remembered.
void GarageMenu::remember_garage_vehicle() {
    // A car picked on the garage page in the online context is the online mode's vehicle.
    if (live && page == "garage" && !mode_switching && online_context && online_page) {
        online_page->remember();
        return;
    }
    if (live && page == "garage" && !mode_switching && !local_context && !online_context)
        coliseum_launch::remember(selected_game_mode == "coliseum" ? "coliseum" : "ramp", selected_vehicle,
                                  modes_page ? modes_page->count : 8);
}

// Takes over a finished selection. Paint, number and marking are cleaned, livery and sticker are
// copied as given. It updates the host's record but does not call save_vehicle_cosmetics, unlike
// the select methods below.
void GarageMenu::adopt_car(const CarSelection& car) {
    const int v = vehicle_catalog::clean_local(car.vehicle);
    // Compared before the assignment below, which would make the two equal.
    const bool vehicle_changed = v != selected_vehicle;
    selected_vehicle = v;
    selected_paint = car_paint::clean(std::string_view(car.paint));
    selected_number = car_number::clean(Record(car.number));
    selected_livery = car.livery;
    selected_sticker = car.sticker;
    selected_marking = marking::clean(car.marking, selected_sticker);
    mirror_to_host(v);
    refresh_vehicle();
    if (vehicle_changed) remember_garage_vehicle();
}

void GarageMenu::select_number(const Record& value) {
    selected_number = car_number::clean(value);
    // Choosing a number also puts it on show. selected_sticker is left alone and can be brought
    // back through select_marking.
    selected_marking = "number";
    refresh_identity();
    refresh_vehicle();
    save_vehicle_cosmetics(selected_vehicle);
}

void GarageMenu::select_paint(const std::string& value) {
    // Ownership is tested on the cleaned id, the same one stored below. An unowned paint is
    // refused without a message and the current one stays.
    if (!store_access::owned(pilot_ledger(), "paint", car_paint::clean(std::string_view(value)))) return;
    selected_paint = car_paint::clean(std::string_view(value));
    refresh_vehicle();
    save_vehicle_cosmetics(selected_vehicle);
}

void GarageMenu::select_decoration(const std::string& kind, const std::string& value) {
    if (kind != "livery" && kind != "sticker") return;
    if (owned_cosmetic(kind, value) != value) return;
    if (kind == "livery") {
        selected_livery = value;
    } else {
        selected_sticker = value;
        // A new sticker replaces a number on the car. Taking the sticker off leaves the car bare;
        // the number does not come back by itself.
        selected_marking = value == "none" ? "none" : "sticker";
    }
    refresh_vehicle();
    save_vehicle_cosmetics(selected_vehicle);
}

// Changes what the car shows and leaves the chosen number and sticker as they are.
void GarageMenu::select_marking(const std::string& value) {
    if (value != "none" && value != "number" && value != "sticker") return;
    selected_marking = value;
    refresh_vehicle();
    save_vehicle_cosmetics(selected_vehicle);
}

// Works out the look of any vehicle without touching the selection. With nothing stored, the
// selected car falls back to its current paint and number, another car to orange and 1. Unowned
// items become the bare look.
VehicleCosmetics GarageMenu::cosmetics_for(int vehicle) {
    const int v = vehicle_catalog::clean_local(vehicle);
    const bool current = v == selected_vehicle;
    const ConfigFile file = read_config(pilot_file());
    const std::string n = std::to_string(v);
    VehicleCosmetics c;
    c.paint = car_paint::clean(file.get_value("vehicle_cosmetics", "paint_" + n, Record(current ? selected_paint : "orange")));
    c.number = car_number::clean(file.get_value("vehicle_cosmetics", "number_" + n, Record(current ? selected_number : 1)));
    const Record livery = file.get_value("vehicle_cosmetics", "livery_" + n, Record("plain"));
    const Record sticker = file.get_value("vehicle_cosmetics", "sticker_" + n, Record("none"));
    c.livery = owned_cosmetic("livery", livery.is_string() ? livery.get<std::string>() : "plain");
    c.sticker = owned_cosmetic("sticker", sticker.is_string() ? sticker.get<std::string>() : "none");
    if (!store_access::owned(pilot_ledger(), "paint", c.paint)) c.paint = "orange";
    const Record mark = file.get_value("vehicle_cosmetics", "marking_" + n, Record(""));
    c.marking = marking::clean(mark.is_string() ? mark.get<std::string>() : "", c.sticker);
    // Comes last: the marking above is decided from the chosen sticker, and only then is the
    // sticker reduced to what that marking shows.
    c.sticker = marking::effective_sticker(c.marking, c.sticker);
    return c;
}

// Collects the current choices as values and not as indices: participants index 5 becomes 6, wins
// index 2 becomes 5, duration index 1 becomes 90. The name is refreshed first, so the record does
// not carry an outdated one. Controls that do not exist count with their default.
Record GarageMenu::profile() {
    refresh_persisted_name();
    static constexpr int WINS[3] = {2, 3, 5};
    Record r = Record::object();
    r["name"] = name_input ? name_input->text() : std::string(profiles::DEFAULT_NAME);
    r["vehicle"] = vehicle_catalog::clean_local(selected_vehicle);
    r["paint"] = selected_paint;
    r["number"] = selected_number;
    r["livery"] = selected_livery;
    r["marking"] = selected_marking;
    r["sticker"] = marking::effective_sticker(selected_marking, selected_sticker);
    r["track"] = track_select ? track_select->selected : 0;
    r["difficulty"] = difficulty_select ? difficulty_select->selected : 1;
    r["feel"] = feel_select ? feel_select->selected : 1;
    r["format"] = format_select ? format_select->selected : 1;
    r["wins"] = wins_select ? WINS[std::clamp(wins_select->selected, 0, 2)] : 3;
    r["participants"] = participants_select ? participants_select->selected + 1 : 6;
    r["duration"] = duration_select && duration_select->selected == 1 ? 90 : 60;
    return pilot_profile::capture(r);
}

void GarageMenu::refresh_identity() {
    if (!name_badge || !name_input) return;
    identity::refresh_button(*name_badge, name_input->text(), selected_number, pilot_ledger());
    if (page == "garage") fit_header();
}

bool GarageMenu::identity_change_blocked() const { return can_resume || (host_ && host_->network_session_open()); }

void GarageMenu::refresh_persisted_name() {
    // process calls this every frame, so the revision number is compared before a title is looked
    // up. While the name field has the focus, the update waits: the revision is not marked as
    // seen, and a later frame tries again once the player has stopped typing.
    const std::uint64_t revision = profiles::name_revision();
    if (static_cast<std::int64_t>(revision) == identity_revision || !name_input || name_input->has_focus()) return;
    identity_revision = static_cast<std::int64_t>(revision);
    const std::string stored = profiles::title(profiles::active());
    if (stored == name_input->text()) return;
    name_input->set_text(stored);
    if (host_ && host_->profile_record().is_object()) host_->profile_record()["name"] = stored;
    refresh_identity();
    // Only pages listed here are redrawn for a new name; the header badge was already updated
    // above.
    if (page == "home") arcade_home->refresh();
    else if (page == "profile") profile_page->refresh();
    else if (page == "profiles") progression_pages->refresh_profiles();
}

void GarageMenu::process(double) {
    if (live) refresh_persisted_name();
}

// Handles two cases. A change of pilot reloads the whole profile and reopens the menu; then, as
// for a plain account change, the look is checked again against what the pilot owns and the
// visible page is refreshed.
void GarageMenu::store_changed() {
    const std::string active = profiles::active();
    if (active != account_roster) {
        // Recorded before the reload, so a further change signal for the same pilot does not start
        // it again.
        account_roster = active;
        if (host_) {
            // A copy is needed because open navigates home and so overwrites `page`.
            const std::string kept = page;
            // The record is reset to defaults first, so nothing of the previous pilot remains in
            // it if the reload fails or fills only part of it.
            host_->profile_record() = Record{{"name", "Pilote"}, {"vehicle", 0}, {"paint", "orange"}, {"number", 1},
                                             {"livery", "plain"}, {"sticker", "none"}, {"marking", ""}, {"track", 0},
                                             {"difficulty", 1}, {"feel", 1}, {"format", 1}, {"wins", 3},
                                             {"participants", 6}, {"duration", 60}};
            if (host_->reload_active_profile()) {
                if (DrivingFeedback* feedback = host_->driving_feedback()) feedback->reload_preferences();
                open(host_->profile_record(), false);
                navigate(kept);
            }
        }
    }
    if (vehicle_catalog::clean_local(selected_vehicle) != selected_vehicle) selected_vehicle = 0;
    // Ownership may have changed with the account: a paint that is no longer owned turns to orange
    // here, before the page is redrawn.
    load_vehicle_cosmetics(selected_vehicle);
    refresh_vehicle();
    if (page == "store" || page == "account" || page == "profile" || page == "home") refresh_page(page);
    if (live) open_login_if_needed();
}

// Stores the feel in the pilot's file and reports how that went. Without a pilot file nothing is
// written and the answer is Ok. The host's record takes the new feel in either case, so after a
// failed write it still holds for the session, while the returned status tells the caller it was
// not kept.
Status GarageMenu::store_feel(int feel) {
    Status status = Status::Ok;
    const std::string path = pilot_file();
    if (!path.empty())
        status = profiles::update_config(path, [feel](ConfigFile& file) {
            file.set_value("driver", "feel", feel);
            return Status::Ok;
        });
    if (status != Status::Ok && garage_page && garage_page->view && garage_page->view->status())
        garage_page->view->status()->set_text("Enregistrement impossible. Vérifie l’espace disponible.");
    if (host_ && host_->profile_record().is_object()) host_->profile_record()["feel"] = feel;
    return status;
}

}  // namespace velkstra::game
