// ColiseumMirror: a guest's mirror of a Coliseum round (see mode_mirror.hpp) over a
// non-authoritative ArenaMatch. The local seat drives arena slot 0 on every phone (the arena's
// view follows slot 0), the other seats follow in the room's order, then the bots: `mapping`
// gives, per arena slot, the host's slot. Every host record is put into this phone's order
// before the arena restores it.
//
// A transport whose snapshots are not the room's record (the match server's packed form) gives
// its ArenaForm: the mirror hands it every snapshot, the result's final one and each frame. The
// result ends the arena through `close` when the owner sets one (the online series' standings),
// else it marks the round finished.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/object.hpp"
#include "game/session/mode_mirror.hpp"

namespace velkstra::game {

class ArenaMatch;

class ArenaForm {
public:
    virtual ~ArenaForm() = default;
    /// Checks one snapshot whole and writes it into the arena; false: refused.
    virtual bool take(ArenaMatch& arena, const Record& snapshot, double now) = 0;
    /// The result's final snapshot, placed at once.
    virtual void take_last(ArenaMatch& arena, const Record& snapshot, double now) = 0;
    /// Moves the cars toward the host's state for this frame.
    virtual void follow(ArenaMatch& arena, double delta, double now) = 0;
};

class ColiseumMirror : public ModeMirror {
public:
    ColiseumMirror(MatchTransport& transport, ModeRound round, ArenaMatch& arena, std::vector<int> mapping,
                   std::unique_ptr<InputSource> local);

    // --- set by the owner ---
    ArenaForm* form = nullptr;  ///< the transport's snapshot form; none: the room's record
    std::function<double()> clock;  ///< seconds, for the form
    std::function<void(const Record& result)> close;

    ArenaMatch* arena() const;
    const std::vector<int> mapping;
    void follow(double delta) override;
    // A host record in this phone's order: the cars, the winner and the eliminated. A record of
    // another size is returned as it is, for the restore to refuse whole.
    static Record local_order(const std::vector<int>& mapping, const Record& host_record);

protected:
    bool restore(const Record& state) override;
    void apply_result(const Record& packet) override;
    void start_racing() override;

private:
    Handle<ArenaMatch> arena_;
};

}  // namespace velkstra::game
