/*
 * Draws the seats and the gameplay tips shown while an online race is being filled. The seat list
 * takes new values through `configure` or the pager, and both end in `redraw`, which refreshes the
 * cheap texts each time but rebuilds the rows only when their JSON key differs. The tip strip
 * hands its context to `tips`, then lets `process` ask for the next tip as time passes. Its
 * processing is switched on and off with its visibility, so a hidden strip does not rotate. Both
 * widgets choose French or English text themselves at each redraw.
 */
#include "game/menu/waiting_room.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/modes_page.hpp"
#include "game/results/pilot_card.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// A prefix test: `rfind` from position 0 can only match at the start, so "en" and "en_GB" both
// count as English.
bool english() { return translation::locale().rfind("en", 0) == 0; }

// The label starts empty and is owned by `parent`; the pointer returned is only for later updates.
Label* text_label(Control& parent, const std::string& name, int size, bool heading, const Color& colour) {
    Label* l = parent.add(ui_style::label("", size, heading, colour));
    l->set_name(name);
    // Every text here is picked in its language by this code (or comes from a player).
    l->auto_translate = false;
    return l;
}

// A pattern may use fewer than three numbers, since printf ignores the extra arguments. Each one
// it does use must be an int conversion. The result is cut at 95 bytes, and accented letters and
// dashes take more than one byte each.
std::string format_int(const char* pattern, int a, int b = 0, int c = 0) {
    char out[96];
    std::snprintf(out, sizeof out, pattern, a, b, c);
    return out;
}

}  // namespace

// ---- seat list ----

PilotList::PilotList() : VBoxContainer("WaitingPilots") {
    separation = 6;
    auto* head = emplace_child<HBoxContainer>("WaitingPilotsHead");
    head->separation = 10;
    heading = text_label(*head, "WaitingPilotsTitle", 18, true, ui_style::INK);
    heading->size_flags_horizontal = size_flags::ExpandFill;
    counter = text_label(*head, "WaitingPilotsCount", 18, true, ui_style::ORANGE);
    pager = emplace_child<HBoxContainer>("WaitingPilotsPager");
    pager->separation = 8;
    range = text_label(*pager, "WaitingPilotsRange", 14, false, ui_style::MUTED);
    range->size_flags_horizontal = size_flags::ExpandFill;
    range->size_flags_vertical = size_flags::ShrinkCenter;
    auto make = [this](const char* name) {
        auto b = ui_style::button("", false, 16);
        b->set_name(name);
        b->auto_translate = false;
        b->set_custom_minimum_size({44, 40});
        return pager->add(std::move(b));
    };
    previous = make("PreviousPilots");
    previous->set_text("‹");
    previous->pressed.connect(this, [this] { change_page(-1); });
    page_label = text_label(*pager, "WaitingPilotsPage", 14, true, ui_style::INK);
    page_label->size_flags_vertical = size_flags::ShrinkCenter;
    next = make("NextPilots");
    next->pressed.connect(this, [this] { change_page(1); });
    rows = emplace_child<VBoxContainer>("WaitingPilotsRows");
    rows->separation = 2;
    // All the widgets `redraw` writes to must exist by now. With the defaults it shows one empty
    // seat.
    redraw();
}

// Replaces the whole list. Records beyond the seat count are dropped, so the counter cannot read
// more drivers than seats. Anything but an array gives an empty list, whose seats are all drawn as
// waiting.
void PilotList::configure(const Record& values, int seats, bool small, bool trucks) {
    total = std::clamp(seats, 1, MAX_SEATS);
    members.clear();
    if (values.is_array())
        for (const Record& v : values) {
            if (static_cast<int>(members.size()) >= total) break;
            if (v.is_object()) members.push_back(v);
        }
    compact = small;
    truck = trucks;
    // The seat count may have shrunk since the last call. From page 4 of a 25 seat list, a change
    // to 8 seats leaves two pages and brings the page back to 1.
    page = std::clamp(page, 0, page_count() - 1);
    redraw();
}

// Returns to the first page and forgets the key, so the rows are rebuilt even if nothing else
// changed. The members and the seat count are kept.
void PilotList::reset() {
    page = 0;
    key.clear();
    redraw();
}

// Rounds up: 6 seats give (6 + 5) / 6 = 1 page, 7 give 2 and 25 give 5. The result is at least 1,
// which keeps the page clamps valid.
int PilotList::page_count() const { return std::max(1, (total + PAGE_SIZE - 1) / PAGE_SIZE); }

// Only the sign of `direction` counts: a negative value goes back one page, and zero or more goes
// forward one.
void PilotList::change_page(int direction) {
    page = std::clamp(page + (direction < 0 ? -1 : 1), 0, page_count() - 1);
    redraw();
}

void PilotList::redraw() {
    const bool en = english();
    heading->set_text(en ? "THE DRIVERS" : "LES PILOTES");
    heading->set_font_size(compact ? 15 : 18);
    counter->set_font_size(compact ? 15 : 18);
    counter->set_text(format_int("%d / %d", static_cast<int>(members.size()), total));
    // `first` is counted from 0 and `last` is one past the end. Page 1 of 10 seats gives 6 and 10,
    // shown as "Seats 7–10 of 10".
    const int first = page * PAGE_SIZE, last = std::min(first + PAGE_SIZE, total);
    pager->set_visible(total > PAGE_SIZE);
    range->set_text(format_int(en ? "Seats %d–%d of %d" : "Places %d–%d sur %d", first + 1, last, total));
    page_label->set_text(format_int("%d / %d", page + 1, page_count()));
    next->set_text(en ? "Next ›" : "Suivants ›");
    previous->set_disabled(page == 0);
    next->set_disabled(page >= page_count() - 1);
    for (Button* b : {previous, next}) b->set_custom_minimum_size({compact ? 36.0f : 44.0f, compact ? 30.0f : 40.0f});

    Record signature = Record::array();
    for (const Record& m : members) signature.push_back(m);
    // The key must hold every value that `add_row` reads. One left out would let the rows keep an
    // old look when only that value changed.
    const std::string drawn = records::to_json(Record{{"members", signature}, {"total", total}, {"page", page},
                                                      {"compact", compact}, {"truck", truck}, {"en", en}});
    // The heading, counter and pager are already up to date here; only the rows are skipped.
    if (drawn == key) return;
    key = drawn;
    while (!rows->children().empty()) rows->remove_child(rows->children().back().get());
    for (int seat = first; seat < last; ++seat) add_row(seat);
}

void PilotList::add_row(int seat) {
    const bool en = english();
    // The line goes above each row but the page's first, so lines only stand between rows.
    if (seat > page * PAGE_SIZE) rows->emplace_child<ColorRect>("SeatLine", ui_style::LINE)->set_custom_minimum_size({0, 1});
    auto* row = rows->emplace_child<HBoxContainer>("Seat" + std::to_string(seat));
    row->separation = 10;
    row->set_custom_minimum_size({0, compact ? 30.0f : 44.0f});
    // Seats are filled in order, so an index past the members is a seat still waiting for a
    // driver.
    if (seat >= static_cast<int>(members.size())) {
        Label* waiting = text_label(*row, "SeatWaiting", compact ? 13 : 16, false, ui_style::MUTED);
        waiting->set_text(en ? "Finding a driver…" : "Recherche d’un pilote…");
        waiting->size_flags_vertical = size_flags::ShrinkCenter;
        return;
    }
    const Record& member = members[static_cast<std::size_t>(seat)];
    auto identity = pilot_card::row(member, compact ? 24.0f : 34.0f, false, false, false);
    identity->size_flags_horizontal = size_flags::ExpandFill;
    HBoxContainer* shown = row->add(std::move(identity));
    const bool bot = records::get_bool(member, "bot");
    const std::int64_t level = records::get_int(member, "level");
    // A bot shows the AI mark whatever its level. A driver whose level is missing or 0 gets an
    // empty line rather than "Lv. 0".
    std::string meta = bot ? (en ? "AI" : "IA") : level > 0 ? format_int(en ? "Lv. %d" : "Niv. %d", static_cast<int>(level)) : "";
    if (auto* name = dynamic_cast<Label*>(pilot_card::row_name(*shown))) name->set_font_size(compact ? 14 : 18);
    if (Label* line = pilot_card::row_meta(*shown)) {
        line->auto_translate = false;
        line->set_text(meta);
        line->set_font_size(compact ? 11 : 13);
        // In the compact layout the meta line stands beside the name.
        if (compact)
            if (Control* name = pilot_card::row_name(*shown))
                if (auto* column = dynamic_cast<VBoxContainer*>(line->parent()); column && name->parent() == column) {
                    // `remove_child` hands over ownership, so `taken` and `named` keep both nodes
                    // alive while they change parent. The name is added first to stand on the
                    // left, and it expands to push the meta text to the right.
                    std::unique_ptr<Node> taken = column->remove_child(line);
                    auto* beside = column->emplace_child<HBoxContainer>("SeatNameLine");
                    beside->separation = 8;
                    std::unique_ptr<Node> named = column->remove_child(name);
                    name->size_flags_horizontal = size_flags::ExpandFill;
                    beside->add_child(std::move(named));
                    beside->add_child(std::move(taken));
                }
    }
    const Vector2 extent = compact ? Vector2(46, 28) : Vector2(64, 40);
    row->add(pilot_card::portrait(member, extent, truck));
    // Bounds the index into `NAMES`, as the number comes from the member's record.
    const int vehicle = std::clamp(static_cast<int>(records::get_int(member, "vehicle")), 0, vehicle_catalog::COUNT - 1);
    Label* label = text_label(*row, "SeatVehicle", compact ? 12 : 14, true, ui_style::MUTED);
    label->set_text(truck ? (en ? "TRUCK" : "CAMION") : std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(vehicle)]));
    label->set_custom_minimum_size({compact ? 64.0f : 84.0f, 0});
    label->size_flags_vertical = size_flags::ShrinkCenter;
}

// ---- tip strip ----

TipStrip::TipStrip() : HBoxContainer("WaitingTip") {
    separation = 14;
    picture = emplace_child<TextureRect>("WaitingTipArt");
    picture->stretch_mode = TextureRect::Stretch::KeepAspectCovered;
    picture->ignore_texture_size = true;
    picture->clip_contents = true;
    picture->mouse_filter = MouseFilter::Ignore;
    auto* column = emplace_child<VBoxContainer>("WaitingTipTexts");
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->separation = 2;
    category = text_label(*column, "WaitingTipCategory", 13, true, ui_style::ORANGE);
    title = text_label(*column, "WaitingTipTitle", 17, true, ui_style::INK);
    title->set_autowrap(true);
    body = text_label(*column, "WaitingTipBody", 14, false, ui_style::INK);
    body->set_autowrap(true);
    auto b = ui_style::button("", false, 16);
    b->set_name("NextTip");
    b->auto_translate = false;
    b->size_flags_vertical = size_flags::ShrinkCenter;
    next_button = add(std::move(b));
    next_button->pressed.connect(this, [this] { show_next(); });
    // Showing or hiding the strip starts or stops its processing, so no caller has to do it.
    visibility_changed.connect(this, [this] { follow_visibility(); });
}

// May be called again with the same context. The texts are drawn after `tips` has the new mode,
// and the processing state is settled last, once `enabled` is set.
void TipStrip::configure(const std::string& mode_id, const Record& track, int vehicle, bool compact, bool running) {
    tips.configure(mode_id, track, vehicle);
    enabled = running;
    mode = mode_id;
    // The search's mode ids differ from the art keys: "fugitif" reads the "fugitive" picture, and
    // any id other than the two named here, "king" included, reads "ramp".
    const std::string menu = mode_id == "coliseum" ? "coliseum" : mode_id == "fugitif" ? "fugitive" : "ramp";
    const auto art = ModesPage::MODE_ART.find(menu);
    TextureRef texture = art == ModesPage::MODE_ART.end() ? nullptr : home::art(art->second);
    if (picture->texture != texture) picture->set_texture(texture);
    picture->set_custom_minimum_size(compact ? Vector2(84, 52) : Vector2(132, 80));
    category->set_font_size(compact ? 11 : 13);
    title->set_font_size(compact ? 14 : 17);
    body->set_font_size(compact ? 12 : 14);
    next_button->set_custom_minimum_size({compact ? 120.0f : 160.0f, compact ? 36.0f : 48.0f});
    next_button->set_font_size(compact ? 13 : 16);
    redraw_texts();
    follow_visibility();
}

void TipStrip::show_next() {
    tips.next_tip();
    redraw_texts();
}

void TipStrip::redraw_texts() {
    const bool en = english();
    const std::string word = mode == "king" ? "KING" : mode == "coliseum" ? "COLISEUM" : mode == "fugitif" ? "FUGITIF" : "";
    category->set_text(std::string(en ? "TIP · " : "ASTUCE · ") + word);
    title->set_text(tips.title(en));
    body->set_text(tips.text(en));
    next_button->set_text(en ? "Other tip ›" : "Autre astuce ›");
    // With one tip or none there is nothing else to show.
    next_button->set_disabled(tips.eligible.size() <= 1);
}

void TipStrip::follow_visibility() { set_process(enabled && is_visible_in_tree()); }

void TipStrip::process(double delta) {
    // `enabled` is public and may be written without `follow_visibility` running, so the state is
    // tested again and processing stops itself.
    if (!enabled || !is_visible_in_tree()) {
        set_process(false);
        return;
    }
    // The texts are only written when the rotation reports a change, not at each frame.
    if (tips.advance(delta)) redraw_texts();
}

}  // namespace velkstra::game
