// The entry points from a finished Fugitif match into its XP transactions, and what a screen
// shows of any answer. Used only by the transaction sandbox's callers: a played round is credited
// by the match itself through the ledger writer.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game {
class FugitifMatch;
}

namespace velkstra::game::progression_gateway {

// The match's receipt for `slot`, or {ok false, reason}; also refuses a pilot deleted since the
// round was bound ("profile_removed").
Record prepare(const FugitifMatch& game, int slot);
// The live ledger writer's report for the match's receipt.
Record commit(const FugitifMatch* game = nullptr, int slot = 0);
// {state, celebrate, live_credited, message_fr} of any answer.
Record confirmation(const Record& transaction);

}  // namespace velkstra::game::progression_gateway
