// The launch record of a Coliseum round as the round reads it: the ColiseumPreparation record that
// travels from the menus to the scene `coliseum/lab` (in the launch context, game/launch/
// launch_context), its check, what the round keeps of it, and the weekly challenge service a
// launch may lend a vehicle from. The launch itself (game/launch/coliseum_launch) builds and hands
// over the record; the arena's scene takes it out of the context either way and the round takes it
// only when `valid` holds (ArenaMatch::prepare).
//
// The record: {"schema": 1, "difficulty": 0-2, "mode": "coliseum", "count": one of the
// solo counts, "surface": one of the floors, "rounds": 1|2|3|5, "duration_seconds": 90,
// "rules_version": RULES_VERSION, "profile": {..., "profile_id", "vehicle"}, "ledger": {...},
// "simulation": true, optional "weekly_local" and "bot_levels"}. Absent difficulty, rounds,
// surface, duration and rules version read as their defaults.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {
class ArenaMatch;

// What a round keeps of a checked record once its count, surface, difficulty, bot levels and
// vehicle are set: the pilot card, the ledger as it was at the launch (the results refresh it),
// the weekly ticket and the series length.
struct ColiseumPreparation {
    Record profile = Record::object();
    Record ledger = Record::object();
    Record weekly_ticket;  // "weekly_local"; null outside a weekly attempt
    int rounds = 1;
};
}  // namespace velkstra::game

namespace velkstra::game::coliseum_launch {

std::string clean_surface(std::string_view value);
bool valid(const Record& value);

// The weekly challenge service as the launch sees it. None is installed until that service
// exists: there is then never an active ticket, and no vehicle is lent.
class WeeklyService {
public:
    virtual ~WeeklyService() = default;
    virtual Record active_ticket() const = 0;  // null when no attempt runs
    virtual bool accepts_local(const Record& ticket) const = 0;
    virtual void hand_result(const Record& result) = 0;
    virtual void release() = 0;
    // The service's XP report for the ticket once the server's receipt is known, else null.
    // Until the service exists the receipt is never known.
    virtual Record report(const Record& ticket) const {
        (void)ticket;
        return Record();
    }
    // Raised when the service's state changes (a receipt arrived, the attempt ended).
    Signal<> changed;
};
void set_weekly_service(WeeklyService* service);
WeeklyService* weekly_service();

// The weekly result of a round, as the weekly service receives it: at the round's end, and
// marked abandoned when the attempt is left undecided. The round's WeeklyLocalResult {version,
// mode, elapsed_cs, finish_reason, participants [distance, damage, kills, assists, health,
// survival, victims], eliminated, abandoned}, with the player's own summary beside it for the
// results screen {ticket, won, draw, winner, eliminations, damage, survival, elapsed}; what is
// stored and submitted is the WeeklyLocalResult alone (local_result::submitted).
Record weekly_result(const ArenaMatch& arena, bool abandoned);
// The preparation's vehicle is lent by the active weekly ticket.
bool local_loan(const Record& value);
bool local_loan(const ColiseumPreparation& kept);

}  // namespace velkstra::game::coliseum_launch
