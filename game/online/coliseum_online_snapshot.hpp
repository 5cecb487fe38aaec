// ColiseumOnlineSnapshot: an online Coliseum round's state as the match server sends it to the
// phones, typed, with its record form; one table says every key, its rule and its order.
//
// Record form (the match server's envelope and, over the game server's link, `physics_tick`
// come first): {seq, actors, health, kills, damage, winner, reason, elapsed, overtime, countdown,
// phase "countdown"|"racing"|"finished", drive, impact_seq, impacts, acceleration_boosts,
// coliseum_shields, hud_assists, contact_impacts}. Every list holds one entry per seat, in seat
// order: actors 13 numbers (position, rotation x y z w, velocity, spin; metres and seconds to
// the thousandth, the rotation to 0.0001), health and damage to the hundredth, kills, drive
// [steering, on the ground 1/0, reverse 1/0], the boost and shield states, the assists and the
// contact packets. Older servers send no `reason`, impacts, boost, shield, assist or contact
// lists. Numbers from the server were never required whole (kills, winner, seq are cut toward
// zero); every one is finite and within ±10^6.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/record.hpp"
#include "game/match/match_phase.hpp"

namespace velkstra::game {

class ArenaMatch;

struct ColiseumOnlineSnapshot {
    std::int64_t seq = 0;
    std::vector<Record> actors;
    std::vector<double> health;
    std::vector<std::int64_t> kills;
    std::vector<double> damage;
    int winner = -2;
    Record reason = "";
    double elapsed = 0.0;
    bool overtime = false;
    double countdown = 0.0;
    MatchPhase phase = MatchPhase::Countdown;
    std::vector<Record> drive;
    Record impact_seq = 0;
    Record impacts = Record::array();
    std::vector<Record> boosts;
    std::vector<Record> shields;
    std::vector<std::int64_t> assists;
    std::vector<Record> contacts;

    // The arena's state, rounded as it travels; `seq` and the impacts are the sender's.
    static ColiseumOnlineSnapshot capture(const ArenaMatch& arena);
    // Its fields into `message`, after what the message already holds.
    void write_into(Record& message) const;
    // The snapshot of a round of `count` seats, if every check passes: its seq above `last_seq`,
    // and each car's health within its maximum (`maxima[i]` for local car i, which shows seat
    // `mapping[i]`).
    static std::optional<ColiseumOnlineSnapshot> read(const Record& message, int count, std::int64_t last_seq,
                                                      const std::vector<int>& mapping, const std::vector<double>& maxima);
};

}  // namespace velkstra::game
