/*
 * Keeps two separate tables, one of cars and one of input sources indexed by slot. add() fills the
 * first, and clear() passes its contents to the retired objects while leaving the second
 * untouched. Lookups answer null or nothing for an unknown body or slot.
 */
#include "game/match/match_cars.hpp"

#include "game/match/retired_objects.hpp"

namespace velkstra::game {

// Each car has its own heap allocation, so the returned reference and the view's pointer to the
// car's drive stay valid when the table grows.
MatchCar& MatchCars::add(VehicleBody* body, const VehicleParts& parts) {
    auto made = std::make_unique<MatchCar>();
    made->body = body;
    made->parts = parts;
    made->drive.wheels = parts.wheels;
    made->drive.fronts = parts.fronts;
    cars_.push_back(std::move(made));
    return *cars_.back();
}

void MatchCars::clear(RetiredObjects& retired) {
    for (auto& c : cars_) {
        if (c->body) retired.retire(c->body);
        c->body = nullptr;
        retired.keep(std::move(c->bot));
        // The car itself holds the drive a retired bot still points at.
        retired.keep(std::move(c));
    }
    cars_.clear();
}

// The early return keeps a null argument from matching a car that has no body.
MatchCar* MatchCars::find(const RigidBody3D* body) const {
    if (!body) return nullptr;
    for (const auto& c : cars_)
        if (c->body == body) return c.get();
    return nullptr;
}

std::vector<RigidBody3D*> MatchCars::competitors() const {
    std::vector<RigidBody3D*> out;
    out.reserve(cars_.size());
    for (const auto& c : cars_)
        if (c->taking_part && c->body) out.push_back(c->body);
    return out;
}

// Setting slot 3 in an empty table makes four entries, the first three null, which read as no
// input. A null source empties its slot; a negative slot changes nothing, and the source passed is
// destroyed.
void MatchCars::set_input_source(int slot, std::unique_ptr<InputSource> source) {
    if (slot < 0) return;
    if (static_cast<std::size_t>(slot) >= inputs_.size()) inputs_.resize(static_cast<std::size_t>(slot) + 1);
    inputs_[static_cast<std::size_t>(slot)] = std::move(source);
}

InputSource* MatchCars::input_source(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < inputs_.size() ? inputs_[static_cast<std::size_t>(slot)].get()
                                                                        : nullptr;
}

std::optional<SlotInput> MatchCars::read_input(int slot, std::uint64_t step) const {
    InputSource* source = input_source(slot);
    return source ? source->read(step) : std::nullopt;
}

}  // namespace velkstra::game
