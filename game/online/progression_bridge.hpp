// The legacy global queue's side of progression (that queue is off unless the online constants
// switch it on): a stable login identity per local pilot, and the XP totals the legacy server
// confirmed, kept in "global_progression_<id>.json" (the record as sent, plus `mode`). Nothing but
// this module reads that file, and it stays when its pilot is deleted.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::progression_bridge {

// SHA-256 hex of "<installation's room device id>:<active pilot id>"; "" without a device id.
std::string identity();
// Stores a confirmed XP record {total, gain, source "global", receipt, mode?} for a local pilot;
// false (nothing written) when the record is not for `mode`, malformed, or lowers the total.
bool store_confirmed(const Record& record, std::string_view profile, std::string_view mode = "king");
// "global_progression_<id>.json", "" for an invalid id.
std::string path(std::string_view profile);

}  // namespace velkstra::game::progression_bridge
