/*
 * Shows a pilot's badges as a filterable grid of cards, or the per-vehicle records in that same
 * grid. setup() builds the fixed widgets and must come before refresh(), which does nothing
 * without an owner. A pressed chip goes through select_filter(), which stores the choice and calls
 * refresh(); that rebuilds the chips, reads the ledger, keeps the compatible achievements, sorts
 * them and makes the cards. The state filter is kept by the owner as a French label, and refresh()
 * reads it back from there. Rebuilds asked for by a button are deferred while in the tree, because
 * they remove that very button.
 */
#include "game/badges/badge_browser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/badges/badge_card.hpp"
#include "game/badges/badge_catalogue.hpp"
#include "game/badges/badge_identity.hpp"
#include "game/badges/badge_scroll.hpp"
#include "game/badges/badge_theme.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/numbers.hpp"
#include "game/core/text.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/next_objective.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// One chip. `filter` and `value` are compared as exact text with the stored filters and the
// achievement lists, accents included ("Forêt", "Base Sélène"), while `fr` and `en` are only what
// the player reads. Changing a label is harmless; changing a value also means changing the tests
// in compatible(). The value "all" stands for no restriction.
struct Choice {
    const char* filter;
    const char* value;
    const char* fr;
    const char* en;
};

// The chips of every filter, in the order they show.
const Choice CHOICES[] = {
    {"state", "all", "Toutes", "All"},
    {"state", "in_progress", "En cours", "In progress"},
    {"state", "obtained", "Obtenues", "Earned"},
    {"state", "records", "Records", "Records"},
    {"mode", "all", "Tous les modes", "All modes"},
    {"mode", "king", "King", "King"},
    {"mode", "coliseum", "Coliseum", "Coliseum"},
    {"mode", "fugitive", "Fugitif", "Fugitive"},
    {"mode", "weekly", "Défis", "Challenges"},
    {"family", "all", "Toutes les familles", "All families"},
    {"family", "parcours", "Parcours", "Career"},
    {"family", "maitrise", "Maîtrise", "Mastery"},
    {"family", "exploration", "Exploration", "Exploration"},
    {"family", "combat", "Combat", "Combat"},
    {"family", "survie", "Survie", "Survival"},
    {"family", "reseau", "Réseau", "Network"},
    {"session", "all", "Toutes les sessions", "All sessions"},
    {"session", "solo", "Solo", "Solo"},
    {"session", "lan", "Local", "Local"},
    {"session", "online", "En ligne", "Online"},
    {"track", "all", "Tous les circuits", "All tracks"},
    {"track", "Docks", "Docks", "Docks"},
    {"track", "Carrière", "Carrière", "Quarry"},
    {"track", "Canyon", "Canyon", "Canyon"},
    {"track", "Base Sélène", "Base Sélène", "Lunar Base"},
    {"track", "Glacier", "Glacier", "Glacier"},
    {"track", "Forêt", "Forêt", "Forest"},
    {"track", "Terre", "Terre", "Earth"},
    {"vehicle", "all", "Tous les véhicules", "All vehicles"},
    {"vehicle", "Puce", "Puce", "Puce"},
    {"vehicle", "Bélier", "Bélier", "Bélier"},
    {"vehicle", "Gecko", "Gecko", "Gecko"},
    {"vehicle", "Fusée", "Fusée", "Fusée"},
    {"vehicle", "Bison", "Bison", "Bison"},
};

// Gives text for an id that may be stored as a string or as a number: "7" and 7 both become "7",
// so they compare equal. Null becomes empty, and anything else falls back to its serialized form.
std::string id_text(const Record& v) {
    if (v.is_string()) return v.get<std::string>();
    if (const auto whole = numbers::whole(v)) return std::to_string(*whole);
    return v.is_null() ? "" : v.dump();
}

// A missing key and a record that is not an object both read as empty text, so callers can compare
// without checking first.
std::string field(const Record& r, const char* key) { return r.is_object() && r.contains(key) ? id_text(r[key]) : ""; }

// A missing or malformed list holds nothing, and entries that are not strings are skipped rather
// than converted.
bool list_has(const Record& r, const char* key, const std::string& value) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_array()) return false;
    for (const Record& v : r[key])
        if (v.is_string() && v.get<std::string>() == value) return true;
    return false;
}

// Missing, malformed and empty lists all count as empty. compatible() reads that as "no
// restriction" for tracks and vehicles.
bool list_empty(const Record& r, const char* key) {
    return !r.is_object() || !r.contains(key) || !r[key].is_array() || r[key].empty();
}

// The tolerance is absolute up to a magnitude of 1 and relative to `a` above it: 0.500000 and
// 0.500004 count as equal, 0.50 and 0.51 do not. The exact test comes first because two equal
// infinities have a difference of NaN, which would fail the second test.
bool nearly_equal(double a, double b) { return a == b || std::abs(a - b) < 0.00001 * std::max(1.0, std::abs(a)); }

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves the origin to 0000-03-01. With years starting in March the leap day falls at the end
    // of the year, so month lengths need no leap-year case. Day 0 becomes 719468, which gives era
    // 4, day 135080 of the era, year 369 of the era and day 306 of that year, hence 1970-01-01.
    z += 719468;
    // An era is 400 years, or 146097 days. Integer division rounds toward zero, so negative days
    // are shifted first to round down: -1 must give era -1, not 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here: 0 is March, 10 is January and 11 is February. The two lines
    // below turn that back into a day of the month and a usual month number.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a March-based year but open the next civil one, so they add 1 to
    // the year.
    y += m <= 2;
}

// Display order of the groups, smallest first: in progress, earned, everything else, upcoming. An
// equipped badge that is earned falls in group 1 through `earned`, since its state text is
// "equipped" and not "obtained".
int group_of(const BadgeBrowser::Row& r) {
    if (r.state == "in_progress") return 0;
    if (r.earned) return 1;
    if (r.state == "upcoming") return 3;
    return 2;
}

// Progress toward the target: 15 out of 60 gives 0.25. A missing target counts as 1, and a target
// of zero or less returns the raw value instead of dividing. The result is not capped at 1.
double ratio_of(const BadgeBrowser::Row& r) {
    const double target = numbers::finite(r.definition.value("target", Record(1))).value_or(1.0);
    return target > 0.0 ? r.value / target : r.value;
}

}  // namespace

// refresh() and on_equip() reach the active profile, its ledger, the catalogue and the equipped
// badge only through these callables, so replacing one changes the source without touching the
// view. They are called without a check, so none may be left empty.
BadgeBrowser::BadgeBrowser() : VBoxContainer("BadgeBrowser") {
    active_pilot = [] { return profiles::active(); };
    ledger_of = [](const std::string& id) { return achievements::data(id); };
    catalog = [] { return achievements::catalog(); };
    metric = [](const Record& ledger, std::string_view key) { return achievements::metric(ledger, key); };
    objective_sentence = [](const Record& ledger, const std::string& pilot, bool english) {
        return next_objective::description(next_objective::displayed(ledger, pilot), english);
    };
    equipped_badge = [](const Record& ledger, const std::string& pilot) { return badge_identity::badge(ledger, pilot); };
    equip = [](const std::string& badge, const std::string& pilot, const Record& ledger) {
        return badge_identity::equip(badge, pilot, ledger);
    };
    separation = 10;
    mouse_filter = MouseFilter::Stop;
}

// These labels are what the owner stores, in French whatever the display language, and they are
// not always the chip's text: the "obtained" chip reads "Obtenues" while the label is
// "Débloquées". A new state needs a case here and in state_of_label(), or it comes back as "all".
std::string BadgeBrowser::state_label(const std::string& state) {
    if (state == "in_progress") return "En cours";
    if (state == "obtained") return "Débloquées";
    if (state == "records") return "Records";
    return "Toutes";
}

// Inverse of state_label(). It also accepts the chip wording "Obtenues", and an unknown or empty
// label means no state filter.
std::string BadgeBrowser::state_of_label(const std::string& label) {
    if (label == "En cours") return "in_progress";
    if (label == "Débloquées" || label == "Obtenues") return "obtained";
    if (label == "Records") return "records";
    return "all";
}

void BadgeBrowser::draw() { draw_rect(Rect2({}, size()), badge_theme::BG); }

void BadgeBrowser::setup(BadgeBrowserOwner& owner) {
    owner_ = &owner;
    // The language is read here and kept, so a later change of language shows only after another
    // setup(). Texts are chosen in that language by the code itself, which is why automatic
    // translation is switched off on these controls.
    english_ = translation::english();
    auto_translate = false;
    while (!children().empty()) remove_child(children().back().get());

    count = add(ui_style::label("", 24, true, badge_theme::INK));
    count->set_name("BadgeCount");
    objective_note_ = add(ui_style::label("", 15, false, badge_theme::MUTED));
    objective_note_->set_name("BadgeObjective");
    objective_note_->set_autowrap(true);
    weekly_note_ = add(ui_style::label("", 15, false, badge_theme::MUTED));
    weekly_note_->set_name("BadgeWeekly");
    weekly_note_->set_autowrap(true);
    weekly_note_->tooltip_text =
        txt("Les semaines n’ont pas besoin d’être consécutives. Bonus du podium après clôture ; même bonus pour les pilotes ex æquo au même rang.",
            "Weeks need not be consecutive. Podium bonuses arrive after closing; tied ranks receive the same reward.");
    filter_rows_ = emplace_child<VBoxContainer>("BadgeFilters");
    filter_rows_->separation = 6;
    scroll = emplace_child<BadgeScroll>("BadgeScroll");
    scroll->size_flags_vertical = size_flags::ExpandFill;
    grid = scroll->column()->emplace_child<GridContainer>("BadgeGrid");
    grid->h_separation = 12;
    grid->v_separation = 12;
    grid->mouse_filter = MouseFilter::Pass;
    grid->size_flags_horizontal = size_flags::ExpandFill;
    // The empty message shares the scrolled column with the grid and sits below it. It stays
    // hidden until refresh() or build_records() finds nothing to show.
    empty_ = scroll->column()->add(ui_style::label("", 16, false, badge_theme::MUTED));
    empty_->set_name("BadgeEmpty");
    empty_->set_autowrap(true);
    empty_->hide();
    badge_theme::apply(*this);
    for (Control* c : std::initializer_list<Control*>{this, count, objective_note_, weekly_note_, empty_}) c->auto_translate = false;
    resized.connect(this, [this] { update_columns(); });
}

void BadgeBrowser::update_columns() {
    if (!grid) return;
    // A column takes 280 units, of which 12 are the gap. The last column has no gap after it,
    // hence the 12 added to the width: 828 gives 3 columns and 827 gives 2. At least one column is
    // kept, even before the first layout when the width may be 0.
    grid->columns = std::max(1, static_cast<int>(std::floor((size().x + 12.0f) / 280.0f)));
    grid->update_minimum_size();
}

void BadgeBrowser::scroll_to_top() {
    // Without a tree there is no queue to defer to, so the position is reset at once.
    if (!tree()) {
        if (scroll) scroll->set_scroll_vertical(0);
        return;
    }
    tree()->call_deferred(this, [this] {
        if (scroll) scroll->set_scroll_vertical(0);
    });
}

void BadgeBrowser::add_strip(Control& row, const std::string& key, const std::string& current) {
    auto* strip = row.emplace_child<TouchScroll>("Strip_" + key);
    strip->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    strip->horizontal_scroll_mode = ScrollContainer::ScrollMode::NeverShow;
    strip->size_flags_horizontal = size_flags::ExpandFill;
    auto* chips = strip->emplace_child<HBoxContainer>("Chips_" + key);
    chips->separation = 8;
    chips->mouse_filter = MouseFilter::Pass;
    for (const Choice& c : CHOICES) {
        if (key != c.filter) continue;
        std::unique_ptr<Button> chip = ui_style::button(english_ ? c.en : c.fr, false, 15);
        chip->set_name(std::string("Chip_") + c.filter + "_" + c.value);
        chip->auto_translate = false;
        chip->set_custom_minimum_size({0, 40});
        badge_theme::style_button(*chip);
        const bool active = current == c.value;
        chip->set_style_normal(badge_theme::chip(active));
        chip->style_hover = active ? badge_theme::chip(true) : badge_theme::box(badge_theme::PANEL, badge_theme::CYAN, 1, 18);
        chip->style_pressed = badge_theme::chip(true);
        chip->font_color = active ? badge_theme::CYAN : badge_theme::INK;
        const std::string filter = c.filter, value = c.value;
        // select_filter() ends in a rebuild that removes this chip, so in the tree it runs after
        // the signal is finished. The key and value are captured as copies because the call
        // outlives this function.
        chip->pressed.connect(this, [this, filter, value] {
            if (tree()) tree()->call_deferred(this, [this, filter, value] { select_filter(filter, value); });
            else select_filter(filter, value);
        });
        chips->add(std::move(chip));
    }
}

void BadgeBrowser::build_filter_rows() {
    while (!filter_rows_->children().empty()) filter_rows_->remove_child(filter_rows_->children().back().get());
    auto* first = filter_rows_->emplace_child<HBoxContainer>("FilterRowState");
    first->separation = 12;
    add_strip(*first, "state", filters.state);
    add_strip(*first, "mode", filters.mode);
    auto* second = filter_rows_->emplace_child<HBoxContainer>("FilterRowFamily");
    second->separation = 12;
    // This row also holds the toggle of the extra filters, so the weekly mode hides both.
    // select_filter() closes the extra rows on entering that mode, otherwise they would stay open
    // with no button to close them.
    second->set_visible(filters.mode != "weekly");
    add_strip(*second, "family", filters.family);
    std::unique_ptr<Button> toggle = ui_style::button(more_open ? txt("Filtres −", "Filters −") : txt("Filtres +", "Filters +"), false, 15);
    toggle->set_name("FiltersToggle");
    toggle->auto_translate = false;
    toggle->set_custom_minimum_size({0, 40});
    badge_theme::style_button(*toggle);
    toggle->pressed.connect(this, [this] {
        // Only the filter rows are rebuilt: opening or closing them changes no filter value, so
        // the cards stay valid. The call is deferred for the same reason as a chip's, since the
        // toggle itself is removed.
        auto flip = [this] {
            more_open = !more_open;
            build_filter_rows();
        };
        if (tree()) tree()->call_deferred(this, flip);
        else flip();
    });
    second->add(std::move(toggle));
    if (more_open) {
        for (const char* key : {"session", "track", "vehicle"}) {
            auto* row = filter_rows_->emplace_child<HBoxContainer>(std::string("FilterRow_") + key);
            const std::string& current = std::string(key) == "session" ? filters.session
                                         : std::string(key) == "track" ? filters.track
                                                                       : filters.vehicle;
            add_strip(*row, key, current);
        }
    }
}

void BadgeBrowser::select_filter(const std::string& key, const std::string& value) {
    // Finds the stored value for the key. An unknown key changes nothing and triggers no rebuild.
    std::string* slot = key == "state" ? &filters.state : key == "mode" ? &filters.mode : key == "family" ? &filters.family
                        : key == "session" ? &filters.session : key == "track" ? &filters.track
                        : key == "vehicle" ? &filters.vehicle : nullptr;
    if (!slot) return;
    // A state is simply chosen, so pressing the active one keeps it. The other filters toggle:
    // pressing "king" while it is active goes back to "all".
    if (key == "state") *slot = value;
    else *slot = *slot == value ? "all" : value;
    // The weekly mode hides the chips of these four filters. Left as they were, they would go on
    // removing cards with nothing on screen to clear them. The state filter remains visible and is
    // kept.
    if (key == "mode" && filters.mode == "weekly") {
        more_open = false;
        filters.family = filters.session = filters.track = filters.vehicle = "all";
    }
    // Must come before refresh(), which replaces filters.state with the owner's label; in the
    // other order the new choice would be lost.
    if (owner_) owner_->filter = state_label(filters.state);
    refresh();
}

// Tells whether a catalogue entry passes every filter except the state, which refresh() tests
// because it depends on the pilot's ledger.
bool BadgeBrowser::compatible(const Record& v) const {
    const std::string& mode = filters.mode;
    if (mode == "weekly" && field(v, "mode") != "weekly") return false;
    if ((mode == "king" || mode == "coliseum" || mode == "fugitive") && !list_has(v, "modes", mode)) return false;
    if (filters.family != "all" && field(v, "family") != filters.family) return false;
    // Sessions are strict: an entry without a session list fails as soon as a session is chosen,
    // unlike tracks and vehicles, where an empty list accepts any choice.
    if (filters.session != "all" && !list_has(v, "sessions", filters.session)) return false;
    // An entry without tracks accepts any of them, but the mode played there must still match.
    // With no tracks and only "king" in its modes, an entry passes for Canyon and fails for Terre,
    // which asks for "coliseum".
    if (filters.track != "all") {
        const std::string& t = filters.track;
        if (!list_empty(v, "tracks") && !list_has(v, "tracks", t)) return false;
        if (t == "Terre" && !list_has(v, "modes", "coliseum")) return false;
        if ((t == "Docks" || t == "Carrière" || t == "Canyon" || t == "Base Sélène" || t == "Forêt") && !list_has(v, "modes", "king"))
            return false;
    }
    if (filters.vehicle != "all" && !list_empty(v, "vehicles") && !list_has(v, "vehicles", filters.vehicle)) return false;
    return true;
}

// Gives the sentence for the card's availability label, or nothing when the origin is not
// "proposal_v2". The tests run from most to least specific and the first match wins: an entry
// whose only session is "online" gets the online sentence whatever its id, while one listing
// "online" and "lan" goes on to the id tests.
std::string BadgeBrowser::upcoming_reason(const Record& v) const {
    if (field(v, "origin") != "proposal_v2") return "";
    const Record sessions = v.value("sessions", Record());
    if (sessions.is_array() && sessions.size() == 1 && sessions[0] == Record("online"))
        return txt("Disponible après activation des résultats en ligne.", "Available when online results are enabled.");
    const std::string id = field(v, "id");
    if (id == "vehicle_newcomer_mastery") return txt("Disponible avec un nouveau véhicule homologué.", "Available with a new eligible vehicle.");
    if (id == "explore_all_king_tracks" || id == "vehicle_mastery_5")
        return txt("Condition en cours de rapprochement avec les réussites existantes.", "Goal being reconciled with existing achievements.");
    return txt("Disponible après activation de la progression de ce mode.", "Available when progression for this mode is enabled.");
}

// Turns a ledger date into text. Numbers are milliseconds since 1970 and become a fixed-width UTC
// date and time, so comparing two of them as text also compares them in time. Strings pass through
// unchanged and null gives empty text.
std::string BadgeBrowser::earned_date(const Record& value) {
    if (value.is_number()) {
        const double ms = value.get<double>();
        // Year 1 to year 9999 only; anything else (NaN, infinities, past int64) is no date.
        constexpr double FIRST = -62135596800.0, LAST = 253402300799.0;
        if (!std::isfinite(ms)) return "";
        // Rounds down rather than toward zero, so -1 ms belongs to second -1. The range is checked
        // while the value is still a double, because converting one that does not fit in an
        // integer is undefined.
        const double seconds = std::floor(ms / 1000.0);
        if (seconds < FIRST || seconds > LAST) return "";
        const auto s = static_cast<std::int64_t>(seconds);
        std::int64_t days = s / 86400, rest = s % 86400;
        // Division rounds toward zero, so a moment before 1970 leaves a negative remainder. Second
        // -1 gives day 0 and rest -1, corrected to day -1 and rest 86399: 1969-12-31T23:59:59.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        std::int64_t y = 0;
        unsigned m = 0, d = 0;
        civil_from_days(days, y, m, d);
        char out[40];
        std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                      static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
        return out;
    }
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

void BadgeBrowser::sort_rows(std::vector<Row>& rows) {
    // Ratios compare "nearly equal", which is no strict ordering: rows are inserted one at a time
    // before the first row they precede, which never misbehaves.
    auto before = [](const Row& a, const Row& b) {
        // Groups come first, then progress for the rows in progress only, then the latest date,
        // then the id in ascending order. Ratios that are nearly equal count as a tie and fall
        // through to the date and id.
        const int ga = group_of(a), gb = group_of(b);
        if (ga != gb) return ga < gb;
        if (ga == 0) {
            const double ra = ratio_of(a), rb = ratio_of(b);
            if (!nearly_equal(ra, rb)) return ra > rb;
        }
        if (a.date != b.date) return a.date > b.date;
        return field(a.definition, "id") < field(b.definition, "id");
    };
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (Row& r : rows) {
        // A row goes after every row it does not precede, so full ties keep the catalogue's order.
        auto at = sorted.begin();
        while (at != sorted.end() && !before(r, *at)) ++at;
        sorted.insert(at, std::move(r));
    }
    rows = std::move(sorted);
}

void BadgeBrowser::build_records(const Record& ledger) {
    // The records are kept per vehicle only, so choosing a track or a session leaves nothing to
    // show. A mode other than "king" or a family other than "maitrise" does the same.
    const bool shown = (filters.mode == "all" || filters.mode == "king") && (filters.family == "all" || filters.family == "maitrise") &&
                       filters.session == "all" && filters.track == "all";
    int made = 0;
    if (shown) {
        const Record records = records::get_record(ledger, "records");
        for (int i = 0; i <= 4; ++i) {
            const std::string name(vehicle_catalog::NAMES[static_cast<std::size_t>(i)]);
            if (filters.vehicle != "all" && text::to_lower(name) != text::to_lower(filters.vehicle)) continue;
            const std::string key = std::to_string(i);
            // The ledger keys a record by the vehicle's index as text, "0" to "4". A missing or
            // unusable record still gets a card, at 0, so the heading counts vehicles and not
            // records set.
            const double speed = records.contains(key) ? numbers::finite(records[key]).value_or(0.0) : 0.0;
            auto* card = grid->emplace_child<RecordCard>();
            card->configure(name, speed);
            ++made;
        }
    }
    char line[160];
    std::snprintf(line, sizeof line, english_ ? "YOUR RECORDS · %d vehicles" : "TES RECORDS · %d véhicules", made);
    count->set_text(line);
    empty_->set_text(txt("Aucun record détaillé pour ces filtres. Les anciens records ne distinguent pas les circuits et sessions.",
                         "No detailed record matches these filters. Historical records do not separate tracks or sessions."));
    empty_->set_visible(made == 0);
}

void BadgeBrowser::refresh() {
    if (!owner_) return;
    scroll->cancel();
    update_columns();
    // The owner's label is the reference for the state, so a change made on its side is picked up
    // here. It has to be read before the chips are built, since they highlight the current state.
    filters.state = state_of_label(owner_->filter);
    build_filter_rows();
    while (!grid->children().empty()) grid->remove_child(grid->children().back().get());
    rows_.clear();

    // Remembered so that on_equip() can tell whether the cards still belong to the active pilot.
    shown_profile = active_pilot();
    const Record ledger = ledger_of(shown_profile);
    const bool records_view = filters.state == "records";
    const bool weekly = filters.mode == "weekly";
    objective_note_->set_visible(!records_view && !weekly);
    if (objective_note_->is_visible())
        objective_note_->set_text(txt("PROCHAIN OBJECTIF · ", "NEXT OBJECTIVE · ") + objective_sentence(ledger, shown_profile, english_));
    weekly_note_->set_visible(weekly && !records_view);
    if (weekly_note_->is_visible()) {
        const Record w = records::get_record(ledger, "weekly");
        // A missing or unusable amount counts as 0. The bounds keep the number to 11 characters at
        // most, well within the buffer.
        const long long xp = std::clamp<std::int64_t>(numbers::int_or(w.value("xp", Record(0)), 0), -1'000'000'000, 1'000'000'000);
        char second[160];
        std::snprintf(second, sizeof second,
                      english_ ? "%lld challenge XP already included in your progression." : "%lld XP de défis déjà intégrés à ta progression.", xp);
        weekly_note_->set_text(txt("Badges : +25 / +50 / +100 XP · Podium final : +300 / +200 / +100 XP",
                                   "Badges: +25 / +50 / +100 XP · Final podium: +300 / +200 / +100 XP") +
                               "\n" + second);
    }

    const std::string equipped = equipped_badge(ledger, shown_profile);
    const Record unlocked = records::get_record(ledger, "unlocked");
    const Record all = catalog();
    if (all.is_array()) {
        for (const Record& achievement : all) {
            // The filters and the card use this display form, while the id looked up in the ledger
            // and the metric come from the raw achievement.
            Record visual = badge_catalogue::visual(achievement);
            if (!compatible(visual)) continue;
            const std::string id = field(achievement, "id");
            Row row;
            row.earned = unlocked.contains(id);
            const std::string key = field(achievement, "metric");
            const double value = metric(ledger, key);
            // A value that is not finite becomes 0, so the badge counts as not started and cannot
            // upset the sort.
            row.value = std::isfinite(value) ? value : 0.0;
            // Both tests use `earned` and the value instead of the state text, because an equipped
            // badge has a state of its own and would otherwise vanish from the "obtained" view.
            if (filters.state == "obtained" && !row.earned) continue;
            if (filters.state == "in_progress" && (row.earned || row.value <= 0.0)) continue;
            // The first match wins: equipped, then obtained, then in progress for any value above
            // 0, else locked. The empty-id test keeps an entry without an id from matching when no
            // badge is equipped.
            row.state = id == equipped && !id.empty() ? "equipped" : row.earned ? "obtained" : row.value > 0.0 ? "in_progress" : "locked";
            row.date = unlocked.contains(id) ? earned_date(unlocked[id]) : "";
            row.definition = std::move(visual);
            rows_.push_back(std::move(row));
        }
    }
    sort_rows(rows_);
    // rows_ is filled and sorted by now, but this view makes no badge cards from it:
    // build_records() fills the emptied grid and sets the heading and empty message itself.
    if (records_view) {
        build_records(ledger);
        scroll_to_top();
        return;
    }
    int earned = 0, upcoming = 0;
    const std::string locale = english_ ? "en" : "fr";
    for (const Row& row : rows_) {
        const std::string id = field(row.definition, "id");
        auto* card = grid->emplace_child<BadgeCard>("Badge_" + id);
        // The sort used the full date; the card gets its first 10 characters, so
        // "2024-05-17T08:30:00" shows as "2024-05-17".
        card->configure(row.definition,
                        Record{{"profile_id", shown_profile},
                               {"badge_id", id},
                               {"state", row.state},
                               {"value", row.value},
                               {"earned_date_label", text::left(row.date, 10)},
                               {"availability_label", upcoming_reason(row.definition)}},
                        shown_profile, locale);
        card->equip_requested.connect(this, [this](std::string profile, std::string badge) { on_equip(profile, badge); });
        if (row.earned) ++earned;
        if (row.state == "upcoming") ++upcoming;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  english_ ? "YOUR ACHIEVEMENTS · %d cards · %d earned · %d unavailable"
                           : "TES RÉUSSITES · %d fiches · %d obtenues · %d indisponibles",
                  static_cast<int>(rows_.size()), earned, upcoming);
    count->set_text(line);
    empty_->set_text(txt("Aucune réussite disponible pour ces filtres. Change de sélection pour retrouver tes objectifs.",
                         "No available achievements match these filters. Change your selection to find your goals."));
    empty_->set_visible(rows_.empty());
    scroll_to_top();
}

void BadgeBrowser::on_equip(const std::string& profile_id, const std::string& badge_id) {
    // Ignores a request from cards built for another pilot, or made after the active pilot
    // changed, and any request while the owner is blocked.
    if (!owner_ || profile_id != shown_profile || profile_id != active_pilot() || owner_->blocked()) return;
    // Read again instead of reusing the ledger of the last refresh(), which may be older than the
    // request.
    const Record ledger = ledger_of(profile_id);
    // On a refusal the cards and the owner's identity stay as they were.
    if (equip(badge_id, profile_id, ledger) != Status::Ok) return;
    owner_->refresh_identity();
    // Rebuilt after the card whose button asked is done with its signal.
    if (tree()) tree()->call_deferred(this, [this] { refresh(); });
    else refresh();
}

}  // namespace velkstra::game
