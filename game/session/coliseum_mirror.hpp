// ColiseumMirror: a guest's mirror of a Coliseum round (see mode_mirror.hpp) over a
// non-authoritative ArenaMatch. The local seat drives arena slot 0 on every phone (the arena's
// view follows slot 0), the other seats follow in the room's order, then the bots: `mapping`
// gives, per arena slot, the host's slot. Every host record is put into this phone's order
// before the arena restores it.
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "game/session/mode_mirror.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumMirror : public ModeMirror {
public:
    ColiseumMirror(MatchTransport& transport, ModeRound round, ArenaMatch& arena, std::vector<int> mapping,
                   std::unique_ptr<InputSource> local);

    ArenaMatch* arena() const;
    const std::vector<int> mapping;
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
