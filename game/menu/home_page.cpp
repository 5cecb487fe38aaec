/*
 * Builds the home screen once in setup, at fixed design coordinates that lay_out scales to the
 * view, and refills it in refresh from the pilot's ledger, the season, the next objective, the
 * weekly service and the social face. Presses become navigation, requests to the main scene, or
 * the play chooser, an overlay whose choice goes through choose_mode before the menu navigates.
 * Between refreshes, process keeps the weekly countdown and its play button current. setup has to
 * run first, because the refresh methods use the controls it creates.
 */
#include "game/menu/home_page.hpp"

#include "game/core/text.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/account/account_service.hpp"
#include "game/account/login_choice.hpp"
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/garage/identity.hpp"
#include "game/lan/lan_access.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/page_text.hpp"
#include "game/social/pilot_social_face.hpp"
#include "game/menu/store_page.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/platform/home_banner.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/next_objective.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "game/services/age_ranges.hpp"
#include "game/services/online_requirement.hpp"
#include "game/style/icon_cells.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// Places a label at a rect in the parent's own coordinates. The parent owns it; the returned
// pointer is for later changes. Labels use the heading font unless the last argument is false,
// which is how the description lines are made.
Label* label_at(Control& parent, const std::string& name, const std::string& text, int size, const Rect2& rect,
                const Color& color = ui_style::PAPER, bool heading = true) {
    auto l = ui_style::label(text, size, heading, color);
    l->set_name(name);
    return static_cast<Label*>(home::child_at(parent, std::move(l), rect));
}

std::unique_ptr<ProgressBar> home_meter(float height) {
    auto m = ui_style::meter(home::METER, home::METER_BACK, height);
    return m;
}

bool english() { return translation::english(); }

constexpr const char* PLAY_LINE = "Choisis comment jouer.";

// Takes the current language only when its entry is a string, and otherwise falls back to French.
// With English on, a record holding just "fr": "Arènes" gives "Arènes".
std::string localized(const Record& texts) {
    const std::string lang = english() ? "en" : "fr";
    if (texts.is_object() && texts.contains(lang) && texts[lang].is_string()) return texts[lang].get<std::string>();
    return records::get_text(texts, "fr");
}

// Works on code points, not bytes, since an accented letter takes several bytes in UTF-8 and
// shifting single bytes would corrupt it.
std::string upper(std::string value) {
    // Accented Latin letters too ("ARÈNES"), not only ASCII.
    std::vector<char32_t> points = text::decode(value);
    for (char32_t& c : points) {
        if (c >= U'a' && c <= U'z') c -= 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
        else if (c == 0x153) c = 0x152;
    }
    return text::encode(points);
}

// key names the button and finds it in home_buttons; destination is what navigate receives. The
// two differ for solo, whose button opens "modes".
struct ModeEntry {
    const char* key;
    int cell;
    const char* label;
    const char* description;
    const char* destination;
};
// Row order is the order of the buttons from left to right, and the first row gets the highlighted
// style. The loop in setup counts to three, so a new row needs that bound and the dialog width
// changed too.
constexpr ModeEntry MODES[] = {
    {"online", icon_cells::ONLINE, "EN LIGNE", "Avec les joueurs en ligne.", "online"},
    {"solo", icon_cells::HELMET, "SOLO", "Contre les bots.", "modes"},
    {"local", icon_cells::LOCAL, "EN LOCAL", "Sur le même Wi-Fi.", "local"},
};

}  // namespace

HomePage::HomePage() : MenuPage("ArcadeHome") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
}

Record HomePage::season_view(const Record& ledger) { return season_progress::view(ledger); }

// Meant to run once: a second call would add a second set of controls. The order of creation is
// also the drawing order, so the backgrounds come first, then the layout, then the chooser above
// both.
void HomePage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* paper = emplace_child<ColorRect>("HomeBackground", home::DARK);
    paper->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    paper->mouse_filter = MouseFilter::Ignore;
    paper->covers_view = true;
    auto background = home::artwork("assets/progression/paddock.png", true);
    background->set_name("HomePaddock");
    add(std::move(background))->set_anchors_and_offsets_preset(LayoutPreset::FullRect);

    // Children of the layout are placed in design units. Only the layout itself is scaled, so
    // their rects stay as written at any window size.
    layout = emplace_child<Control>("Layout");
    layout->mouse_filter = MouseFilter::Ignore;
    auto logo = home::artwork("assets/progression/logo_cutout.png");
    // Falls back to the shared logo when the cutout artwork yields no texture.
    if (!logo->texture) logo->set_texture(ui_style::logo_texture());
    logo->set_name("HomeLogo");
    home::child_at(*layout, std::move(logo), home_layout::rect("logo"));

    // Announcement line.
    auto banner = std::make_unique<HomeBanner>();
    banner->set_name("HomeAnnouncement");
    banner->setup(home::surface(), ui_style::body());
    announcement = static_cast<HomeBanner*>(home::child_at(*layout, std::move(banner), home_layout::rect("announcement")));

    // Pilot button.
    pilot = static_cast<Button*>(home::child_at(*layout, home::flat_button(""), home_layout::rect("pilot")));
    pilot->set_name("HomeProfile");
    pilot->pressed.connect(this, [this] { garage_->navigate("profile"); });
    auto avatar = std::make_unique<TextureRect>("PilotAvatar");
    avatar->ignore_texture_size = true;
    avatar->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    avatar->set_texture(ui_style::logo_texture());
    pilot_avatar = static_cast<TextureRect*>(home::child_at(*pilot, std::move(avatar), {{16, 12}, {88, 88}}));
    pilot_name = label_at(*pilot, "PilotName", "", 32, {{118, 20}, {294, 40}});
    // The label carries the pilot's own name, which must not be looked up as a translation key.
    pilot_name->auto_translate = false;
    pilot_name->set_clip_text(true);
    pilot_name->set_text_overrun(Label::Overrun::Ellipsis);
    auto xp = home_meter(20);
    xp->set_name("XP");
    pilot_xp = static_cast<ProgressBar*>(home::child_at(*pilot, std::move(xp), {{118, 64}, {252, 20}}));

    // Play.
    play = static_cast<Button*>(home::child_at(*layout, home::button("JOUER  ›", true, 64), home_layout::rect("play")));
    play->set_name("HomePlay");
    play->focus_mode = FocusMode::All;
    play->pressed.connect(this, [this] { open_play(); });

    // Weekly challenge.
    auto weekly_panel = std::make_unique<Panel>("HomeWeekly");
    weekly_panel->style = home::surface();
    weekly = home::child_at(*layout, std::move(weekly_panel), home_layout::rect("weekly"));
    weekly->mouse_filter = MouseFilter::Ignore;
    auto art = home::artwork("assets/modes/coliseum.webp", true);
    art->set_name("WeeklyArt");
    weekly_art = static_cast<TextureRect*>(home::child_at(*weekly, std::move(art), {{7, 7}, {328, 200}}));
    label_at(*weekly, "WeeklyTag", "DÉFI DE LA SEMAINE", 25, {{352, 12}, {410, 32}}, home::GLYPH);
    weekly_title = label_at(*weekly, "WeeklyTitle", "DÉFI DE LA SEMAINE", 39, {{352, 44}, {410, 48}});
    // refresh_weekly sets text that is already in the right language, so the label must not
    // translate it again.
    weekly_title->auto_translate = false;
    weekly_title->set_clip_text(true);
    weekly_title->set_text_overrun(Label::Overrun::Ellipsis);
    weekly_description = label_at(*weekly, "WeeklyDescription", "", 22, {{352, 94}, {410, 60}}, ui_style::PAPER, false);
    weekly_description->auto_translate = false;
    weekly_description->set_autowrap(true);
    // Two lines are what the 60-unit box has room for; the longer description goes into the
    // tooltip.
    weekly_description->set_max_lines_visible(2);
    // An invisible button with the same rect as the art makes the whole picture a way into the
    // weekly page.
    auto details = std::make_unique<Button>("WeeklyDetails");
    details->style_normal = details->style_hover = details->style_pressed = details->style_focus = std::make_shared<StyleBoxEmpty>();
    details->tooltip_text = "Voir le défi et ses règles";
    details->mouse_default_cursor_shape = CursorShape::PointingHand;
    home::child_at(*weekly, std::move(details), {{7, 7}, {328, 200}})->set_name("WeeklyDetails");
    // Found again by name because ownership of the button has already moved to the panel.
    static_cast<Button*>(weekly->find_control("WeeklyDetails"))->pressed.connect(this, [this] { garage_->navigate("weekly"); });
    auto plate = std::make_unique<PanelContainer>("WeeklyCountdownPlate");
    auto plate_style = ui_style::panel(Color::hex("#031E2AF2"), home::DARK_BORDER, 8);
    plate->set_style(plate_style);
    // The plate lies over the lower part of the details button; ignoring the mouse lets presses on
    // the countdown reach that button.
    plate->mouse_filter = MouseFilter::Ignore;
    weekly_countdown_plate = home::child_at(*weekly, std::move(plate), {{44, 150}, {254, 44}});
    weekly_countdown = weekly_countdown_plate->add(ui_style::label("", 26, true, ui_style::PAPER));
    weekly_countdown->set_name("WeeklyCountdown");
    weekly_countdown->auto_translate = false;
    weekly_countdown->horizontal_alignment = HorizontalAlignment::Center;
    weekly_countdown_plate->hide();
    weekly_play = static_cast<Button*>(home::child_at(*weekly, home::flat_button("JOUER  ›", true, 29), {{352, 158}, {180, 48}}));
    weekly_play->set_name("WeeklyPlay");
    // The service is looked up at the press, not captured here, so the button does nothing while
    // the menu has no weekly service.
    weekly_play->pressed.connect(this, [this] {
        if (garage_->weekly_service) garage_->weekly_service->play();
    });
    auto board = static_cast<Button*>(home::child_at(*weekly, home::flat_button("CLASSEMENT  ›", false, 27), {{546, 158}, {216, 48}}));
    board->set_name("WeeklyLeaderboard");
    board->pressed.connect(this, [this] { garage_->navigate("weekly_board"); });

    // Next objective.
    objective = static_cast<Button*>(home::child_at(*layout, home::flat_button(""), home_layout::rect("objective")));
    objective->set_name("HomeObjective");
    objective->pressed.connect(this, [this] { next_objective_pressed(); });
    auto cup = std::make_unique<HomeNavIcon>("achievements");
    home::child_at(*objective, std::move(cup), {{16, 22}, {64, 64}});
    label_at(*objective, "ObjectiveTitle", "TON PROCHAIN OBJECTIF", 32, {{96, 10}, {500, 40}});
    objective_text = label_at(*objective, "ObjectiveText", "", 21, {{96, 56}, {440, 30}}, ui_style::PAPER, false);
    objective_text->auto_translate = false;
    objective_text->set_clip_text(true);
    objective_text->set_text_overrun(Label::Overrun::Ellipsis);
    objective_count = label_at(*objective, "ObjectiveCount", "", 22, {{560, 52}, {190, 30}});
    objective_count->auto_translate = false;
    objective_count->horizontal_alignment = HorizontalAlignment::Right;
    auto objective_bar = home_meter(18);
    objective_bar->set_name("ObjectiveMeter");
    objective_meter = static_cast<ProgressBar*>(home::child_at(*objective, std::move(objective_bar), {{96, 88}, {654, 18}}));

    // Store and season pass.
    auto* store = static_cast<Button*>(home::child_at(*layout, home::flat_button(""), home_layout::rect("store")));
    store->set_name("HomeStore");
    store->pressed.connect(this, [this] { garage_->open_store("packs"); });
    home::child_at(*store, home::artwork("assets/store/posters/premier-depart.webp", true), {{6, 6}, {382, 150}});
    home::child_at(*store, std::make_unique<HomeNavIcon>("store"), {{16, 164}, {56, 56}});
    label_at(*store, "StoreTitle", "BOUTIQUE  ›", 40, {{84, 160}, {300, 50}});
    label_at(*store, "StoreLine", "Découvre les packs", 22, {{84, 210}, {300, 32}}, ui_style::PAPER, false);
    pass = static_cast<Button*>(home::child_at(*layout, home::flat_button(""), home_layout::rect("pass")));
    pass->set_name("HomePass");
    pass->pressed.connect(this, [this] { garage_->open_store("track"); });
    home::child_at(*pass, home::icon(icon_cells::TROPHY), {{16, 16}, {120, 120}});
    label_at(*pass, "PassTitle", "PASS SAISON 1  ›", 40, {{16, 140}, {334, 50}});
    auto season = home_meter(20);
    season->set_name("SeasonXP");
    season_meter = static_cast<ProgressBar*>(home::child_at(*pass, std::move(season), {{16, 206}, {230, 20}}));
    season_percent = label_at(*pass, "SeasonPercent", "0 %", 25, {{254, 196}, {96, 36}});
    season_percent->auto_translate = false;
    season_percent->horizontal_alignment = HorizontalAlignment::Right;
    // Shares its strip with the season meter and percentage: it spans x 16 to 350, the meter 16 to
    // 246 and the percentage 254 to 350. refresh therefore shows either this line or the other
    // two.
    season_state = label_at(*pass, "SeasonState", "", 22, {{16, 196}, {334, 36}}, home::GLYPH);
    season_state->auto_translate = false;
    season_state->hide();

    // Navigation bar.
    auto bar = std::make_unique<Panel>("HomeNavigation");
    bar->style = home::surface();
    home::child_at(*layout, std::move(bar), home_layout::rect("navigation"))->mouse_filter = MouseFilter::Ignore;
    struct Nav {
        const char* key;
        const char* label;
    };
    // Each key serves three times: as the page key for navigate, as the icon name and as the end
    // of the control's name.
    constexpr Nav NAV[] = {{"garage", "GARAGE"}, {"achievements", "RÉUSSITES"}, {"statistics", "STATISTIQUES"}, {"friends", "AMIS"}};
    for (int i = 0; i < 4; ++i) {
        auto b = home::flat_button("", false, 27);
        b->style_normal = std::make_shared<StyleBoxEmpty>();
        b->style_disabled = std::make_shared<StyleBoxEmpty>();
        // Buttons start every 370 units and are 358 wide, which leaves a gap of 12. The fourth
        // starts at 60 + 3 * 370 = 1170 and ends at 1528. The separator at 356 fills the last two
        // units of a button.
        auto* button = static_cast<Button*>(home::child_at(*layout, std::move(b), {{60.0f + 370.0f * i, 730}, {358, 68}}));
        button->set_name(std::string("HomeNav_") + NAV[i].key);
        home::child_at(*button, std::make_unique<HomeNavIcon>(NAV[i].key), {{20, 12}, {44, 44}});
        label_at(*button, "NavLabel", NAV[i].label, 28, {{74, 14}, {270, 40}});
        auto line = std::make_unique<ColorRect>("NavSeparator", Color::hex("#9AA7AF"));
        home::child_at(*button, std::move(line), {{356, 14}, {2, 40}});
        const std::string key = NAV[i].key;
        // The key is captured by value because the handler outlives this pass of the loop.
        button->pressed.connect(this, [this, key] { garage_->navigate(key); });
        if (key == "friends") {
            auto count_plate = std::make_unique<PanelContainer>("FriendsNotificationCount");
            count_plate->set_style(ui_style::panel(ui_style::ORANGE, ui_style::ORANGE, 18));
            count_plate->mouse_filter = MouseFilter::Ignore;
            notice_plate = home::child_at(*button, std::move(count_plate), {{250, 14}, {64, 40}});
            notice_count = notice_plate->add(ui_style::label("", 22, true, ui_style::INK));
            notice_count->set_name("FriendsNotificationText");
            notice_count->auto_translate = false;
            notice_count->horizontal_alignment = HorizontalAlignment::Center;
            notice_plate->hide();
        }
    }
    auto* account_button =
        static_cast<Button*>(home::child_at(*layout, home::utility_icon(icon_cells::ACCOUNT, "MON COMPTE"), home_layout::rect("account")));
    account_button->set_name("HomeAccount");
    account_button->pressed.connect(this, [this] { garage_->open_account(); });
    auto* settings = static_cast<Button*>(home::child_at(*layout, home::utility_icon(icon_cells::SETTINGS, "RÉGLAGES"), home_layout::rect("settings")));
    settings->set_name("HomeSettings");
    settings->pressed.connect(this, [this] { garage_->navigate("settings"); });
    update_slot = home::child_at(*layout, std::make_unique<HBoxContainer>("UpdateSlot"), home_layout::rect("updates"));
    update_slot->mouse_filter = MouseFilter::Pass;

    // Guest reminder.
    guest_reminder = home::child_at(*layout, std::make_unique<Control>("GuestGoogleReminder"), {{48, 531}, {974, 44}});
    guest_reminder->mouse_filter = MouseFilter::Ignore;
    auto* keep = static_cast<Button*>(home::child_at(*guest_reminder, home::flat_button("GARDE TES PILOTES AVEC GOOGLE", true, 21), {{0, 0}, {852, 44}}));
    keep->set_name("GuestGoogleKeep");
    keep->pressed.connect(this, [this] { garage_->open_account(); });
    auto* dismiss = static_cast<Button*>(home::child_at(*guest_reminder, home::flat_button("FERMER", false, 20), {{864, 0}, {110, 44}}));
    dismiss->set_name("GuestGoogleClose");
    // Only hides the strip. reminder_shown stays true, so a later refresh does not bring it back.
    dismiss->pressed.connect(this, [this] { guest_reminder->hide(); });
    guest_reminder->hide();

    // Over a match that can go on.
    resume = static_cast<Button*>(home::child_at(*layout, home::button("REPRENDRE LA PARTIE  ›", true, 30), {{48, 440}, {480, 76}}));
    resume->set_name("HomeResume");
    resume->pressed.connect(this, [this] { garage_->resume_requested.emit(); });
    quit = static_cast<Button*>(home::child_at(*layout, home::button("QUITTER LA PARTIE", false, 30), {{542, 440}, {480, 76}}));
    quit->set_name("HomeQuit");
    quit->pressed.connect(this, [this] { garage_->quit_requested.emit(); });
    resume->hide();
    quit->hide();

    // A first attempt; refresh tries again as long as no social face has been found.
    bind_social();

    // The play chooser.
    chooser = emplace_child<Control>("PlayChooser");
    chooser->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    chooser->add(std::make_unique<ColorRect>("PlayShade", Color(0, 0, 0, 0.6f)))->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto dialog = std::make_unique<Panel>("PlayDialog");
    dialog->style = home::surface();
    play_dialog = chooser->add(std::move(dialog));
    // lay_out fits and centres the dialog with these same two numbers, so they have to change
    // together.
    play_dialog->set_size({986, 366});
    label_at(*play_dialog, "PlayTitle", "JOUER", 44, {{32, 20}, {600, 56}});
    play_line = label_at(*play_dialog, "PlayLine", PLAY_LINE, 23, {{32, 76}, {860, 32}}, ui_style::PAPER, false);
    auto* close_button = static_cast<Button*>(home::child_at(*play_dialog, home::flat_button("×", false, 36), {{910, 16}, {60, 60}}));
    close_button->set_name("PlayClose");
    close_button->pressed.connect(this, [this] { close_play(); });
    for (int i = 0; i < 3; ++i) {
        const ModeEntry& m = MODES[i];
        // The columns start at 35, 351 and 667; the last one ends at 967, inside the dialog's
        // width of 986.
        auto* b = static_cast<Button*>(home::child_at(*play_dialog, home::flat_button("", i == 0, 30), {{35.0f + 316.0f * i, 136}, {300, 200}}));
        b->set_name(std::string("HomeMode_") + m.key);
        b->focus_mode = FocusMode::All;
        home::child_at(*b, home::icon(m.cell), {{110, 12}, {80, 80}});
        label_at(*b, "ModeLabel", m.label, 35, {{10, 96}, {280, 44}})->horizontal_alignment = HorizontalAlignment::Center;
        auto* d = label_at(*b, "ModeDescription", m.description, 19, {{10, 144}, {280, 40}}, ui_style::PAPER, false);
        d->horizontal_alignment = HorizontalAlignment::Center;
        const std::string key = m.key;
        b->pressed.connect(this, [this, key] { choose_mode(key); });
        // Registered with the menu so that a mode can be disabled from there; choose_mode reads
        // that state back before it acts.
        garage.home_buttons[key] = b;
    }
    chooser->hide();
    chooser->resized.connect(this, [this] { lay_out(); });
    resized.connect(this, [this] { lay_out(); });
    set_process(true);
    // Covers the case where the page already has its size and no resized signal follows.
    lay_out();
}

// Fits both the layout and the chooser dialog to the page's current size. It runs on each resize
// and each time the chooser opens, and it sets absolute values, so repeating it does no harm.
void HomePage::lay_out() {
    const Vector2 area = size();
    // Before the first layout pass the page may have no size, and no useful scale can be drawn
    // from zero.
    if (layout && area.x > 0 && area.y > 0) {
        const float s = home_layout::scale_for(area);
        layout->scale = {s, s};
        layout->set_position(home_layout::offset_for(area));
        layout->set_size({home_layout::WIDTH, home_layout::HEIGHT});
    }
    if (play_dialog && chooser) {
        // Keeps 16 units free on each side and never enlarges the dialog. In an 800 by 480 page
        // the width allows 768 / 986 = 0.779 and the height 448 / 366 = 1.22, so the scale is
        // 0.779 and the dialog starts at x 16. The floor of 0.01 keeps the scale positive when the
        // page is smaller than the margins.
        const float s = std::max(0.01f, std::min({1.0f, (area.x - 32.0f) / 986.0f, (area.y - 32.0f) / 366.0f}));
        play_dialog->scale = {s, s};
        play_dialog->set_position({(area.x - 986.0f * s) * 0.5f, (area.y - 366.0f * s) * 0.5f});
    }
}

// Clears a refusal left from an earlier visit, fits the dialog, shows it and gives the keyboard
// focus to the solo button.
void HomePage::open_play() {
    say_in_chooser("");
    lay_out();
    chooser->show();
    // Moved to the last place among the children so that it is drawn above anything added to the
    // page after setup.
    move_child(chooser, child_count() - 1);
    // Asks count first because operator[] on the map would insert a null entry for a missing key.
    if (Button* solo = garage_->home_buttons.count("solo") ? garage_->home_buttons["solo"] : nullptr) solo->grab_focus();
}

// An empty reason restores the normal line with its size, place and colour, so one call both sets
// and clears a refusal.
void HomePage::say_in_chooser(const std::string& reason) {
    if (!play_line) return;
    // The reason runs over two lines in the strip above the mode buttons.
    play_line->set_text(reason.empty() ? PLAY_LINE : reason);
    play_line->set_autowrap(!reason.empty());
    play_line->set_font_size(reason.empty() ? 23 : 19);
    // With a reason the box runs from y 72 to 128 and so stays clear of the mode buttons, which
    // begin at 136.
    play_line->set_size({860, reason.empty() ? 32.0f : 56.0f});
    play_line->set_position({32, reason.empty() ? 76.0f : 72.0f});
    play_line->font_color = reason.empty() ? ui_style::PAPER : home::GLYPH;
}

// Does nothing when the chooser is already closed, so a stray call does not pull the focus to the
// play button.
void HomePage::close_play() {
    if (!chooser || !chooser->is_visible()) return;
    chooser->hide();
    if (play) play->grab_focus();
}

// Turns a chosen mode into a navigation. A key that is unknown, unregistered or disabled is
// ignored and the chooser stays open.
void HomePage::choose_mode(const std::string& key) {
    const ModeEntry* entry = nullptr;
    for (const ModeEntry& m : MODES)
        if (key == m.key) entry = &m;
    if (!entry) return;
    const auto it = garage_->home_buttons.find(key);
    if (it == garage_->home_buttons.end() || !it->second || it->second->disabled()) return;
    // Local play closed to this pilot (no declared age, or an age that keeps the game solo): the
    // chooser stays and says why instead of closing on nothing.
    if (key == "local" && !online_requirement::pending() && !lan_access::allowed()) {
        // The older band gets a message about the profile, since its age is already known; any
        // other band gets the notice from age_access.
        say_in_chooser(age_access::band() == age_ranges::OLDER
                           ? "Le multijoueur local est fermé pour ce profil. Le mode solo reste disponible."
                           : age_access::notice());
        return;
    }
    // Closed before navigating, so that the chooser is not still open when the player comes back
    // to home.
    close_play();
    garage_->navigate(entry->destination);
}

// Connects at most once: with a second connection each change would refresh the badge twice. The
// badge is refreshed even when no social face is found, which hides it.
void HomePage::bind_social() {
    if (social_bound_) return;
    if (PilotSocialFace* social = pilot_social(*this)) {
        social_bound_ = true;
        social->changed.connect(this, [this] { refresh_notices(); });
    }
    refresh_notices();
}

void HomePage::refresh_notices() {
    if (!notice_plate) return;
    PilotSocialFace* social = pilot_social(*this);
    const int count = social ? social->notification_count() : 0;
    notice_plate->set_visible(count > 0);
    // The small plate has room for a short text only: 99 shows as "99", 100 and above as "99+".
    notice_count->set_text(count > 99 ? "99+" : std::to_string(count));
}

// Refills the page from the current state and can be called at any time after setup. It waits for
// the menu's name field, because the pilot's name is read from there and not from the file.
void HomePage::refresh() {
    if (!garage_ || !garage_->name_input) return;
    bind_social();
    // Guest reminder: once per run, to a guest with a session not linked to Google.
    AccountService* account = garage_->store_account;
    const bool eligible = login_choice::mode() == "guest" && account && account->session && !account->google_linked;
    // Also takes down a reminder already on screen, for instance once the account has been linked.
    if (!eligible) guest_reminder->hide();
    else if (!reminder_shown) {
        reminder_shown = true;
        guest_reminder->show();
    }
    const bool over_match = garage_->can_resume;
    resume->set_visible(over_match);
    quit->set_visible(over_match);

    // Where the host keeps no pilot files (the diagnostic run, the server) nothing is read.
    const bool files = pilot_files();
    // The empty id is not used for a lookup: without files the avatar is the plain helmet and the
    // ledger comes back empty.
    const std::string id = files ? profiles::active() : std::string();
    const Record ledger = garage_->pilot_ledger();
    const experience::LevelProgress level = experience::progress_of(ledger);
    pilot_avatar->set_texture(identity::texture(files ? identity::avatar(id, ledger) : std::string("helmet")));
    const std::string name = garage_->name_input->text();
    // The name is joined on after the numbers are formatted, so a percent sign in it is never read
    // as part of the format.
    pilot_name->set_text(name + page_text::ints(english() ? " · LEVEL %d" : " · NIVEAU %d", {static_cast<long long>(level.level)}));
    // At least 1, so that the meter keeps a usable range when no further XP is needed.
    pilot_xp->set_max(static_cast<double>(std::max<std::int64_t>(1, level.needed)));
    pilot_xp->set_value(static_cast<double>(level.current));
    pilot->tooltip_text = name + " · " + page_text::ints("%d / %d XP", {static_cast<long long>(level.current), static_cast<long long>(level.needed)});
    pilot->auto_translate = false;

    const Record season = season_view(ledger);
    const long long total = records::get_int(season, "total", 1);
    const double maximum = std::max<long long>(1, total);
    // XP beyond the total counts as a full season, and a total of zero gives an empty one. With a
    // total of 1000, 1250 XP becomes 1000; with a total of 0 the value is 0 on a range of 1.
    const double value = std::clamp<double>(static_cast<double>(records::get_int(season, "xp")), 0.0, static_cast<double>(std::max<long long>(0, total)));
    season_meter->set_max(maximum);
    season_meter->set_value(value);
    // Rounded down, so 100 % appears only when the season is complete: 299 of 400 is 74.75 and
    // shows as 74 %.
    const std::string percent = page_text::ints("%d %%", {static_cast<long long>(std::floor(100.0 * value / maximum))});
    season_percent->set_text(percent);
    pass->tooltip_text = page_text::ints("%d / %d XP", {static_cast<long long>(value), total});
    // A season that has not opened yet (its XP does not count) or has ended says so instead of
    // a meter that would never move.
    const bool active = records::get_bool(season, "active"), running = records::get_bool(season, "running");
    // Not yet open is tested before ended, as a season that has not opened is not running either.
    // The ended line carries the final percentage, because its own label is hidden then.
    season_state->set_text(!active    ? (english() ? "Season not open yet" : "Saison pas encore ouverte")
                           : !running ? (english() ? "Season ended · " : "Saison terminée · ") + percent
                                      : std::string());
    season_state->set_visible(!running);
    season_meter->set_visible(running);
    season_percent->set_visible(running);

    // False keeps the objective on display; only a press on the button asks for another one.
    refresh_objective(false);
    refresh_weekly();
}

void HomePage::next_objective_pressed() { refresh_objective(true); }

// An empty path stands for no pilot or a host that keeps no files; in both cases the objective has
// nothing to read.
bool HomePage::pilot_files() const { return garage_ && !garage_->pilot_file().empty(); }

// Shows the pilot's next objective, or with change set asks next_objective for another. The row on
// display is kept in objective_row, so the next call can tell which one to move on from.
void HomePage::refresh_objective(bool change) {
    if (!pilot_files()) {
        objective_row = Record::object();
        objective->set_disabled(true);
        objective_meter->hide();
        objective_count->hide();
        return;
    }
    const std::string id = profiles::active();
    const Record ledger = achievements::data(id);
    // Read before objective_row is replaced below; afterwards the badge that was on display would
    // be lost.
    const std::string previous = records::get_text(records::get_record(objective_row, "badge"), "id");
    objective_row = next_objective::displayed(ledger, id, change, previous);
    // A result that is no object becomes an empty one, so has_row and the lookups after it need no
    // further check.
    if (!objective_row.is_object()) objective_row = Record::object();
    const bool has_row = !objective_row.empty();
    const std::string text = next_objective::description(objective_row, english());
    objective_text->set_text(text);
    objective_text->tooltip_text = text;
    const Record pool = next_objective::pool(ledger);
    // With fewer than two objectives in the pool there is nothing to switch to, so the button does
    // not invite a press.
    const bool disabled = !has_row || !pool.is_array() || pool.size() < 2;
    objective->set_disabled(disabled);
    objective->mouse_default_cursor_shape = disabled ? CursorShape::Arrow : CursorShape::PointingHand;
    std::string tip = disabled ? text : (english() ? "Tap to display another objective." : "Touche pour afficher un autre objectif.");
    // The warning needs a "saved" entry that is false. A row without that entry adds nothing to
    // the tooltip.
    if (has_row && objective_row.contains("saved") && !records::get_bool(objective_row, "saved"))
        tip += english() ? " Your choice could not be saved." : " Le choix n’a pas pu être enregistré.";
    objective->tooltip_text = tip;
    objective->auto_translate = false;
    objective_meter->set_visible(has_row);
    objective_count->set_visible(has_row);
    // Beside a counter the text stops at 96 + 440 = 536, short of the counter at 560. Without a
    // row the counter is hidden and the text may run on to 721.
    objective_text->set_custom_minimum_size({has_row ? 440.0f : 625.0f, 30});
    objective_text->set_size({has_row ? 440.0f : 625.0f, 30});
    if (has_row) {
        // A missing or zero target counts as 1, which keeps the meter's range above zero.
        const double target = std::max(1.0, records::get_real(objective_row, "target", 1));
        const double value = records::get_real(objective_row, "value");
        objective_meter->set_max(target);
        objective_meter->set_value(value);
        // Progress is rounded down like the season's: a value of 2.7 out of 5 reads "2 / 5".
        objective_count->set_text(page_text::ints("%d / %d", {static_cast<long long>(std::floor(value)), static_cast<long long>(target)}));
    }
}

// Shows the time left only when the schedule has both a challenge and an end time. It touches
// nothing but the countdown plate, so process can call it often.
void HomePage::refresh_countdown() {
    WeeklyService* service = garage_ ? garage_->weekly_service : nullptr;
    // Stands in for the schedule when there is no service. Being static, it outlives the reference
    // bound to it.
    static const Record none = Record::object();
    const Record& schedule = service ? service->schedule : none;
    const bool shown = !records::get_record(schedule, "challenge").empty() && records::get_real(schedule, "ends_at") > 0;
    weekly_countdown_plate->set_visible(shown);
    if (!shown) {
        weekly_countdown->set_text("");
        return;
    }
    // The service cannot be null here: without one the schedule is empty and the method has
    // already returned.
    const std::int64_t left = service->remaining();
    weekly_countdown->set_text(left > 0 ? (english() ? "Ends in " : "Fin dans ") + WeeklyService::countdown(left)
                                        : (english() ? "Closed" : "Clôturé"));
}

void HomePage::refresh_weekly() {
    WeeklyService* service = garage_ ? garage_->weekly_service : nullptr;
    // Comes before the check for a service, so that the countdown plate is hidden when there is
    // none.
    refresh_countdown();
    if (!service) return;
    weekly_play->set_disabled(!service->play_action_available());
    const Record challenge = records::get_record(service->schedule, "challenge");
    if (challenge.empty()) {
        weekly_title->set_text(translated("DÉFI DE LA SEMAINE"));
        // Until a challenge arrives the service's notice explains why, and without a notice the
        // line says that the connection is being made. The art stays as it was.
        weekly_description->set_text(service->notice.empty() ? translated("Connexion au défi…") : translated(service->notice));
        weekly_description->tooltip_text.clear();
        return;
    }
    weekly_title->set_text(upper(localized(records::get_record(challenge, "title"))));
    // The age-access notice arrives in French; the service's own notices are in the locale already.
    const std::string notice = translated(service->notice);
    // A notice from the service takes the place of the description, in the line and in the tooltip
    // alike.
    weekly_description->set_text(service->notice.empty() ? localized(records::get_record(challenge, "short_description")) : notice);
    weekly_description->tooltip_text = service->notice.empty() ? localized(records::get_record(challenge, "description")) : notice;
    // Only the coliseum mode has art of its own here; other modes show the paddock. The control
    // made by artwork serves just to load the texture and is discarded at the end of the
    // statement.
    weekly_art->set_texture(home::artwork(records::get_text(challenge, "mode") == "coliseum" ? "assets/modes/coliseum.webp"
                                                                                              : "assets/progression/paddock.png")
                                ->texture);
}

// Keeps the countdown moving while home is the current page, without the cost of a full refresh on
// each frame.
void HomePage::process(double delta) {
    if (!garage_ || garage_->page != "home" || !garage_->weekly_service) {
        // With no wait left over, the first frame back on home refreshes the countdown at once.
        countdown_wait_ = 0.0;
        return;
    }
    countdown_wait_ -= delta;
    // A change of language also triggers a refresh, so the words beside the time do not stay in
    // the old language until the next tick.
    if (countdown_wait_ <= 0.0 || translation::revision() != countdown_locale_) {
        countdown_wait_ = COUNTDOWN_SECONDS;
        countdown_locale_ = translation::revision();
        refresh_countdown();
    }
    // A window holding the menu's picture between slow frames still shows the next tick on time.
    if (SceneTree* t = tree())
        if (UiRuntime* ui = t->find_service<UiRuntime>()) ui->wake_within(countdown_wait_);
    // Checked on each frame, not only at the tick, so the button follows the service without
    // waiting for a refresh.
    weekly_play->set_disabled(!garage_->weekly_service->play_action_available());
}

}  // namespace velkstra::game
