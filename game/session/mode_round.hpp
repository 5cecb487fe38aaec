// ModeRound: who plays one Coliseum or Fugitif round and how its packets are framed, the same on
// the host and on every guest. The host authority and the guest mirrors of both modes speak it.
//
// Every packet carries the envelope {type, mode, rules, id, epoch}: the mode ("coliseum" or
// "fugitif"), its rules version, the round's id and its number in the series (1 in a room, where
// every round has an id of its own). A packet of another mode, rules version, id or epoch is not
// the round's and is dropped whole. The types:
//   guest → host  "loaded"; "input" (realtime, on change and at 30 Hz): the seat's InputPacket
//                 (match/slot_input.hpp); "leave"
//   host → guest  "go"; "snapshot" {serial, state, ...} (realtime, 30 Hz; `serial` grows);
//                 "result" {facts, snapshot, result (Fugitif), history}; "closed"
// Defences, boosts and shields ride in the input's request counts, so a lost packet loses none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

struct ModeRound {
    std::string mode = "coliseum";  ///< "coliseum" or "fugitif"
    std::string id;                 ///< the round's id, the same on every peer
    // One record per slot of the round in the host's order: the people ({pid, ...}) first, one
    // per seat, then the bots ({bot true, ...}).
    Record members = Record::array();
    int humans = 0;  ///< the seats: members [0, humans)
    /// The rules tag on the wire; empty: the mode's own (`rules`). The match server's comes with its
    /// job's build.
    std::string rules_version;
    std::int64_t epoch = 1;

    std::string rules_tag() const;

    // A match server's round, the same on its host and on each phone: every slot is a seat
    // (`members` in slot order; a bot's seat is one no person takes), and `rules_version` the
    // match's rules tag.
    static ModeRound match_server(std::string mode, std::string id, std::string rules_version, Record members,
                                  std::int64_t epoch);

    // The rules a mode is played by on the network: {rules_version, tracks}.
    static Record rules(const std::string& mode);
    Record envelope(const std::string& type) const;
    // Whether the packet is framed as this round's (an object with its envelope).
    bool frames(const Record& packet) const;
    // The seat of a person's id, −1 for anyone else.
    int seat_of(const std::string& pid) const;
    std::vector<std::string> seat_ids() const;
};

namespace mode_packets {

// A whole number in [0, 10^12] (serials and sequence numbers).
bool whole_serial(const Record& value);
// The envelope every packet of a round carries (ModeRound::envelope), for owners that keep the
// round's fields themselves.
Record envelope(const std::string& type, const std::string& mode, const std::string& rules, const std::string& id,
                std::int64_t epoch);

}  // namespace mode_packets

}  // namespace velkstra::game
