// Week arithmetic for the weekly campaign, with no clock of its own: every time comes from the
// game server, so the device's clock never decides which week it is, when it ends or whether an
// attempt belongs to it.
//
// A week is `(server_now - anchor) div 604800` counted from the anchor (UTC seconds); its entry
// in the rotation is `week mod 10`. The occurrence key names the week for the server:
//   "weekly-v1:r<revision>:a<anchor>:w<week>" and ":c2" when the Coliseum update policy applied.
// A valid time is a finite whole number (integer or whole real) in [0, 253402300799].
//
// WeeklyWindow records, by `state`:
//   "active":    occurrence, week, index, cycle, starts_at, ends_at, finalizes_at, server_now,
//                challenge (this client's own copy of the catalogue entry)
//   "scheduled": starts_at (the anchor), server_now
//   "disabled":  state alone (only from a server reply)
// `from_response` adds anchor, campaign, catalogue_revision and worker_version (not to
// "disabled"). Every function answers an empty object for anything malformed; nothing throws.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/record.hpp"

namespace velkstra::game::schedule {

inline constexpr std::int64_t WEEK_SECONDS = 604800;
inline constexpr std::int64_t CLOSE_GRACE_SECONDS = 180;
inline constexpr int VERSION = 2;
inline constexpr std::int64_t MAX_TIME = 253402300799;  // 9999-12-31 23:59:59 UTC

bool valid_time(const Record& value);
// The whole value of a valid time, else nothing.
std::optional<std::int64_t> time_of(const Record& value);

// `coliseum_from_week`: null for none.
Record window(const Record& anchor, const Record& server_now, const Record& coliseum_from_week = Record());
// `window` with the update policy the occurrence key asks for (":c2" suffix: from week 0).
Record bound_window(const Record& anchor, const Record& server_now, const Record& occurrence);
// The binding's start time lies in the week its occurrence names, for that week's challenge.
bool accepts_binding(const Record& binding, const Record& anchor);
// Validates a WeeklyScheduleReply against this client's own computation.
Record from_response(const Record& value);

}  // namespace velkstra::game::schedule
