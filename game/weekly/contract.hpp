// Whether a record the game server issued is a valid weekly binding, ticket or match job for
// this client's catalogue. The client never trusts the server's copy of a challenge: `preset`
// answers the client's own entry for a binding, and a ticket is accepted only when its copy
// equals that entry canonically (keys sorted, whole reals taken as integers).
//
// WeeklyBinding: {version 2, anchor, week, occurrence, ends_at, challenge_id, started_at (tickets)}.
// WeeklyTicket:  {state "ready", local_version 1, simulation "weekly-local-1",
//                 catalogue_revision 2, pilot, ticket (lower-case v4 UUID), binding, preset,
//                 profile {vehicle, ...}, issued_at, expires_at}.
// No clock is read here: whether the week is still open is the server's decision.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::contract {

inline constexpr int VERSION = 2;
inline constexpr int LOCAL_VERSION = 1;
inline constexpr const char* SIMULATION = "weekly-local-1";

// The client's own challenge for a binding (updated when the key carries ":c2"), or empty.
Record preset(const Record& binding);
bool accepts_local(const Record& ticket, std::string_view pilot);
// For the code that hands match jobs to a dedicated server instance.
bool accepts_job(const Record& job);
// A lower-case version-4 UUID, in full.
bool attempt_id(const Record& value);

}  // namespace velkstra::game::contract
