// The results file of friends rooms, "multiplayer_results.json" in the per-user data directory:
// a JSON array, oldest first, of at most 50 entries {id, build, match, names}, one per finished
// round, each id once. Host and guests keep their own. Read with a size limit (a file too large
// or not an array counts as empty) and rewritten whole through a temporary file and a rename.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game::room_results {

inline constexpr const char* FILE_NAME = "multiplayer_results.json";
inline constexpr std::size_t MAX_ENTRIES = 50;
inline constexpr std::size_t MAX_BYTES = 4u << 20;

// The entries kept (an empty array when absent, too large or unreadable).
Record read(const std::string& path = "");
// Appends the result's entry unless its id is already kept; false when the file could not be
// written (nothing else changes) or the message has no id.
bool cache(const Record& result, const std::string& build, const std::string& path = "");

}  // namespace velkstra::game::room_results
