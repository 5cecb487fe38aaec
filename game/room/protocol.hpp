// Room protocol: the constants and checks every side of a room agrees on — version, build tag,
// seat and time limits, random identifiers, the cleaning of the profiles and options peers
// exchange, the invitation texts and the cleaning of the host's "room" and "begin" messages.
// Stateless.
//
// Every room message is a JSON record with a text field `type`:
//   guest → host: "hello" {protocol, build, profile, resume, key?}, "ready" {value}, "loaded"
//     {epoch}, "input" {epoch, seq, input} (an InputPacket, match/slot_input.hpp), "pause" (a
//     request), "ping" {stamp}, "leave";
//   host → guest: "welcome" {build, pid, resume}, "reject" {reason, code}, "room" {players,
//     options}, "preparing", "begin" {session, epoch, players, options, match | series}, "go"
//     {epoch, paused}, "snapshot", "race_aux", "pause" {epoch, value}, "pong" {stamp},
//     "heartbeat", "result" {epoch, id, match, snapshot, names}, "lobby" {reason}, "closed";
//   both: "mode_packet" {epoch, packet}.
// A check never reports: a message that fails it is dropped.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"

namespace velkstra::game::protocol {

inline constexpr int VERSION = 1;
inline constexpr int MAX_PLAYERS = 6;
inline constexpr double RECONNECT_SECONDS = 15.0;
inline constexpr int TITAN = 10;

// The paint table and the racing-number rule, as the lobby reads them through the protocol.
namespace Paint = car_paint;
namespace CarNumber = car_number;

// "qz-lan-modes-v13-torvane-app-<version code>".
std::string build();

// 16 secure random bytes as 32 lower-case hex characters.
std::string token();
bool vehicle_allowed(const Record& model, std::string_view mode);
Record clean_profile(const Record& value);
Record clean_options(const Record& value);
// The cleaned "room" or "begin" message, or an empty record when it fails the schema.
Record room_message(const Record& value, std::string_view local_pid, std::string_view known_session = "");
std::string invitation(std::string_view endpoint, std::string_view secret);
// An online room invitation ("QZ13@"); empty for anything else. A player's pasted text of either
// kind goes through lan_identity::parse_invitation, which also knows the LAN's "QZ14@".
Record parse_invitation(std::string_view value);
bool finite_numbers(const Record& value, std::size_t size);
// Resume keys and room keys are secrets: true when both are tokens with the same characters,
// compared in constant time.
bool same_token(std::string_view left, std::string_view right);
std::string room_summary(const Record& value);

}  // namespace velkstra::game::protocol
