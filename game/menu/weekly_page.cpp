/*
 * Shows the weekly challenge, or its leaderboard when `setup` is given `board`, with one class
 * serving both pages. `setup` builds fixed controls inside a frame measured in design units and
 * records for each one a desk and a phone rectangle. `lay_out` picks the set that suits the page's
 * height, then scales and centres the frame as a whole. The data stays in the weekly service:
 * buttons call it, its `changed` signal runs `refresh`, and `refresh` rewrites the texts and rows
 * from its state. Between refreshes, `process` keeps the clock and the play button current.
 */
#include "game/menu/weekly_page.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/text.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/style/ui_style.hpp"
#include "game/weekly/catalogue_data.hpp"

namespace velkstra::game {
namespace {

// The desk frame in design units. The desk rectangles passed in `setup` and the two builders are
// measured in it, or in a panel placed inside it.
constexpr float WIDTH = 1856.0f, HEIGHT = 846.0f;
// The phone frame: its texts are at least PHONE_TEXT units, as large as the smallest text other
// pages draw at that screen size.
constexpr float PHONE_WIDTH = 980.0f, PHONE_HEIGHT_UNITS = 520.0f;
constexpr int PHONE_TEXT = 20, PHONE_BUTTON_TEXT = 22;
// The step of the previous button and the length of the range shown under the table. The next
// button does not use it: it follows the `next_offset` of the loaded board.
constexpr std::int64_t PAGE_ROWS = 20;
constexpr int ARCHIVE_TEXT = 24;

bool english() { return translation::english(); }
// Picks the text at the moment of the call, so a label keeps its old language until it is written
// again.
std::string txt(const std::string& fr, const std::string& en) { return english() ? en : fr; }
std::string lang() { return english() ? "en" : "fr"; }

// Reads the "en" or "fr" field of a record that holds a text in both languages.
std::string localized(const Record& pair) { return records::get_text(pair, lang().c_str()); }

// Upper case for the Latin letters the titles use (accents included: "ARÈNES").
std::string upper(const std::string& value) {
    // Works on code points, because an accented letter takes several bytes in UTF-8. For example
    // è, 0xE8, becomes 0xC8, È. The sign ÷ at 0xF7 sits among the letters and must be skipped, and
    // œ needs its own case because its capital is one below it, not 0x20.
    std::vector<char32_t> points = text::decode(value);
    for (char32_t& c : points) {
        if (c >= U'a' && c <= U'z') c -= 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
        else if (c == 0x153) c = 0x152;  // œ
    }
    return text::encode(points);
}

// The arguments are passed as `long long`, so each conversion in the pattern, in both languages,
// must be %lld, three at most. The result is cut at 199 bytes. Text that comes from a record is
// appended outside this call, never used as the pattern.
std::string printf_text(const std::string& pattern, long long a, long long b = 0, long long c = 0) {
    char out[200];
    std::snprintf(out, sizeof out, pattern.c_str(), a, b, c);
    return out;
}

}  // namespace

// Processing stays on for the page's whole life; `process` itself returns early while the page is
// hidden or not yet built.
WeeklyPage::WeeklyPage() : MenuPage("WeeklyPage") { set_process(true); }

// May be null, before `setup` or when the garage has no weekly service. The button handlers test
// it at each press; `refresh_archive` and `refresh_table` rely on the test made by `refresh`.
WeeklyService* WeeklyPage::service() const { return garage_ ? garage_->weekly_service : nullptr; }

// Creates a label with both its layouts. The parent owns it, and `texts_` and `placements_` only
// point to it, so it must not be removed while the page lives.
Label* WeeklyPage::text_at(Control& parent, const char* name, const std::string& fr, const std::string& en, int size,
                           const Rect2& rect, const Color& colour, bool heading, int phone_size, const Rect2& phone_rect) {
    auto l = ui_style::label(txt(fr, en), size, heading, colour);
    l->set_name(name);
    l->auto_translate = false;
    auto* made = static_cast<Label*>(home::child_at(parent, std::move(l), rect));
    // A label created with an empty French text is filled by `refresh` from live data. It is left
    // out of `texts_` so the loop over the fixed texts does not blank it.
    if (!fr.empty()) texts_.push_back({made, fr, en});
    placed(made, phone_rect, size, phone_size);
    return made;
}

// Like `text_at`, but a button's caption is fixed, so it is always registered for a change of
// language. The two font sizes are the same for every button made here.
Button* WeeklyPage::button_at(Control& parent, const char* name, const std::string& fr, const std::string& en, bool accent,
                              const Rect2& rect, const Rect2& phone_rect) {
    constexpr int DESK_BUTTON_TEXT = 27;
    auto b = home::flat_button(txt(fr, en), accent, DESK_BUTTON_TEXT);
    b->set_name(name);
    b->auto_translate = false;
    auto* made = static_cast<Button*>(home::child_at(parent, std::move(b), rect));
    texts_.push_back({made, fr, en});
    placed(made, phone_rect, DESK_BUTTON_TEXT, PHONE_BUTTON_TEXT);
    return made;
}

// Takes the control's present rectangle as its desk layout, so it must run right after the control
// is placed and before any phone layout is applied. It returns the control so that calls can be
// nested.
Control* WeeklyPage::placed(Control* control, const Rect2& phone_rect, int desk_size, int phone_size) {
    placements_.push_back({control, control->rect(), phone_rect, desk_size, phone_size});
    return control;
}

void WeeklyPage::apply_placements() {
    for (const Placement& p : placements_) {
        const Rect2& r = phone_ ? p.phone : p.desk;
        p.control->set_custom_minimum_size(r.size);
        p.control->set_position(r.position);
        p.control->set_size(r.size);
        const int size = phone_ ? p.phone_size : p.desk_size;
        // A size of zero or less marks a control whose font is left alone, such as a panel or a
        // picture.
        if (size <= 0) continue;
        if (auto* l = dynamic_cast<Label*>(p.control)) l->set_font_size(size);
        if (auto* b = dynamic_cast<Button*>(p.control)) b->set_font_size(size);
    }
}

Vector2 WeeklyPage::design_size() const { return phone_ ? Vector2(PHONE_WIDTH, PHONE_HEIGHT_UNITS) : Vector2(WIDTH, HEIGHT); }

// Builds the page once. The frame comes before its controls, the controls before the signals that
// run `refresh`, and the first layout before the first refresh, so that the table's rows are made
// at the right size.
void WeeklyPage::setup(GarageMenu& garage, bool board) {
    MenuPage::setup(garage);
    leaderboard = board;
    set_name(board ? "WeeklyBoardPage" : "WeeklyPage");
    auto_translate = false;
    // A plain ground of its own: the paddock's coloured doors under a veil read as the home page
    // still showing behind a dark overlay.
    auto* dark = emplace_child<ColorRect>("WeeklyBackground", home::DARK);
    // The ground covers the whole page and stays outside the frame, so it also fills the margins
    // left when the frame is scaled and centred.
    dark->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dark->mouse_filter = MouseFilter::Ignore;

    frame_ = emplace_child<Control>("WeeklyFrame");
    frame_->mouse_filter = MouseFilter::Ignore;
    Control& f = *frame_;
    auto logo = home::artwork("assets/progression/logo_cutout.png");
    // Falls back to the style's own logo when the artwork gave no texture.
    if (!logo->texture) logo->set_texture(ui_style::logo_texture());
    logo->set_name("WeeklyLogo");
    placed(home::child_at(f, std::move(logo), {{24, 14}, {210, 96}}), {{16, 10}, {140, 64}});
    Button* back = button_at(f, board ? "WeeklyBoardBack" : "WeeklyBack", "‹  RETOUR", "‹  BACK", false, {{250, 34}, {230, 60}},
                             {{168, 14}, {170, 52}});
    // The leaderboard is one step below the challenge page, so its back button returns there and
    // not to the home page.
    back->pressed.connect(this, [this] {
        if (garage_) garage_->navigate(leaderboard ? "weekly" : "home");
    });
    text_at(f, "WeeklyHeader", board ? "CLASSEMENT DU DÉFI" : "DÉFI DE LA SEMAINE",
            board ? "CHALLENGE LEADERBOARD" : "WEEKLY CHALLENGE", 26, {{510, 22}, {860, 36}}, home::GLYPH, true, PHONE_TEXT,
            {{354, 6}, {340, 28}});
    title = text_at(f, "WeeklyTitle", "", "", 52, {{510, 56}, {900, 62}}, ui_style::PAPER, true, 34, {{354, 32}, {610, 46}});
    // Titles come from the schedule and can be of any length; a long one ends in an ellipsis
    // instead of running over the clock.
    title->set_clip_text(true);
    title->set_text_overrun(Label::Overrun::Ellipsis);
    clock = text_at(f, "WeeklyClock", "", "", 30, {{1420, 44}, {412, 50}}, ui_style::PAPER, true, PHONE_TEXT, {{700, 6}, {264, 28}});
    clock->horizontal_alignment = HorizontalAlignment::Right;
    if (board)
        build_board(f);
    else
        build_challenge(f);
    // Both builders create `status`, so this has to wait until one of them has run.
    status->set_autowrap(true);
    WeeklyService* s = service();
    if (s) s->changed.connect(this, [this] { refresh(); });
    visibility_changed.connect(this, [this] { refresh(); });
    resized.connect(this, [this] { lay_out(); });
    lay_out();
    refresh();
}

// Fills the widgets only the challenge page has: `preview`, `loan`, `description` and
// `conditions`. `refresh` therefore calls `refresh_challenge` only when `leaderboard` is false.
// The rectangles given for the contents of the two panels are relative to the panel, not to the
// frame.
void WeeklyPage::build_challenge(Control& f) {
    auto left = std::make_unique<Panel>("WeeklyChallengeArt");
    left->style = home::surface();
    Control* art = placed(home::child_at(f, std::move(left), {{32, 136}, {740, 580}}), {{16, 84}, {320, 378}});
    art->mouse_filter = MouseFilter::Ignore;
    auto picture = home::artwork("assets/modes/coliseum.webp", true);
    picture->set_name("WeeklyPreview");
    preview = static_cast<TextureRect*>(placed(home::child_at(*art, std::move(picture), {{10, 10}, {720, 400}}), {{10, 10}, {300, 170}}));
    loan = text_at(*art, "WeeklyLoan", "", "", 22, {{20, 420}, {700, 80}}, ui_style::PAPER, false, PHONE_TEXT, {{12, 186}, {296, 110}});
    loan->set_autowrap(true);
    Button* refresh_button = button_at(*art, "WeeklyRefresh", "ACTUALISER", "REFRESH", false, {{20, 506}, {260, 60}}, {{12, 316}, {210, 52}});
    refresh_button->pressed.connect(this, [this] {
        if (WeeklyService* s = service()) s->refresh();
    });

    auto right = std::make_unique<Panel>("WeeklyChallengeRules");
    right->style = home::surface();
    Control* rules = placed(home::child_at(f, std::move(right), {{796, 136}, {1028, 580}}), {{348, 84}, {616, 378}});
    rules->mouse_filter = MouseFilter::Ignore;
    text_at(*rules, "WeeklyRulesHeading", "LE DÉFI", "THE CHALLENGE", 30, {{24, 16}, {980, 40}}, home::GLYPH, true, PHONE_BUTTON_TEXT,
            {{18, 8}, {580, 28}});
    description = text_at(*rules, "WeeklyDescription", "", "", 23, {{24, 62}, {980, 170}}, ui_style::PAPER, false, PHONE_TEXT,
                          {{18, 38}, {580, 126}});
    description->set_autowrap(true);
    conditions = text_at(*rules, "WeeklyConditions", "", "", 21, {{24, 240}, {980, 110}}, ui_style::PAPER, false, PHONE_TEXT,
                         {{18, 166}, {580, 102}});
    conditions->set_autowrap(true);
    text_at(*rules, "WeeklyPodiumLine", "PODIUM HEBDO · 1er +300 XP · 2e +200 XP · 3e +100 XP",
            "WEEKLY PODIUM · 1st +300 XP · 2nd +200 XP · 3rd +100 XP", 24, {{24, 364}, {980, 36}}, home::GLYPH, true, PHONE_TEXT,
            {{18, 272}, {580, 30}});
    play = button_at(*rules, "WeeklyPlayChallenge", "JOUER LE DÉFI  ›", "PLAY CHALLENGE  ›", true, {{24, 470}, {480, 76}},
                     {{18, 316}, {280, 52}});
    play->pressed.connect(this, [this] {
        if (WeeklyService* s = service()) s->play();
    });
    Button* board_button = button_at(*rules, "WeeklyOpenBoard", "CLASSEMENT  ›", "LEADERBOARD  ›", false, {{528, 470}, {476, 76}},
                                     {{314, 316}, {284, 52}});
    board_button->pressed.connect(this, [this] {
        if (garage_) garage_->navigate("weekly_board");
    });
    status = text_at(f, "WeeklyStatus", "", "", 22, {{32, 732}, {1792, 92}}, ui_style::PAPER, false, PHONE_TEXT, {{16, 464}, {948, 52}});
}

// Fills the widgets only the leaderboard has, among them `archive`, `rows`, `own`, `previous`,
// `next` and `counter`. Their refresh functions must not run on the challenge page.
void WeeklyPage::build_board(Control& f) {
    auto picker = std::make_unique<OptionButton>("WeeklyArchive");
    picker->auto_translate = false;
    archive = static_cast<OptionButton*>(placed(home::child_at(f, std::move(picker), {{32, 134}, {620, 60}}), {{16, 88}, {430, 50}},
                                                ARCHIVE_TEXT, PHONE_BUTTON_TEXT));
    archive->mouse_filter = MouseFilter::Stop;
    archive->item_selected.connect(this, [this](int index) {
        // The item's id is the week number itself, set in `refresh_archive`. A newly chosen week
        // starts from its first row.
        if (WeeklyService* s = service()) s->load_board(archive->item_id(index), 0);
    });
    Button* refresh_button = button_at(f, "WeeklyBoardRefresh", "ACTUALISER", "REFRESH", false, {{672, 134}, {260, 60}}, {{458, 88}, {180, 50}});
    refresh_button->pressed.connect(this, [this] {
        WeeklyService* s = service();
        if (!s) return;
        // Reloads the page of rows on screen, not the first one. With no board loaded yet it asks
        // for offset 0.
        s->load_board(s->selected_week, s->board.empty() ? 0 : records::get_int(s->board, "offset"));
    });
    play = button_at(f, "WeeklyBoardPlay", "JOUER LE DÉFI ACTUEL  ›", "PLAY CURRENT CHALLENGE  ›", true, {{1344, 134}, {480, 60}},
                     {{650, 88}, {314, 50}});
    play->pressed.connect(this, [this] {
        if (WeeklyService* s = service()) s->play();
    });
    text_at(f, "WeeklyBoardPodium", "PODIUM FINAL · 1er +300 XP · 2e +200 XP · 3e +100 XP · Ex æquo : même bonus",
            "FINAL PODIUM · 1st +300 XP · 2nd +200 XP · 3rd +100 XP · Tied ranks: same bonus", 22, {{32, 206}, {1792, 32}},
            home::GLYPH, true, PHONE_TEXT, {{16, 146}, {948, 28}});
    // The heads stand over the columns of the rows (at 10 + the widths and gaps of refresh_table).
    text_at(f, "WeeklyHeadRank", "RANG", "RANK", 22, {{52, 246}, {160, 30}}, home::GLYPH, true, PHONE_TEXT, {{28, 178}, {118, 26}});
    text_at(f, "WeeklyHeadDriver", "PILOTE", "DRIVER", 22, {{232, 246}, {800, 30}}, home::GLYPH, true, PHONE_TEXT, {{158, 178}, {440, 26}});
    text_at(f, "WeeklyHeadBest", "MEILLEURE TENTATIVE", "PERSONAL BEST", 22, {{1100, 246}, {700, 30}}, home::GLYPH, true, PHONE_TEXT,
            {{610, 178}, {350, 26}});
    auto list_panel = std::make_unique<Panel>("WeeklyRowsPanel");
    list_panel->style = home::surface();
    Control* holder = placed(home::child_at(f, std::move(list_panel), {{32, 280}, {1792, 330}}), {{16, 206}, {948, 168}});
    holder->mouse_filter = MouseFilter::Ignore;
    auto scroll = std::make_unique<TouchScroll>("WeeklyRowsScroll");
    // Rows only scroll vertically; their columns are sized to fit the width.
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    Control* sc = placed(home::child_at(*holder, std::move(scroll), {{10, 8}, {1772, 314}}), {{8, 6}, {932, 156}});
    rows = static_cast<ScrollContainer*>(sc)->add(std::make_unique<VBoxContainer>("WeeklyRows"));
    rows->size_flags_horizontal = size_flags::ExpandFill;
    own = text_at(f, "WeeklyOwn", "", "", 24, {{32, 620}, {1792, 40}}, home::GLYPH, true, PHONE_TEXT, {{16, 380}, {948, 30}});
    own->set_clip_text(true);
    own->set_text_overrun(Label::Overrun::Ellipsis);
    previous = button_at(f, "WeeklyPrevious", "‹ PRÉCÉDENT", "‹ PREVIOUS", false, {{32, 668}, {280, 58}}, {{16, 414}, {160, 46}});
    previous->pressed.connect(this, [this] {
        WeeklyService* s = service();
        // Goes back 20 rows: from offset 40 to 20, while an offset of 10 stops at 0.
        if (s) s->load_board(s->selected_week, std::max<std::int64_t>(0, records::get_int(s->board, "offset") - PAGE_ROWS));
    });
    counter = text_at(f, "WeeklyCounter", "", "", 22, {{330, 678}, {1196, 40}}, ui_style::PAPER, false, PHONE_TEXT, {{186, 410}, {608, 52}});
    counter->horizontal_alignment = HorizontalAlignment::Center;
    counter->set_autowrap(true);
    next = button_at(f, "WeeklyNext", "SUIVANT ›", "NEXT ›", false, {{1544, 668}, {280, 58}}, {{804, 414}, {160, 46}});
    next->pressed.connect(this, [this] {
        WeeklyService* s = service();
        if (!s) return;
        const auto n = records::as_integer(s->board.value("next_offset", Record()));
        // An absent or non-integer `next_offset` means there is no further page, and the press
        // does nothing. `refresh_table` disables the button in the same case.
        if (n) s->load_board(s->selected_week, *n);
    });
    status = text_at(f, "WeeklyStatus", "", "", 21, {{32, 736}, {1792, 96}}, ui_style::PAPER, false, PHONE_TEXT, {{16, 466}, {948, 52}});
}

// Runs at each resize. The placements are rewritten only when the layout kind changes; otherwise
// just the frame's scale and position move.
void WeeklyPage::lay_out() {
    const Vector2 area = size();
    // The page can be resized before it has an area; a zero width or height would give the frame a
    // scale of 0.
    if (!frame_ || area.x <= 0 || area.y <= 0) return;
    const bool phone = area.y < PHONE_HEIGHT;
    // `laid_out_` forces the first pass, when `phone_` may already match and nothing has been
    // applied yet.
    if (phone != phone_ || !laid_out_) {
        phone_ = phone;
        laid_out_ = true;
        apply_placements();
        // The board's rows take the frame's sizes; they are rebuilt after this layout, not inside it.
        if (leaderboard && service())
            if (SceneTree* t = tree()) t->call_deferred(this, [this] { refresh(); });
    }
    const Vector2 design = design_size();
    // The smaller ratio keeps the whole frame visible. The desk frame on an area of 1920 by 1080
    // gets min(1.034, 1.277) = 1.034, is about 875 high and leaves a margin of about 102 above and
    // below.
    const float s = std::min(area.x / design.x, area.y / design.y);
    frame_->scale = {s, s};
    frame_->set_position({(area.x - design.x * s) * 0.5f, (area.y - design.y * s) * 0.5f});
    frame_->set_size(design);
}

// The schedule that the title and the clock describe. The leaderboard may show a past week, so it
// prefers the schedule that came with its board and uses the current one until a board brings its
// own.
Record WeeklyPage::shown_window() const {
    WeeklyService* s = service();
    if (!s) return Record::object();
    if (leaderboard) {
        const Record w = records::get_record(s->board, "schedule");
        if (!w.empty()) return w;
    }
    return s->schedule;
}

// Names the stage of the shown week. With an end at 1000 and `finalizes_at` at 1600, a time of 900
// gives a countdown of 100, 1200 gives "Finalizing" and 1600 gives "Closed". A missing or zero end
// gives no text at all.
std::string WeeklyPage::clock_text() const {
    WeeklyService* s = service();
    if (!s) return "";
    const Record w = shown_window();
    const std::int64_t ends = records::as_integer(w.value("ends_at", Record())).value_or(0);
    const std::int64_t now = s->server_now();
    if (ends <= 0) return "";
    if (now < ends) return txt("Fin dans ", "Ends in ") + WeeklyService::countdown(ends - now);
    // On the leaderboard, an ended week that is not frozen reads as validating whatever
    // `finalizes_at` says, so this test comes before the final date.
    if (leaderboard && !records::get_bool(w, "frozen")) return txt("Validation des résultats", "Validating results");
    // Without a final date the end itself is used, so the week reads as closed as soon as it ends.
    const std::int64_t final_at = records::as_integer(w.value("finalizes_at", Record())).value_or(ends);
    return now >= final_at ? txt("Clôturé", "Closed") : txt("Clôture en cours", "Finalizing");
}

// Rewrites everything from the service's state, so it can be called at any time and as often as
// needed. It does nothing before the frame exists or without a service.
void WeeklyPage::refresh() {
    WeeklyService* s = service();
    if (!s || !frame_) return;
    // Fixed texts are chosen again each time, which is how a change of language reaches them.
    for (const Bilingual& t : texts_) {
        if (auto* l = dynamic_cast<Label*>(t.control)) l->set_text(txt(t.fr, t.en));
        if (auto* b = dynamic_cast<Button*>(t.control)) b->set_text(txt(t.fr, t.en));
    }
    const Record challenge = records::get_record(shown_window(), "challenge");
    const std::string name = localized(records::get_record(challenge, "title"));
    // Until a schedule with a title arrives, the page shows a general title.
    title->set_text(upper(name.empty() ? txt("Défi de la semaine", "Weekly challenge") : name));
    // A press on JOUER answers at once, even while the server is slow to reply.
    // A notice may be a text kept in French (a reason another part wrote): it reads in the page's language.
    status->set_text(!s->notice.empty() ? translation::translate(s->notice)
                     : s->launching     ? txt("Lancement du défi… attends la réponse du serveur.",
                                              "Starting the challenge… waiting for the server.")
                                        : s->attempt_message());
    play->set_disabled(!s->play_action_available());
    if (leaderboard) {
        refresh_archive();
        // Must come after the status is written above, because the table replaces that text in
        // some cases.
        refresh_table();
    } else {
        refresh_challenge(records::get_record(s->schedule, "challenge"));
    }
    clock->set_text(clock_text());
}

void WeeklyPage::refresh_challenge(const Record& challenge) {
    // No challenge is known yet: the service's waiting line takes the description's place, and
    // texts left from an earlier challenge are cleared.
    if (challenge.empty()) {
        description->set_text(service() ? service()->waiting_line() : txt("Connexion au défi…", "Connecting to the challenge…"));
        loan->set_text("");
        conditions->set_text("");
        preview->set_texture(home::art("assets/modes/coliseum.webp"));
        return;
    }
    description->set_text(localized(records::get_record(challenge, "description")));
    // Clamped as a 64-bit value and only then narrowed, so an out of range number lands on the
    // first or last vehicle instead of wrapping to another one.
    const int vehicle = static_cast<int>(std::clamp<std::int64_t>(records::get_int(challenge, "vehicle"), 0, vehicle_catalog::COUNT - 1));
    // The vehicle's display name as the garage and the store show it (FUSÉE reads ROCKET in English).
    const std::string name(vehicle_catalog::NAMES[static_cast<std::size_t>(vehicle)]);
    loan->set_text(txt("VÉHICULE PRÊTÉ · ", "LOAN VEHICLE · ") + txt(name, translation::translate(name)) + "\n" +
                   txt("Prêté pour ce défi uniquement : tes propres véhicules ne changent pas.",
                       "Lent for this challenge only: your own vehicles stay unchanged."));
    conditions->set_text(txt("Tentatives illimitées. Meilleure performance conservée.\nBadges dans Réussites › Défis. Bonus après clôture.\n"
                             "Connexion requise · Résultats validés par le serveur.",
                             "Unlimited attempts. Your personal best is kept.\nBadges in Achievements › Challenges. Bonus after closing.\n"
                             "Connection required · Results verified by the server."));
    const bool coliseum = records::get_text(challenge, "mode") == "coliseum";
    // Every mode other than "coliseum" gets the paddock picture.
    preview->set_texture(home::art(coliseum ? "assets/modes/coliseum.webp" : "assets/progression/paddock.png"));
}

void WeeklyPage::refresh_archive() {
    WeeklyService* s = service();
    const auto current = records::as_integer(s->schedule.value("week", Record()));
    // Without a valid current week the list is left as it was, since its range is counted back
    // from that week.
    if (!current || *current < 0) return;
    archive->clear_items();
    // Both ends are included, so the list holds `HISTORY_WEEKS` + 1 weeks once that many exist.
    // Before that it starts at week 0, which is shown as "Week 1".
    const std::int64_t oldest = std::max<std::int64_t>(0, *current - catalogue_data::HISTORY_WEEKS);
    // Stays at -1, no item, when the selected week is outside the listed range.
    int selected = -1;
    for (std::int64_t week = *current; week >= oldest; --week) {
        const std::string head = week == *current ? txt("Cette semaine · ", "This week · ")
                                                  : printf_text(txt("Semaine %lld · ", "Week %lld · "), week + 1);
        // Titles come round again every `ENTRY_COUNT` weeks, so two items may share one; the week
        // number kept as the id tells them apart.
        archive->add_item(head + catalogue_data::title(static_cast<int>(week % catalogue_data::ENTRY_COUNT), english()),
                          static_cast<int>(week));
        if (week == s->selected_week) selected = archive->item_count() - 1;
    }
    archive->select(selected);
    archive->set_disabled(s->board_busy);
}

// Rebuilds the rows, then the driver's own line, the pager and the status from the loaded board.
// An empty board is valid input and gives the empty message, zero counts and disabled page
// buttons.
void WeeklyPage::refresh_table() {
    WeeklyService* s = service();
    // The rows are plain labels, nothing of theirs is running now: they go at once. (Queued for
    // freeing and then taken out of the tree, they were never freed: the tree frees only queued
    // nodes that still have a parent.)
    while (rows->child_count() > 0) rows->remove_child(rows->child(rows->child_count() - 1));
    const Record list = records::get_list(s->board, "rows");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Record& row = list[i];
        const bool self = records::get_bool(row, "self");
        const Color colour = self ? ui_style::ORANGE : ui_style::PAPER;
        auto line = std::make_unique<HBoxContainer>("WeeklyRow" + std::to_string(i));
        // The widths and two gaps must fit the scroll area: 180 + 860 + 700 + 24 = 1764 of 1772 on
        // the desk, and 118 + 440 + 340 + 24 = 922 of 932 on the phone. A change here also moves
        // the columns away from their heads in `build_board`.
        line->separation = 12;
        auto add = [&](const std::string& value, float width, bool clip) {
            auto l = ui_style::label(value, phone_ ? PHONE_TEXT : 22, false, colour);
            l->auto_translate = false;
            l->set_custom_minimum_size({width, phone_ ? 30.0f : 34.0f});
            if (clip) {
                l->set_clip_text(true);
                l->set_text_overrun(Label::Overrun::Ellipsis);
            }
            line->add(std::move(l));
        };
        add(std::to_string(records::get_int(row, "rank")), phone_ ? 118 : 180, false);
        add(records::get_text(row, "name") + (self ? txt(" · TOI", " · YOU") : ""), phone_ ? 440 : 860, true);
        add(WeeklyService::score_text(records::get_record(row, "score")), phone_ ? 340 : 700, true);
        rows->add(std::move(line));
    }
    // An empty list has three meanings, tested in this order: still loading, a notice to report,
    // or a week without any attempt.
    if (list.empty()) {
        std::string message = s->board_busy ? txt("Chargement du classement…", "Loading leaderboard…")
                              : !s->notice.empty()
                                  ? translation::translate(s->notice)
                                  : txt("Aucune tentative classée. À toi d’ouvrir la compétition !",
                                        "No ranked attempt yet. Be the first to compete!");
        auto l = ui_style::label(message, phone_ ? PHONE_TEXT : 22, false, ui_style::PAPER);
        l->set_name("WeeklyRowsEmpty");
        l->auto_translate = false;
        l->set_autowrap(true);
        l->size_flags_horizontal = size_flags::ExpandFill;
        rows->add(std::move(l));
    }
    std::string own_text;
    // Without a board the line stays empty, since it is not yet known whether the driver is
    // ranked.
    if (!s->board.empty()) {
        const Record mine = s->board.value("own", Record());
        if (mine.is_object())
            own_text = printf_text(txt("TON RANG · %lld  —  ", "YOUR RANK · %lld  —  "), records::get_int(mine, "rank")) +
                       WeeklyService::score_text(records::get_record(mine, "score"));
        else
            own_text = txt("Tu n’es pas encore classé sur ce défi.", "You have no ranked result for this challenge yet.");
        // Only the "credited" and "pending" states add a text; any other state or a missing reward
        // leaves the line as it is.
        const Record reward = s->board.value("reward", Record());
        if (reward.is_object() && records::get_text(reward, "state") == "credited")
            own_text += printf_text(txt(" · Bonus crédité : +%lld XP", " · Bonus credited: +%lld XP"), records::get_int(reward, "gain"));
        else if (reward.is_object() && records::get_text(reward, "state") == "pending")
            own_text += txt(" · Bonus en cours de crédit", " · Bonus being credited");
    }
    own->set_text(own_text);
    const std::int64_t offset = records::get_int(s->board, "offset");
    // Both buttons are off while a board is loading, so a second press cannot ask for another page
    // meanwhile.
    previous->set_disabled(s->board_busy || offset <= 0);
    next->set_disabled(s->board_busy || !records::as_integer(s->board.value("next_offset", Record())));
    const std::int64_t total = records::get_int(s->board, "total");
    std::string count = printf_text(txt("%lld pilotes · Ta meilleure tentative est conservée", "%lld drivers · Your personal best is retained"), total);
    // The range appears only when there is more than one page. Offset 40 of 53 drivers reads
    // "41–53 / 53", the end being held to the total.
    if (total > PAGE_ROWS) count += printf_text(" · %lld–%lld / %lld", offset + 1, std::min(offset + PAGE_ROWS, total), total);
    counter->set_text(count);
    // Loading takes over the status line, and a loaded board without a notice shows the ranking
    // rule. In the other cases the text written by `refresh` stays, so a notice is not covered.
    if (s->board_busy)
        status->set_text(txt("Actualisation du classement…", "Refreshing leaderboard…"));
    else if (!s->board.empty() && s->notice.empty())
        status->set_text(txt("Rang global : masquer ou bloquer un pilote ne change pas le podium. Les performances identiques partagent le même rang.",
                             "Global rank: hiding or blocking a driver does not change the podium. Equal performances share a rank."));
}

// The elapsed time is not used: the clock is worked out anew from the service's time at each
// frame, so it cannot drift. `clock` is null until `setup` has run.
void WeeklyPage::process(double) {
    if (!is_visible_in_tree() || !clock) return;
    clock->set_text(clock_text());
    // Availability can change without a `changed` signal, so the button is checked here as well as
    // in `refresh`.
    if (WeeklyService* s = service()) play->set_disabled(!s->play_action_available());
}

}  // namespace velkstra::game
