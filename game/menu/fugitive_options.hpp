// FugitiveSoloOptions: the options of a solo Fugitif round (rounds 1/2/3/5, bots 4 or 6, level
// 0-2, circuit 0-5), kept in the active pilot's file, section [mode_fugitive]. The Fugitif mode
// owns these choices; the menu reads and writes them through this record until the mode's own
// options panel takes over.
//
// Invariants: `clean` answers values in range (rounds 1, bots 4, difficulty 1, track 0 for
// anything else); `save` goes through the settings writer's read-modify-write, so an unreadable
// pilot file is refused (CantRead) and left as it is, and the pending pilot has no file to write.
#pragma once

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

struct FugitiveSoloOptions {
    int rounds = 1;
    int bots = 4;
    int difficulty = 1;
    int track = 0;

    static FugitiveSoloOptions clean(const Record& value);
    Record to_record() const;
    // The active pilot's stored options (cleaned; defaults when absent or unreadable).
    static FugitiveSoloOptions load();
    Status save() const;
};

}  // namespace velkstra::game
