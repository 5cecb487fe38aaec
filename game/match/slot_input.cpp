#include "game/match/slot_input.hpp"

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

}  // namespace

Record SlotInput::to_record() const {
    Record out{{"gas", drive.gas}, {"brake", drive.brake}, {"steering", drive.steer}, {"boost", boost_serial}};
    // Zero counts stay off the wire: King's records keep their shape.
    for (std::size_t i = 1; i < COUNTS.size(); ++i)
        if (this->*COUNTS[i].second != 0) out[COUNTS[i].first] = this->*COUNTS[i].second;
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
    if (!std::isfinite(steer) || steer < -1.0 || steer > 1.0) return std::nullopt;
    SlotInput input;
    input.drive.gas = gas->get<bool>();
    input.drive.brake = brake->get<bool>();
    input.drive.steer = steer;
    for (const auto& [key, field] : COUNTS) {
        const auto found = record.find(key);
        if (found == record.end()) continue;
        const auto count = records::as_integer(*found);
        if (!count || *count < 0) return std::nullopt;
        input.*field = *count;
    }
    return input;
}

bool SlotInput::operator==(const SlotInput& other) const {
    return drive.gas == other.drive.gas && drive.brake == other.drive.brake && drive.steer == other.drive.steer &&
           boost_serial == other.boost_serial && shield_serial == other.shield_serial &&
           brake_defense_serial == other.brake_defense_serial && boost_defense_serial == other.boost_defense_serial;
}

}  // namespace velkstra::game
