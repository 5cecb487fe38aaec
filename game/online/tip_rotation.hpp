// The waiting room's tips: which gameplay tip shows for the mode, track and vehicle of a search,
// and in which order they rotate. No display here (the tip strip of the waiting panel shows it).
//
// Catalogue (read-only resource global/waiting/tips.json, read once per process and again only
// while still empty): {"tips": [TipEntry]}, other keys ignored. TipEntry: `id` (unique, the key of
// remote overrides and of the no-repeat rule), `enabled` (true when absent), `modes` (mode ids),
// `tracks` (empty: every track; King and Fugitif indices, Coliseum arena ids), `vehicles` (empty:
// every vehicle), `title` and `text` ({fr, en}). Numeric tracks and vehicles become integers on
// loading. An entry that is not a record or lacks `id`, `modes`, `tracks` or `vehicles` is dropped.
//
// Rotation: the eligible tips of a context are drawn from a shuffled bag; a new pass never starts
// with the tip just shown. The remote configuration's overrides apply first; when they leave a
// context with no tip, the catalogue's own tips for it come back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game {

class TipRotation {
public:
    static constexpr double INTERVAL_SECONDS = 10.0;
    static constexpr const char* RESOURCE = "global/waiting/tips.json";

    TipRotation();

    /// The parsed catalogue {"tips": [...]}; an empty record while it cannot be read.
    static const Record& catalogue();
    /// Parses a catalogue text as the resource is parsed ({} when it is not a catalogue).
    static Record parse(std::string_view text);
    /// Replaces the process's catalogue (tests; an empty record makes the next call read again).
    static void set_catalogue(Record value);

    /// True when the context changed and a first tip was chosen; false when nothing changed.
    /// `track` is an index or an arena id; `vehicle` -1 when unknown.
    bool configure(std::string_view mode, const Record& track, int vehicle);
    void reset();
    /// The new current tip (empty record when none).
    const Record& next_tip();
    /// True when the interval ran out and the next tip was chosen.
    bool advance(double delta);
    std::string title(bool english = false) const;
    std::string text(bool english = false) const;

    std::vector<Record> eligible;
    std::vector<Record> bag;
    Record current = Record::object();
    double elapsed = 0.0;
    std::string context_key;
    double interval_seconds = INTERVAL_SECONDS;
    RandomGenerator random;
};

}  // namespace velkstra::game
