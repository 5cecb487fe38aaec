// FugitifResults: the screen after a Fugitif round, on the King results screen's frame (its
// signals, its card, its `text` and `panel`): the verdict, the standings of the round and of the
// series so far, and the XP the round earned the local pilot. Every text is chosen as it is
// written, English when the locale begins with "en"; the title and subtitle never pass through
// the translation catalogue. Displaying again replaces everything it showed.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/screens/round_results.hpp"

namespace velkstra::game {

class FugitifMatch;
class SoloSeries;

class FugitifResults : public RoundResults {
public:
    FugitifResults();

    // Fills the screen from a finished (or interrupted) round and shows it; `series` may be
    // null (a round of one).
    void display_fugitive(const FugitifMatch& game, const SoloSeries* series);
    // Fills the XP column from the local slot's report (the ledger writer's answer).
    void build_xp(const FugitifMatch& game);

    Label* result_note = nullptr;
    // A room round's own, set before the screen shows: the reward note that replaces the XP note
    // when not empty, and whether this phone starts the next round (the host, while the series
    // goes on; never a guest).
    std::string room_note;
    bool room_next = false;
    // The next button's caption when the room gives it one (a public match's new search).
    std::string room_next_caption;
    // A room's series, which the HUD does not hold: this round's number and the series' rounds
    // (0 outside a room). The next button names the room's next round from them.
    int room_round = 0;
    int room_rounds = 0;
    // The pilot a room round credits on this phone (the match binds no seat to one); "" for none.
    std::string room_pilot;

    // The title, first case that holds: interrupted, draw, duel won or lost, series over, round over.
    static std::string title_for(const Record& result, bool duel, int local_slot, bool series_complete, bool english);
    // Whether the cup shows: not interrupted, not a draw, and a duel won or a solo escape.
    static bool cup_for(const Record& result, bool duel, int local_slot);
};

}  // namespace velkstra::game
