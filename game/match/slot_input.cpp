/*
 * Turns slot inputs and their packets into records and back. The two directions treat bad values
 * differently: writing forces them into range, while reading refuses the whole record. A packet
 * wraps one input, so InputPacket::framed and InputPacket::valid rely on SlotInput's own
 * conversion and add only the sequence number.
 */
#include "game/match/slot_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace velkstra::game {

namespace {

// The request counts of the record form, in their order on the wire.
constexpr std::array<std::pair<const char*, std::int64_t SlotInput::*>, 4> COUNTS = {{
    {"boost", &SlotInput::boost_serial},
    {"shield", &SlotInput::shield_serial},
    {"brake_defense", &SlotInput::brake_defense_serial},
    {"boost_defense", &SlotInput::boost_defense_serial},
}};

// Negative counts become 0, which asks for nothing, and larger ones stop at MAX_COUNT, so
// from_record accepts the result.
std::int64_t clean_count(std::int64_t count) { return std::clamp<std::int64_t>(count, 0, SlotInput::MAX_COUNT); }

}  // namespace

Record SlotInput::to_record() const {
    // Boost is written here even when it is 0, which is why the loop below starts at index 1 of
    // COUNTS.
    Record out{{"gas", drive.gas}, {"brake", drive.brake}, {"steering", DriveInput::clean_steer(drive.steer)},
               {"boost", clean_count(boost_serial)}};
    // Zero counts stay off the wire: a King packet carries only its boost.
    for (std::size_t i = 1; i < COUNTS.size(); ++i)
        if (clean_count(this->*COUNTS[i].second) != 0) out[COUNTS[i].first] = clean_count(this->*COUNTS[i].second);
    return out;
}

std::optional<SlotInput> SlotInput::from_record(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    const auto gas = record.find("gas");
    const auto brake = record.find("brake");
    const auto steering = record.find("steering");
    if (gas == record.end() || !gas->is_boolean() || brake == record.end() || !brake->is_boolean()) return std::nullopt;
    if (steering == record.end() || !steering->is_number()) return std::nullopt;
    const double steer = steering->get<double>();
    // Out-of-range steering is refused here, not clamped: 1.01 rejects the record, although
    // to_record would have cleaned it.
    if (!std::isfinite(steer) || steer < -1.0 || steer > 1.0) return std::nullopt;
    SlotInput input;
    input.drive.gas = gas->get<bool>();
    input.drive.brake = brake->get<bool>();
    input.drive.steer = steer;
    for (const auto& [key, field] : COUNTS) {
        const auto found = record.find(key);
        // An absent count keeps the member's default of 0, matching the zeros that to_record
        // leaves out.
        if (found == record.end()) continue;
        const auto count = records::as_integer(*found);
        // One bad count discards the whole input, including pedals and steering already read.
        if (!count || *count < 0 || *count > MAX_COUNT) return std::nullopt;
        input.*field = *count;
    }
    return input;
}

// Steering is compared exactly, so two inputs that differ only by rounding are unequal.
bool SlotInput::operator==(const SlotInput& other) const {
    return drive.gas == other.drive.gas && drive.brake == other.drive.brake && drive.steer == other.drive.steer &&
           boost_serial == other.boost_serial && shield_serial == other.shield_serial &&
           brake_defense_serial == other.brake_defense_serial && boost_defense_serial == other.boost_defense_serial;
}

Record InputPacket::framed(Record envelope) const {
    // Replaces any seq the envelope already holds; a seq of 0 goes out as 1, the lowest that valid
    // accepts.
    envelope["seq"] = std::clamp<std::int64_t>(seq, 1, MAX_SEQ);
    envelope["input"] = input.to_record();
    return envelope;
}

std::optional<InputPacket> InputPacket::valid(const Record& message) {
    if (!message.is_object()) return std::nullopt;
    const auto seq_field = message.find("seq");
    const auto input_field = message.find("input");
    if (seq_field == message.end() || input_field == message.end()) return std::nullopt;
    const auto seq = records::as_integer(*seq_field);
    if (!seq || *seq < 1 || *seq > MAX_SEQ) return std::nullopt;
    // A refused input refuses the packet too, so a good seq never arrives with a defaulted input.
    const std::optional<SlotInput> input = SlotInput::from_record(*input_field);
    if (!input) return std::nullopt;
    return InputPacket{*seq, *input};
}

}  // namespace velkstra::game
