// Fixed-fields state cache ("fixed-fields-v1"). Snapshots and race_aux records repeat, in every
// message, fields that stay the same for a whole round ("grid_order", "round", "events",
// "audio_events", "mode", "rules", "id"). The sender strips them and sends them once per round
// and value set as a basis with a version; the receiver keeps the basis, restores the fields in
// every later message that names its version, and acknowledges the versions it holds so the
// sender stops attaching the basis.
//
// Wire fields of an encoded message: "_qz_ref" (the basis version, a whole number ≥ 1),
// "_qz_basis" (the stripped fixed fields, attached until acknowledged). Acknowledgements travel
// back in "_qz_ack": {type: version}, 0 meaning "basis lost, send it again".
// Versions only grow during the life of the object (`serial` survives `clear`). At most 64
// peers per direction; a 65th peer gets full messages, and its referenced messages are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game {

class StateCache {
public:
    static constexpr std::string_view NAME = "fixed-fields-v1";
    static constexpr std::size_t MAX_PEERS = 64;
    static constexpr std::array<std::string_view, 7> FIXED_KEYS = {"grid_order", "round", "events", "audio_events",
                                                                   "mode", "rules", "id"};
    static constexpr std::array<std::string_view, 2> TYPES = {"snapshot", "race_aux"};

    /// `shared`: one record per broadcast, handed to every recipient's call.
    Record encode(const std::string& peer, const Record& message, Record& shared);
    Record encode(const std::string& peer, const Record& message) {
        Record shared = Record::object();
        return encode(peer, message, shared);
    }
    /// The restored message, or an empty record: drop it.
    Record decode(const std::string& peer, const Record& message);
    void acknowledge(const std::string& peer, const Record& acks);
    Record acks(const std::string& peer) const;
    void forget(const std::string& peer);
    void clear();

    std::int64_t serial() const { return serial_; }

private:
    struct Row {
        std::int64_t version = 0;
        std::int64_t epoch = 0;
        std::string signature;
        Record fixed;
        bool ack = false;
    };
    std::int64_t serial_ = 0;
    std::map<std::string, Row> templates_;
    std::map<std::string, std::map<std::string, Row>> outgoing_;
    std::map<std::string, std::map<std::string, Row>> incoming_;
};

}  // namespace velkstra::game
