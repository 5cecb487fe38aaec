/*
 * Shortens repeated state messages on the way out and restores them on the way in. `encode` picks
 * out the fixed fields, finds or creates a version for them and replaces them with its number;
 * `decode` stores or looks up that version and puts the fields back. The loop closes when the
 * receiver's `acks` reach the sender's `acknowledge`. Rows are kept per peer and message type,
 * while templates are shared between peers.
 */
#include "game/room/state_cache.hpp"

#include <algorithm>
#include <cmath>

#include "game/room/room_schema.hpp"

namespace velkstra::game {

namespace {

bool cached_type(const Record& message) {
    const std::string type = records::get_text(message, "type");
    return std::find(StateCache::TYPES.begin(), StateCache::TYPES.end(), type) != StateCache::TYPES.end();
}

bool fixed_key(std::string_view key) {
    return std::find(StateCache::FIXED_KEYS.begin(), StateCache::FIXED_KEYS.end(), key) != StateCache::FIXED_KEYS.end();
}

// A message without an epoch counts as epoch 0.
std::int64_t epoch_of(const Record& message) { return records::get_int(message, "epoch", 0); }

}  // namespace

Record StateCache::encode(const std::string& peer, const Record& message, Record& shared) {
    if (!message.is_object() || !cached_type(message)) return message;
    if (!shared.is_object()) shared = Record::object();
    // Only the first recipient's call fills `shared`; later calls reuse it unchecked, so it must
    // not be carried over to a different message.
    if (!shared.contains("fixed_fields")) {
        Record fixed = Record::object();
        for (const auto key : FIXED_KEYS)
            if (message.contains(key)) fixed[std::string(key)] = message[std::string(key)];
        shared["fixed_signature"] = records::to_json(fixed);
        shared["fixed_fields"] = std::move(fixed);
    }
    const Record& fixed = shared["fixed_fields"];
    if (fixed.empty()) return message;
    auto table = outgoing_.find(peer);
    if (table == outgoing_.end()) {
        if (outgoing_.size() >= MAX_PEERS) return message;
        table = outgoing_.emplace(peer, std::map<std::string, Row>{}).first;
    }
    const std::string type = message["type"];
    const std::string& signature = shared["fixed_signature"].get_ref<const std::string&>();
    const std::int64_t epoch = epoch_of(message);
    auto row = table->second.find(type);
    // A new epoch needs a new version even if the fields are unchanged.
    if (row == table->second.end() || row->second.epoch != epoch || row->second.signature != signature) {
        // Peers sent the same fields share one version: if the first gets 5, the next copies 5 and
        // the serial does not move.
        auto& tmpl = templates_[type];
        if (tmpl.version == 0 || tmpl.epoch != epoch || tmpl.signature != signature)
            tmpl = Row{++serial_, epoch, signature, fixed, false};
        row = table->second.insert_or_assign(type, tmpl).first;
        row->second.ack = false;
    }
    Record out = message;
    for (const auto& [key, value] : row->second.fixed.items()) out.erase(key);
    out["_qz_ref"] = row->second.version;
    if (!row->second.ack) out["_qz_basis"] = row->second.fixed;
    return out;
}

// With version 7 in use, an ack of 7 stops the basis, 0 attaches it again, and a late 6 changes
// nothing.
void StateCache::acknowledge(const std::string& peer, const Record& acks_record) {
    if (!acks_record.is_object()) return;
    const auto table = outgoing_.find(peer);
    if (table == outgoing_.end()) return;
    for (const auto type : TYPES) {
        const auto row = table->second.find(std::string(type));
        if (row == table->second.end() || !acks_record.contains(type)) continue;
        const Record& v = acks_record[std::string(type)];
        if (!room_schema::number(v, -1e18, 1e18)) continue;
        const double version = v.get<double>();
        if (version == 0) row->second.ack = false;
        else if (version == static_cast<double>(row->second.version)) row->second.ack = true;
    }
}

Record StateCache::decode(const std::string& peer, const Record& message) {
    if (!message.is_object() || !message.contains("_qz_ref")) return message;
    if (!cached_type(message)) return {};
    const Record& ref_value = message["_qz_ref"];
    // The upper bound stays below 2^53, so whole numbers up to it are exact as doubles.
    if (!room_schema::integer(ref_value, 1, 9.0e15)) return {};
    const auto ref = static_cast<std::int64_t>(ref_value.get<double>());
    auto table = incoming_.find(peer);
    if (table == incoming_.end()) {
        if (incoming_.size() >= MAX_PEERS) return {};
        table = incoming_.emplace(peer, std::map<std::string, Row>{}).first;
    }
    const std::string type = message["type"];
    const std::int64_t epoch = epoch_of(message);
    auto row = table->second.find(type);
    if (message.contains("_qz_basis")) {
        const Record& basis = message["_qz_basis"];
        if (!basis.is_object() || basis.empty()) return {};
        // A basis may hold only known fixed fields, none of them also in the message, so it cannot
        // override other fields.
        for (const auto& [key, value] : basis.items())
            if (!fixed_key(key) || message.contains(key)) return {};
        // Within one epoch an older basis cannot replace a newer one; a basis for another epoch is
        // taken whatever its version.
        if (row != table->second.end() && row->second.epoch == epoch && row->second.version > ref) return {};
        row = table->second.insert_or_assign(type, Row{ref, epoch, "", basis, false}).first;
    }
    if (row == table->second.end() || row->second.version != ref || row->second.epoch != epoch) {
        // Version 0 makes `acks` report the basis as lost, which prompts the sender to attach it
        // again.
        table->second.insert_or_assign(type, Row{0, epoch, "", Record::object(), false});
        return {};
    }
    Record out = message;
    out.erase("_qz_ref");
    out.erase("_qz_basis");
    for (const auto& [key, value] : row->second.fixed.items()) {
        if (out.contains(key)) return {};
        out[key] = value;
    }
    return out;
}

Record StateCache::acks(const std::string& peer) const {
    Record out = Record::object();
    const auto table = incoming_.find(peer);
    if (table == incoming_.end()) return out;
    for (const auto& [type, row] : table->second) out[type] = row.version;
    return out;
}

// Templates stay, since other peers use them. If the peer returns, it has no row and so gets the
// basis again.
void StateCache::forget(const std::string& peer) {
    outgoing_.erase(peer);
    incoming_.erase(peer);
}

void StateCache::clear() {
    outgoing_.clear();
    incoming_.clear();
    templates_.clear();
}

}  // namespace velkstra::game
