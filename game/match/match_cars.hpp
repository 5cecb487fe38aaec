// The cars of a match, for any mode: one MatchCar per car with everything the match keeps of it,
// typed (its body, driving model, computer driver, recovery, deck hold and last road station),
// and the table of slots with their input sources.
//
// A car's index in the table is its slot while it takes part; cars that sit a match out (King's
// unused bots) stay at the end of the table. competitors() lists the taking part bodies in slot
// order and is the only source of that order.
//
// Lifetimes: clear() hands every body and driver to the match's RetiredObjects, so nothing still
// running this frame (a bot's step, a physics step, a signal) sees them freed. Input sources
// belong to slots, not to cars, and outlive matches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/bots/king_bot.hpp"
#include "game/match/drive_view.hpp"
#include "game/match/slot_input.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra::game {

class RetiredObjects;

struct MatchCar {
    MatchCar() = default;
    MatchCar(const MatchCar&) = delete;
    MatchCar& operator=(const MatchCar&) = delete;

    VehicleBody* body = nullptr;
    VehicleDrive drive;
    // What the car's computer driver reads and commands of `drive`.
    DriveView view{&drive};
    // Its computer driver; null when none drives it (a person's car outside the diagnostic run).
    std::unique_ptr<KingBot> bot;
    Recovery recovery;
    DeckHold hold;
    // The route station where it last drove on the road, where a rescue puts it back.
    std::optional<double> road_station;
    VehicleParts parts;
    bool taking_part = true;
};

class MatchCars {
public:
    MatchCars() = default;
    MatchCars(const MatchCars&) = delete;
    MatchCars& operator=(const MatchCars&) = delete;

    // A new car at the end of the table (its index is size() before the call).
    MatchCar& add(VehicleBody* body, const VehicleParts& parts);
    // Hands every body and driver to `retired` and empties the table; input sources stay.
    void clear(RetiredObjects& retired);

    std::size_t size() const { return cars_.size(); }
    MatchCar* at(std::size_t index) const { return index < cars_.size() ? cars_[index].get() : nullptr; }
    MatchCar* find(const RigidBody3D* body) const;
    std::vector<RigidBody3D*> competitors() const;
    template <class F>
    void each(F&& f) const {
        for (const auto& c : cars_) f(*c);
    }

    // Where a slot's input comes from; replacing a source frees the old one at once, so it is
    // done between steps (a session's or a test's set-up), never from inside a read.
    void set_input_source(int slot, std::unique_ptr<InputSource> source);
    InputSource* input_source(int slot) const;
    // The slot's input for racing step `step`, or nothing (no source, or it gave nothing).
    std::optional<SlotInput> read_input(int slot, std::uint64_t step) const;

private:
    std::vector<std::unique_ptr<MatchCar>> cars_;
    std::vector<std::unique_ptr<InputSource>> inputs_;
};

// One member of every car by slot, for a mode whose readers index its lists by slot
// (`drives[i]->round_boost`, `recoveries[i].step(...)`): a view over the table, never a copy.
template <class T, T MatchCar::*Member>
class MatchCarColumn {
public:
    explicit MatchCarColumn(const MatchCars& cars) : cars_(&cars) {}
    std::size_t size() const { return cars_->size(); }
    bool empty() const { return cars_->size() == 0; }
    T& operator[](std::size_t slot) const { return cars_->at(slot)->*Member; }

private:
    const MatchCars* cars_;
};

// The driving models by slot, read as pointers (`drives[i]->step(...)`).
class MatchDrives {
public:
    explicit MatchDrives(const MatchCars& cars) : cars_(&cars) {}
    std::size_t size() const { return cars_->size(); }
    bool empty() const { return cars_->size() == 0; }
    VehicleDrive* operator[](std::size_t slot) const { return &cars_->at(slot)->drive; }

private:
    const MatchCars* cars_;
};

}  // namespace velkstra::game
