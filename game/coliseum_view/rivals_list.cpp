/*
 * Keeps one row per pilot in step with the running round: build makes the rows from the scene's
 * pilot roster, layout places them, and refresh writes names, health and figures from the live
 * combat. Frame time goes through advance, which calls layout and then refresh. A slot number ties
 * each row to its roster card and to the combat arrays, and slot 0 is styled and worded as the
 * player's own.
 */
#include "game/coliseum_view/rivals_list.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/results/pilot_art.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

const Color RED = Color::hex("#EF704E");
const Color AMBER = Color::hex("#E9B453");
const Color GREEN = Color::hex("#65C6A4");
const Color PLAYER_ORANGE = Color::hex("#FF8A3D");

Label* small_label(Control& parent, const std::string& name, int size, const Color& color, bool heading = false) {
    auto* l = parent.add(ui_style::label("", size, heading, color));
    l->set_name(name);
    l->auto_translate = false;
    l->set_text_overrun(Label::Overrun::Ellipsis);
    l->set_clip_text(true);
    return l;
}

bool is_bot(const Record& card) { return card.is_object() && card.value("bot", false) == true; }

// Takes the name from the scene's roster first, then from the pilot's card, and is empty when the
// card has no text name. A slot past roster() must still be a valid index of pilot_roster().
std::string card_name(const ArenaMatch& scene, int slot) {
    if (slot < static_cast<int>(scene.roster().size())) return scene.roster()[slot];
    const Record& card = scene.pilot_roster()[slot];
    return card.is_object() && card.contains("name") && card["name"].is_string() ? card["name"].get<std::string>() : "";
}

}  // namespace

ColiseumRivals::ColiseumRivals() : Control("ColiseumRivals") {
    mouse_filter = MouseFilter::Ignore;
    auto_translate = false;
}

void ColiseumRivals::ready() {
    set_process(true);
    build();
}

// Measures the heading plus lines of two rows, an odd row taking a line of its own: 12 rows need
// 18 + 6 × 35 = 228 px, so 200 px available gives three columns. Eight rows or fewer stay in two
// columns however little room there is.
int ColiseumRivals::columns_for(int rows, float available) {
    const float two = HEADING + static_cast<float>((rows + 1) / 2) * LINE_STEP;
    return two > available && rows > 8 ? 3 : 2;
}

// The limits belong to the lower colour: exactly 0.25 is still red and exactly 0.5 still amber.
Color ColiseumRivals::fill_for(double ratio) {
    if (ratio <= 0.25) return RED;
    if (ratio <= 0.5) return AMBER;
    return GREEN;
}

std::string ColiseumRivals::percent_text(double health, double maximum) {
    // The test is negated so that a NaN health also reads K.O.
    if (!(health > 0.0)) return "K.O.";
    const double ratio = health / std::max(1.0, maximum);
    // Rounds up, so a sliver of health does not read 0%: 0.4 of 100 gives 1%. The tiny subtraction
    // absorbs floating-point excess: 55 of 100 computes to slightly more than 55 and would
    // otherwise show 56%.
    return std::to_string(static_cast<long long>(std::ceil(ratio * 100.0 - 1e-9))) + "%";
}

// Can run again for a new roster: the old rows are queued for deletion and their entries dropped,
// while the heading is made once and reused. refresh adds no rows, so a roster that grows needs
// another call.
void ColiseumRivals::build() {
    for (Entry& e : entries)
        if (e.row) e.row->queue_free();
    entries.clear();
    if (!heading) heading = small_label(*this, "RivalsHeading", 14, ui_style::PAPER, true);
    const int n = scene ? static_cast<int>(scene->pilot_roster().size()) : 0;
    const bool english = translation::english();
    heading->set_text(std::string(english ? "DRIVERS · " : "PARTICIPANTS · ") + std::to_string(n));
    heading->set_position({0, 0});
    heading->set_size({ROW_WIDTH, HEADING});
    for (int slot = 0; slot < n; ++slot) {
        Entry e;
        e.slot = slot;
        auto* row = emplace_child<Panel>("RivalRow" + std::to_string(slot));
        row->mouse_filter = MouseFilter::Ignore;
        e.row = row;
        e.plate = row;
        row->style = slot == 0 ? ui_style::panel(Color(0.05f, 0.06f, 0.08f, 0.92f), PLAYER_ORANGE, 8)
                               : ui_style::panel(Color(0.1f, 0.12f, 0.15f, 0.8f), Color(0, 0, 0, 0), 8);
        // The pilot's car as the menus show it (the shared portrait cache draws it once).
        const Record& card = scene->pilot_roster()[slot];
        Control* portrait = row->add(pilot_art::portrait(card.is_object() ? card : Record::object(), {34, 24}, false));
        portrait->set_name("RivalPortrait");
        portrait->mouse_filter = MouseFilter::Ignore;
        portrait->set_position({4, 5});
        portrait->set_size({34, 24});
        e.name = small_label(*row, "RivalName", 13, slot == 0 ? PLAYER_ORANGE : ui_style::PAPER, true);
        e.name->set_position({42, 1});
        e.name->set_size({120, 16});
        e.facts = small_label(*row, "RivalFacts", 10, Color(0.85f, 0.87f, 0.9f));
        e.facts->set_position({42, 16});
        e.facts->set_size({124, 12});
        e.percent = small_label(*row, "RivalPercent", 13, ui_style::PAPER, true);
        e.percent->horizontal_alignment = HorizontalAlignment::Right;
        e.percent->set_position({160, 1});
        e.percent->set_size({46, 16});
        auto bar = ui_style::meter(GREEN, Color(1, 1, 1, 0.15f), 3);
        bar->set_name("RivalHealth");
        e.health = row->add(std::move(bar));
        e.health->set_position({42, 29});
        e.health->set_size({164, 3});
        e.fill = std::dynamic_pointer_cast<StyleBoxFlat>(e.health->fill);
        entries.push_back(e);
    }
    layout();
    refresh();
    modulate.a = scene && scene->countdown() <= 0.0 ? 1.0f : 0.0f;
}

void ColiseumRivals::layout() {
    if (!joystick_top) return;
    const int n = static_cast<int>(entries.size());
    const float available = joystick_top() - position().y - 12.0f;
    columns = columns_for(n, available);
    for (int i = 0; i < n; ++i) {
        const int column = i % columns;
        const int line = i / columns;
        entries[i].row->set_position({column * COLUMN_STEP, HEADING + line * LINE_STEP});
        entries[i].row->set_size({ROW_WIDTH, ROW_HEIGHT});
    }
    // Rounds up to count a part-filled last line: 10 rows in 3 columns take 4 lines. The width
    // leaves out the 6 px gap after the last column.
    const int lines = (n + columns - 1) / columns;
    set_size({columns * COLUMN_STEP - 6.0f, HEADING + lines * LINE_STEP});
}

void ColiseumRivals::advance(double delta) {
    gathered_ += delta;
    // The small allowance keeps frame times that should add up to 0.1 from missing it by rounding.
    // Any surplus is dropped below, so a long frame brings one refresh, not several.
    if (gathered_ + 1e-9 < REFRESH_SECONDS) return;
    gathered_ = 0.0;
    layout();
    refresh();
}

void ColiseumRivals::refresh() {
    ++refreshes;
    if (!scene) return;
    const bool english = translation::english();
    const Combat& combat = scene->combat();
    for (Entry& e : entries) {
        const int slot = e.slot;
        const std::string name = card_name(*scene, slot);
        e.name->set_text(slot == 0 ? std::string(english ? "YOU · " : "VOUS · ") + name : name);
        // Slots that the combat arrays do not reach count as zero health, so their rows are dimmed
        // like eliminated ones.
        const double maximum = slot < static_cast<int>(combat.maximum.size()) ? combat.maximum[slot] : 0.0;
        const double health = slot < static_cast<int>(combat.health.size()) ? combat.health[slot] : 0.0;
        const double ratio = health / std::max(1.0, maximum);
        e.health->set_max(std::max(1.0, maximum));
        e.health->set_value(std::max(0.0, health));
        if (e.fill) e.fill->bg_color = fill_for(ratio);
        // The recovery word replaces the percentage in the player's own row only; the bar still
        // shows the combat's health.
        if (slot == 0 && recovering && recovering()) {
            e.percent->set_text(english ? "SYNC" : "RECO");
        } else {
            e.percent->set_text(percent_text(health, maximum));
        }
        const Record& card = slot < static_cast<int>(scene->pilot_roster().size()) ? scene->pilot_roster()[slot] : Record();
        const int kills = slot < static_cast<int>(combat.kills.size()) ? combat.kills[slot] : 0;
        const double dealt = slot < static_cast<int>(combat.dealt.size()) ? combat.dealt[slot] : 0.0;
        std::string facts = is_bot(card) ? std::string(english ? "AI · " : "IA · ") : std::string();
        facts += std::to_string(kills) + (english ? " elim. · " : " élim. · ") + std::to_string(std::llround(dealt)) +
                 (english ? " damage" : " dégâts");
        e.facts->set_text(facts);
        e.row->modulate.a = health > 0.0 ? 0.9f : 0.42f;
    }
    const bool shown = scene->countdown() <= 0.0 && !scene->paused() && !(overlay_shown && overlay_shown());
    modulate.a = shown ? 1.0f : 0.0f;
}

}  // namespace velkstra::game
