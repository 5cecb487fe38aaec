#include "game/match/slot_input.hpp"

#include <cmath>

namespace velkstra::game {

Record SlotInput::to_record() const {
    return Record{{"gas", drive.gas}, {"brake", drive.brake}, {"steering", drive.steer}, {"boost", boost_serial}};
}

std::optional<SlotInput> SlotInput::from_record(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    const auto gas = record.find("gas");
    const auto brake = record.find("brake");
    const auto steering = record.find("steering");
    const auto boost = record.find("boost");
    if (gas == record.end() || !gas->is_boolean() || brake == record.end() || !brake->is_boolean()) return std::nullopt;
    if (steering == record.end() || !steering->is_number()) return std::nullopt;
    const double steer = steering->get<double>();
    if (!std::isfinite(steer) || steer < -1.0 || steer > 1.0) return std::nullopt;
    SlotInput input;
    input.drive.gas = gas->get<bool>();
    input.drive.brake = brake->get<bool>();
    input.drive.steer = steer;
    if (boost != record.end()) {
        const auto count = records::as_integer(*boost);
        if (!count || *count < 0) return std::nullopt;
        input.boost_serial = *count;
    }
    return input;
}

bool SlotInput::operator==(const SlotInput& other) const {
    return drive.gas == other.drive.gas && drive.brake == other.drive.brake && drive.steer == other.drive.steer &&
           boost_serial == other.boost_serial;
}

}  // namespace velkstra::game
