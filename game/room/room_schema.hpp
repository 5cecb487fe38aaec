// Room message schema: strict checks of what peers send, run before any game code reads a
// message. Two levels:
//  - `parse` + `message`: the gate of every transport. A received payload is at most
//    `MAX_PACKET` bytes, nests at most `MAX_DEPTH` levels, is a JSON object with a known text
//    `type`, and every field of its type passes that type's rule; texts are cut and stripped of
//    control characters, lists and records are bounded, numbers are finite. What fails is
//    dropped whole (an empty record).
//  - `valid` and the shape checks below it: the whole "room" and "begin" messages for one guest
//    (member ids, seat lists and match state against the room's options).
// Every check answers without side effects and never throws; every walk is bounded before or
// while it is walked, so a check costs time in proportion to the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::room_schema {

inline constexpr int MAX_PLAYERS = 6;
inline constexpr std::size_t MAX_PACKET = 32768;
inline constexpr int MAX_DEPTH = 16;

// Primitive checks.
bool integer(const Record& value, double low, double high);
bool number(const Record& value, double low, double high);
bool text(const Record& value, std::size_t limit, bool empty = true);
bool token(const Record& value);

bool options(const Record& value);
bool player(const Record& value);
bool indexes(const Record& value, int count);
bool score(const Record& value);
bool scores(const Record& value, int count, bool allow_empty = false);
bool match_state(const Record& value, const Record& settings);
bool valid(const Record& message, std::string_view local_pid, std::string_view known_session = "");

// The wire gate. `parse` turns received bytes into an object with a text `type` (empty record on
// oversize, too deep nesting, bad UTF-8 or JSON, or not an object); `message` then checks the
// fields of its type and returns the cleaned message, or an empty record for an unknown type or
// a field that breaks its rule.
Record parse(std::string_view bytes);
Record message(const Record& value);

// A text cut to `limit` code points with every control character removed.
std::string clean_text(std::string_view value, std::size_t limit);

}  // namespace velkstra::game::room_schema
