/*
 * Shows the options of a solo Fugitif round as four choice tiles and translates between tile
 * indices and option values. Options enter through refresh, which turns values into indices; a
 * pick on one tile leaves through announce, which reads all four tiles into one record.
 */
#include "game/menu/fugitive_panel.hpp"

#include "engine/ui/label.hpp"
#include "game/menu/compact_choice.hpp"

namespace velkstra::game {

namespace {
// Must keep the order and length of the labels of the rounds tile: index 3 is "5 manches", so 5.
constexpr int ROUNDS[4] = {1, 2, 3, 5};
}

FugitivePanel::FugitivePanel(Control& host) : GridContainer("FugitivePanel") {
    columns = 4;
    h_separation = v_separation = 10;
    const auto tile = [&](const char* name, const char* caption, std::vector<std::string> values, const char* kind) {
        auto* t = emplace_child<CompactChoice>(name);
        t->configure(host, caption, values, 0, "", kind);
        t->set_custom_minimum_size({180, 74});
        t->hint_label->hide();
        t->value_label->set_font_size(23);
        // The picked index is dropped, since listeners receive the whole set of options each time.
        t->item_selected.connect(this, [this](int) { announce(); });
        return t;
    };
    bots_tile = tile("FugitiveBots", "Poursuivants", {"4 poursuivants", "6 poursuivants"}, "");
    difficulty_tile = tile("FugitiveDifficulty", "Niveau", {"FACILE", "NORMAL", "EXPERT"}, "");
    track_tile = tile("FugitiveTrack", "Circuit", {"Les Docks", "La Carrière", "Le Canyon", "Base Sélène", "Le Glacier", "La Forêt"}, "track");
    rounds_tile = tile("FugitiveRounds", "Manches", {"1 manche", "2 manches", "3 manches", "5 manches"}, "format");
}

void FugitivePanel::refresh(const FugitiveSoloOptions& o) {
    bots_tile->select(o.bots == 6 ? 1 : 0);
    difficulty_tile->select(o.difficulty);
    track_tile->select(o.track);
    // A count that is not in the table shows index 0, one round.
    int r = 0;
    for (int i = 0; i < 4; ++i)
        if (ROUNDS[i] == o.rounds) r = i;
    rounds_tile->select(r);
}

void FugitivePanel::announce() {
    choices_changed.emit(Record{{"bots", bots_tile->selected == 1 ? 6 : 4},
                                {"difficulty", difficulty_tile->selected},
                                {"track", track_tile->selected},
                                {"rounds", ROUNDS[rounds_tile->selected]}});
}

}  // namespace velkstra::game
