// A phone's input message as a match host keeps it: the packet and the round's serial (`epoch`,
// when given). Every seat sends one every step, so the host reads it straight into its packet.
//
// Two readings that mean the same. The general one reads a parsed message. The narrow one reads
// the members of a plain payload text (records::plain_members) in place, and only the form phones
// write: literal booleans, whole numbers written as digits, a steering written as a plain number.
// It declines anything else (a count written 3.0, an out-of-range or ill-typed member, a member
// that is not there), which the caller then parses and reads the general way: the narrow reading
// never refuses, so a text it declines is judged exactly as before.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game::client_input {

struct ClientInput {
    InputPacket packet;
    std::optional<std::int64_t> epoch;
};

constexpr std::int64_t MAX_EPOCH = 2147483646;  // the room's serial bound

/// The general reading: nothing when `message` is not a valid input packet, or its epoch is not
/// a whole number in [0, MAX_EPOCH]. The type is the caller's to check.
std::optional<ClientInput> read(const Record& message);

/// The narrow reading of a plain payload's members: false when declined.
bool read_plain(const records::PlainMembers& message, ClientInput& out);

}  // namespace velkstra::game::client_input
