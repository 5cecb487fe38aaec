/*
 * Shows the rounds of a match as a table with a period picker, a details toggle, a fixed header
 * and scrolling rows. `configure` stores the data and picks the period; filling waits for
 * `enter_tree` if the table is not in the scene yet. The picker and the toggle change `selected`
 * or `details_open` and defer a `refresh`, which rebuilds the header and rows from those two
 * fields, the mode and the roster. `refresh` then asks `process` to scroll the local player's row
 * into view once it has a size. A `selected` of -1 stands for the whole series, and other values
 * are indexes into `rounds`.
 */
#include "game/results/participants_table.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/core/numbers.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/report_entry.hpp"
#include "game/results/result_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

using result_text::txt;

// The key chooses the row field, the format in `cell` and the width in `size_cell`. It need not be
// a field itself: `boarding_ratio` is put together from two others.
struct Header {
    const char* key;
    const char* fr;
    const char* en;
};

// Column sets, one row of headers per mode and period.
const std::vector<Header> KING_SERIES = {{"rank", "#", "#"},
                                         {"slot", "PILOTE", "DRIVER"},
                                         {"boarding_ratio", "MONTÉES / ESSAIS", "BOARDS / TRIES"},
                                         {"defenses", "DÉFENSES", "DEFENSES"},
                                         {"occupied", "À BORD", "ABOARD"},
                                         {"wins", "VICT.", "WINS"},
                                         {"points", "POINTS", "POINTS"}};
const std::vector<Header> KING_ROUND = {{"rank", "#", "#"},
                                        {"slot", "PILOTE", "DRIVER"},
                                        {"boarding_ratio", "MONTÉES / ESSAIS", "BOARDS / TRIES"},
                                        {"defenses", "DÉFENSES", "DEFENSES"},
                                        {"occupied", "À BORD", "ABOARD"},
                                        {"points", "POINTS", "POINTS"}};
const std::vector<Header> COLISEUM_SERIES = {{"rank", "#", "#"},
                                             {"slot", "PILOTE", "DRIVER"},
                                             {"damage", "DÉGÂTS", "DAMAGE"},
                                             {"eliminations", "ÉLIM.", "ELIM."},
                                             {"assists", "ASSIST.", "ASSISTS"},
                                             {"wins", "VICT.", "WINS"}};
const std::vector<Header> COLISEUM_ROUND = {{"rank", "#", "#"},
                                            {"slot", "PILOTE", "DRIVER"},
                                            {"damage", "DÉGÂTS", "DAMAGE"},
                                            {"eliminations", "ÉLIM.", "ELIM."},
                                            {"assists", "ASSIST.", "ASSISTS"},
                                            {"health", "PV", "HP"}};
// Has no rank column, since `totals` leaves the series rows of this mode unranked.
const std::vector<Header> FUGITIVE_SOLO_SERIES = {{"slot", "PILOTE", "DRIVER"},
                                                  {"escapes", "ÉVASIONS", "ESCAPES"},
                                                  {"rounds", "MANCHES", "ROUNDS"},
                                                  {"distance", "DISTANCE", "DISTANCE"},
                                                  {"defenses", "DÉFENSES", "DEFENSES"}};
const std::vector<Header> FUGITIVE_DUEL_SERIES = {{"slot", "PILOTE", "DRIVER"},
                                                  {"wins", "VICT.", "WINS"},
                                                  {"draws", "NULS", "DRAWS"},
                                                  {"distance", "DISTANCE", "DISTANCE"},
                                                  {"defenses", "DÉFENSES", "DEFENSES"}};
// Also the details set of this mode, for rounds and series alike. Series rows have the state
// "series" and no `survival` field, so that cell then gets a null value.
const std::vector<Header> FUGITIVE_ROUND = {{"slot", "PILOTE", "DRIVER"},
                                            {"state", "RÉSULTAT", "RESULT"},
                                            {"survival", "SURVIE", "SURVIVAL"},
                                            {"distance", "DISTANCE", "DISTANCE"},
                                            {"defenses", "DÉFENSES", "DEFENSES"}};
const std::vector<Header> KING_DETAILS = {{"slot", "PILOTE", "DRIVER"},
                                          {"collisions", "COLLISIONS", "COLLISIONS"},
                                          {"occupied", "TEMPS À BORD", "TIME ABOARD"},
                                          {"boardings", "MONTÉES", "BOARDINGS"},
                                          {"defenses", "DÉFENSES", "DEFENSES"}};
// Series rows carry no `survival` or `health`, as these are not summed over rounds, so both cells
// get null when details are open on the series.
const std::vector<Header> COLISEUM_DETAILS = {{"slot", "PILOTE", "DRIVER"},
                                              {"damage", "DÉGÂTS", "DAMAGE"},
                                              {"survival", "SURVIE", "SURVIVAL"},
                                              {"health", "PV RESTANTS", "HEALTH LEFT"},
                                              {"assists", "ASSISTANCES", "ASSISTS"}};

struct StateWord {
    const char* state;
    const char* fr;
    const char* en;
};
// Covers each state that the round and series builders write. A new state needs an entry here, or
// `cell` shows a dash for it.
const StateWord STATES[] = {{"playing", "En jeu", "Playing"},       {"eliminated", "Éliminé", "Eliminated"},
                            {"resolved", "Terminé", "Finished"},   {"won", "Victoire", "Win"},
                            {"draw", "Égalité", "Draw"},           {"captured", "Capture", "Captured"},
                            {"escape", "Évasion", "Escape"},       {"abandoned", "Abandon", "Abandoned"},
                            {"interrupted", "Interruption", "Interrupted"}, {"series", "Partie", "Series"}};

const Color OWN_GROUND = Color::hex("#FFE2BF");

// Shares of the spare width. The King round set adds up to 0.5 + 2.5 + 4 × 1 = 7, so the name
// column weighs 2.5 of 7.
float weight(const std::string& key) { return key == "slot" ? 2.5f : key == "rank" ? 0.5f : 1.0f; }
// Least widths in the same units as the cells. The six King round columns need 26 + 95 + 4 × 58 =
// 353, plus five gaps of 6, which makes 383.
float least(const std::string& key) { return key == "slot" ? 95.0f : key == "rank" ? 26.0f : 58.0f; }

// Used for header labels and row cells alike. Sizing one of them in another way would put the
// headings out of line with their columns.
void size_cell(Control& c, const std::string& key) {
    c.size_flags_horizontal = size_flags::ExpandFill;
    c.size_flags_stretch_ratio = weight(key);
    c.set_custom_minimum_size({least(key), 0});
}

// Takes the last child each time, so no iterator is held over a list that shrinks.
void clear(Node& node) {
    while (!node.children().empty()) node.remove_child(node.children().back().get());
}

}  // namespace

// Builds the parts that last as long as the table. `refresh` later empties and refills only
// `header` and `rows_box`, so the bar and its signal connections survive a rebuild.
ParticipantsTable::ParticipantsTable() : VBoxContainer("ParticipantsTable") {
    separation = 6;
    mouse_filter = MouseFilter::Pass;
    size_flags_vertical = size_flags::ExpandFill;
    set_custom_minimum_size({0, 280});

    bar = emplace_child<HBoxContainer>("ParticipantsBar");
    bar->separation = 10;
    bar->mouse_filter = MouseFilter::Ignore;
    auto picker = std::make_unique<OptionButton>("Period");
    picker->set_font(ui_style::title());
    picker->set_font_size(18);
    picker->auto_translate = false;
    picker->set_custom_minimum_size({180, 44});
    picker->font_color = ui_style::INK;
    picker->set_style_normal(ui_style::panel(Color(1, 1, 1), ui_style::LINE, 10));
    // The bar takes over the picker, and `period` keeps the returned pointer for the later calls.
    // The moved-from `picker` must not be used after this.
    period = bar->add(std::move(picker));
    period->item_selected.connect(this, [this](int index) {
        // Item ids are the period + 1: the option button takes a negative id for "its index".
        const int id = period->item_id(index) - 1;
        // Choosing the period already shown leaves the rows and the scroll position as they are.
        if (id == selected) return;
        selected = id;
        rebuild_later();
    });
    std::unique_ptr<Button> toggle = ui_style::button("", false, 18);
    toggle->set_name("ActionDetails");
    toggle->auto_translate = false;
    toggle->set_custom_minimum_size({0, 44});
    action_details = bar->add(std::move(toggle));
    // Details bring another set of columns, so the header has to be rebuilt together with the
    // rows.
    action_details->pressed.connect(this, [this] {
        details_open = !details_open;
        rebuild_later();
    });

    header = emplace_child<HBoxContainer>("ParticipantsHeader");
    header->separation = 6;
    header->mouse_filter = MouseFilter::Ignore;
    // The header sits outside this scroll area and stays in place while the rows move.
    rows_scroll = emplace_child<TouchScroll>("RowsScroll");
    rows_scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    rows_scroll->size_flags_vertical = size_flags::ExpandFill;
    rows_scroll->set_custom_minimum_size({0, 110});
    rows_box = rows_scroll->emplace_child<VBoxContainer>("ParticipantsRows");
    rows_box->size_flags_horizontal = size_flags::ExpandFill;
    rows_box->separation = 4;
    rows_box->mouse_filter = MouseFilter::Pass;
    // A new size can push the player's own row out of view, so the reveal is requested again.
    rows_scroll->resized.connect(this, [this] {
        reveal_own_ = true;
        set_process(true);
    });
}

void ParticipantsTable::process(double) {
    // Processing switches itself off on the first frame with no reveal pending, so the table does
    // no work per frame while idle.
    if (!reveal_own_) {
        set_process(false);
        return;
    }
    // Finds the row by the name `refresh` gives it, so the prefix must match there. If the local
    // slot has no row, the request is dropped instead of being retried each frame.
    auto* mine = dynamic_cast<Control*>(rows_box->find_child("ParticipantRow" + std::to_string(own), false));
    if (!mine) {
        reveal_own_ = false;
        return;
    }
    // Not laid out yet (the screen still hidden): wait for the frame that places it.
    if (!(mine->size().y > 0.0f) || !(rows_scroll->size().y > 0.0f)) return;
    rows_scroll->ensure_control_visible(mine);
    reveal_own_ = false;
}

void ParticipantsTable::configure(const std::string& game_mode, const Record& results, const Record& roster, int local_slot,
                                  bool complete) {
    // A mode other than Coliseum or Fugitive is treated as King, so the later mode tests can use
    // King as their fallback.
    mode = game_mode == participant_results::COLISEUM || game_mode == participant_results::FUGITIVE ? game_mode
                                                                                                     : std::string(participant_results::KING);
    rounds = results.is_array() ? results : Record::array();
    pilots = roster.is_array() ? roster : Record::array();
    own = local_slot;
    const int count = static_cast<int>(rounds.size());
    // A complete match with several rounds opens on the series, otherwise the latest round is
    // shown. Three rounds give -1 when complete and 2 when not; a single round gives 0 either way.
    selected = complete && count > 1 ? -1 : count - 1;
    if (count == 0) selected = -1;
    // `refresh` does nothing outside the tree, so this flag makes `enter_tree` do the filling
    // later. Without it, data set before the table is placed would not appear.
    pending_ = true;
    if (is_inside_tree()) {
        pending_ = false;
        fill_periods();
        refresh();
    }
}

void ParticipantsTable::enter_tree() {
    // Once placed, the table knows whether it stands in an online match.
    if (!report) report = report_entry::attach(*this, *bar);
    // The entry is attached once, but its visibility is set again each time the table enters a
    // tree, as the match may differ.
    report->set_visible(report_entry::online(*this));
    // Entering again without new data keeps the built rows and the chosen period.
    if (!pending_) return;
    pending_ = false;
    fill_periods();
    refresh();
}

void ParticipantsTable::fill_periods() {
    period->clear_items();
    // With a single round the series would repeat it, so that entry is offered from two rounds on.
    if (rounds.size() > 1) period->add_item(txt("PARTIE", "SERIES"), 0);
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const long long number = numbers::int_or(rounds[i].value("number", Record(static_cast<int>(i) + 1)), 0);
        // The id comes from the index and not from the number shown: a list starting at round 4
        // reads 4 in its first entry, yet that entry has id 1 and selects `rounds[0]`.
        period->add_item(result_text::with_numbers(txt("MANCHE %d", "ROUND %d"), {number}), static_cast<int>(i) + 1);
    }
    // Looks for the id because positions shift with the series entry: the first round is at
    // position 1 when that entry exists and at 0 when it does not.
    for (int i = 0; i < period->item_count(); ++i)
        if (period->item_id(i) == selected + 1) period->select(i);
    // Nothing to choose from: no empty selector.
    period->set_visible(period->item_count() > 0);
}

// Runs the rebuild through the tree's deferred call and not inside the signal handler. Outside a
// tree nothing is queued, but the changed fields remain for the next `refresh`.
void ParticipantsTable::rebuild_later() {
    if (SceneTree* t = tree()) t->call_deferred(this, [this] { refresh(); });
}

std::vector<ParticipantsTable::Column> ParticipantsTable::columns() const {
    const std::vector<Header>* set = nullptr;
    const bool series = selected < 0;
    if (details_open) {
        // Details ignore the period, so the same columns serve a round and the series.
        set = mode == participant_results::COLISEUM ? &COLISEUM_DETAILS
            : mode == participant_results::FUGITIVE ? &FUGITIVE_ROUND
                                                    : &KING_DETAILS;
    } else if (mode == participant_results::COLISEUM) {
        set = series ? &COLISEUM_SERIES : &COLISEUM_ROUND;
    } else if (mode == participant_results::FUGITIVE) {
        // Solo or duel is judged by the roster size and not by the rounds, so an empty roster also
        // gets the duel columns.
        set = !series ? &FUGITIVE_ROUND : pilots.size() == 1 ? &FUGITIVE_SOLO_SERIES : &FUGITIVE_DUEL_SERIES;
    } else {
        set = series ? &KING_SERIES : &KING_ROUND;
    }
    // The wording is chosen on each call, so a changed language shows from the next `refresh` on.
    std::vector<Column> out;
    for (const Header& h : *set) out.push_back({h.key, txt(h.fr, h.en)});
    return out;
}

// Series rows are computed anew on each call, while round rows come out in the order their builder
// stored. Nothing is sorted here.
Record ParticipantsTable::shown_rows() const {
    if (selected < 0) return rounds.empty() ? Record::array() : participant_results::totals(mode, rounds);
    // An index past the end gives an empty table instead of a read outside `rounds`.
    if (selected >= static_cast<int>(rounds.size())) return Record::array();
    return records::get_list(rounds[static_cast<std::size_t>(selected)], "rows");
}

// Counts the rows on screen from the last `refresh`, so it is 0 until the table has been filled in
// a tree, whatever `configure` was given.
int ParticipantsTable::row_count() const { return static_cast<int>(rows_box->children().size()); }

std::string ParticipantsTable::cell(const Record& row, const std::string& key) const {
    // A missing field becomes null and still goes to `figure`, so one row lacking a metric does
    // not upset the others.
    const Record value = row.is_object() && row.contains(key) ? row[key] : Record();
    // Must be handled by key before the general case, since no row has a field of this name and
    // `value` is null here.
    if (key == "boarding_ratio")
        return result_text::figure(row.value("boardings", Record())) + " / " + result_text::figure(row.value("attempts", Record()));
    if (key == "state") {
        const std::string state = value.is_string() ? value.get<std::string>() : "";
        for (const StateWord& w : STATES)
            if (state == w.state) return txt(w.fr, w.en);
        return "—";
    }
    if (key == "occupied" || key == "survival") return result_text::figure(value, 1, " s");
    if (key == "damage" || key == "points") return result_text::figure(value, 1);
    if (key == "distance") return result_text::figure(value, 0, " m");
    return result_text::figure(value);
}

// Rebuilds the header and rows from scratch, so nothing from the former mode, period or column set
// is left behind. Pointers to old row controls must not be kept across this call.
void ParticipantsTable::refresh() {
    if (!is_inside_tree()) return;
    action_details->set_text(txt("DÉTAILS DES ACTIONS", "ACTION DETAILS"));
    ui_style::selected_button(*action_details, details_open);
    clear(*header);
    clear(*rows_box);
    // One list drives both the headings and the cells, which keeps their number and order the
    // same.
    const std::vector<Column> cols = columns();
    for (const Column& c : cols) {
        Label* h = header->add(ui_style::label(c.header, 13, true, ui_style::MUTED));
        h->set_name("Header_" + c.key);
        h->auto_translate = false;
        h->set_autowrap(true);
        size_cell(*h, c.key);
    }
    const Record rows = shown_rows();
    for (const Record& row : rows) {
        const int slot = static_cast<int>(numbers::int_or(row.value("slot", Record(0)), 0));
        const bool mine = slot == own;
        // `process` looks up the local player's row by this name, so both places must change
        // together.
        auto* ground = rows_box->emplace_child<PanelContainer>("ParticipantRow" + std::to_string(slot));
        // A separate style object per row, because the ground colour differs for the local player
        // and a shared one would tint the whole table.
        auto ground_style = std::make_shared<StyleBoxFlat>();
        ground_style->bg_color = mine ? OWN_GROUND : Color(1, 1, 1);
        ground_style->set_corner_radius_all(8);
        ground_style->set_content_margin(Side::Left, 6);
        ground_style->set_content_margin(Side::Right, 6);
        ground->set_style(ground_style);
        ground->mouse_filter = MouseFilter::Pass;
        ground->set_custom_minimum_size({0, 48});
        auto* line = ground->emplace_child<HBoxContainer>("ParticipantCells");
        line->separation = 6;
        line->mouse_filter = MouseFilter::Pass;
        // The roster is indexed by seat. A seat outside it, or an entry that is not a record,
        // gives an empty pilot, and the name falls back to the seat: slot 2 becomes "P3".
        const Record pilot = slot >= 0 && slot < static_cast<int>(pilots.size()) && pilots[static_cast<std::size_t>(slot)].is_object()
                                 ? pilots[static_cast<std::size_t>(slot)]
                                 : Record::object();
        for (const Column& c : cols) {
            if (c.key == "slot") {
                std::string name = records::get_text(pilot, "name");
                if (name.empty()) name = "P" + std::to_string(slot + 1);
                auto b = std::make_unique<Button>("PilotButton", (mine ? txt("VOUS · ", "YOU · ") : std::string()) + name);
                b->auto_translate = false;
                b->set_font(ui_style::title());
                b->set_font_size(18);
                b->font_color = ui_style::INK;
                b->alignment = HorizontalAlignment::Left;
                b->clip_text = true;
                // The button clips its text, so the tooltip gives the full name, without the
                // prefix for the local player.
                b->tooltip_text = name;
                auto empty = std::make_shared<StyleBoxEmpty>();
                const Record badge = pilot_card::badge_data(pilot);
                // Keeps the name clear of the badge, which covers the strip from 24 to 2 units off
                // the right edge, leaving a gap of 2. One style object serves the five button
                // states, so the margin holds in each.
                if (!badge.empty()) empty->set_content_margin(Side::Right, 26);
                b->style_hover = b->style_pressed = b->style_focus = b->style_hover_pressed = empty;
                b->set_style_normal(empty);
                Record shown = pilot;
                // The card receives the name shown in the table, including the seat fallback,
                // while the roster entry itself stays unchanged.
                shown["name"] = name;
                b->icon = pilot_art::avatar_picture(pilot_art::clean_avatar(pilot));
                b->icon_max_width = 26;
                size_cell(*b, c.key);
                Button* button = line->add(std::move(b));
                if (!badge.empty()) {
                    std::unique_ptr<TextureRect> icon = pilot_card::badge_icon(pilot, 22);
                    icon->set_anchors_and_offsets_preset(LayoutPreset::CenterRight);
                    // Gives a box of 22 by 22, the size the icon was made with: from -24 to -2
                    // across, and from -11 to 11 around the vertical centre.
                    icon->set_offsets(-24, -11, -2, 11);
                    button->add(std::move(icon));
                }
                // The record is captured by value because the loop's own copies are gone by the
                // time of a press. The card opens in a deferred call tied to the button and not
                // within its press signal.
                button->pressed.connect(button, [button, shown] {
                    if (SceneTree* t = button->tree()) t->call_deferred(button, [button, shown] { pilot_card::detail(*button, shown); });
                });
                continue;
            }
            Label* value = line->add(ui_style::label(cell(row, c.key), 18, mine, ui_style::INK));
            value->set_name("Cell_" + c.key);
            value->auto_translate = false;
            // Clipping with an ellipsis keeps a long value inside its column.
            value->set_clip_text(true);
            value->set_text_overrun(Label::Overrun::Ellipsis);
            value->size_flags_vertical = size_flags::ShrinkCenter;
            size_cell(*value, c.key);
        }
    }
    // The new rows have no layout yet, so scrolling now would have no position to go to. `process`
    // waits until the row has a height.
    reveal_own_ = true;
    set_process(true);
}

namespace participants_icon {

namespace {
// Three figures in ink: two side ones and a taller one in the middle.
class ParticipantsIcon : public Control {
public:
    // Ignoring the mouse lets presses reach the button under the icon.
    ParticipantsIcon() : Control("ParticipantsIcon") { mouse_filter = MouseFilter::Ignore; }

protected:
    // The coordinates are fixed for the 26 by 20 box that `apply` gives the icon, so another size
    // would need new numbers here.
    void draw() override {
        const Color ink = ui_style::INK;
        auto body = [&](Rect2 r) {
            StyleBoxFlat box;
            box.bg_color = ink;
            box.set_corner_radius_all(3);
            draw_style_box(box, r);
        };
        draw_circle({5, 6}, 3, ink);
        draw_circle({21, 6}, 3, ink);
        body(Rect2({1, 11}, {8, 7}));
        body(Rect2({17, 11}, {8, 7}));
        // The middle figure is drawn last and lies over the side ones: its body runs from 8 to 18,
        // while theirs end at 9 and start at 17.
        draw_circle({13, 4}, 3.5f, ink);
        body(Rect2({8, 10}, {10, 10}));
    }
};
}  // namespace

// Meant to be called once per button. A second call would take the number for the tooltip and add
// another icon.
void apply(Button& button, int count) {
    // The label must be saved as the tooltip before the next line replaces it with the count.
    button.tooltip_text = button.text();
    button.set_text(std::to_string(count));
    button.auto_translate = false;
    // Puts the count on the right, leaving the left side to the icon.
    button.alignment = HorizontalAlignment::Right;
    auto icon = std::make_unique<ParticipantsIcon>();
    icon->set_position({12, 7});
    icon->set_size({26, 20});
    // Describes the same rectangle as the position and size above: 12 + 26 = 38 and 7 + 20 = 27. A
    // change to one needs the same change to the other.
    icon->set_offsets(12, 7, 38, 27);
    button.add(std::move(icon));
}

}  // namespace participants_icon

}  // namespace velkstra::game
