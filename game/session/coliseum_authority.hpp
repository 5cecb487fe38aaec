// ColiseumAuthority: the host authority of a Coliseum round (see mode_authority.hpp) over an
// ArenaMatch the owner built, authoritative and waiting behind its menu. Seat i drives arena
// slot i (on the host the room's order and the arena's agree); the slots after the seats are
// the arena's bots. Snapshots carry the arena's record and its last impacts; the result carries
// one fact row per slot and the final arena record.
#pragma once

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "game/session/mode_authority.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumAuthority : public ModeAuthority {
public:
    // `local` drives the local seat; the others drive from their people's inputs.
    ColiseumAuthority(MatchTransport& transport, ModeRound round, int local_seat, ArenaMatch& arena,
                      std::unique_ptr<InputSource> local);
    ~ColiseumAuthority() override;

    ArenaMatch* arena() const;
    // One row per slot: {slot, bot, vehicle, won, draw, damage, kills, assists, distance,
    // survival, health, health_ratio, rank, victims}.
    Record facts() const;

protected:
    Record state() const override;
    void add_to_snapshot(Record& packet) const override;
    void add_to_result(Record& packet) const override;
    void start_racing() override;

private:
    Handle<ArenaMatch> arena_;
    ConnectionId finished_ = 0, impact_ = 0;
    std::int64_t impact_serial_ = 0;
    Record recent_impacts_ = Record::array();
};

}  // namespace velkstra::game
