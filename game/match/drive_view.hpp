// One car's driving model as a computer driver sees it: the shared bots read a BotDrive; this
// answers it from the car's VehicleDrive (speed, road contact, round boost and slipstream). Each
// MatchCar holds the view of its own drive.
#pragma once

#include "game/bots/bot_drive.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra::game {

class DriveView : public BotDrive {
public:
    explicit DriveView(VehicleDrive* drive = nullptr) : drive(drive) {}
    VehicleDrive* drive;

    double speed() const override { return drive ? drive->speed : 0.0; }
    bool road_contact() const override { return drive && drive->road_contact; }
    bool on_trailer() const { return drive && drive->on_trailer; }
    bool has_round_boost() const override { return drive != nullptr; }
    bool round_boost_used() const override { return !drive || drive->round_boost.used; }
    double round_boost_remaining() const override { return drive ? drive->round_boost.remaining : 0.0; }
    bool has_slipstream() const override { return drive != nullptr; }
    double slipstream_cooldown() const override { return drive ? drive->slipstream.cooldown : 0.0; }
    double slipstream_charge() const override { return drive ? drive->slipstream.charge : 0.0; }
    double slipstream_boost() const override { return drive ? drive->slipstream.boost : 0.0; }
    bool slipstream_follows(const RigidBody3D& body, const RigidBody3D& rival) const override {
        return Slipstream::follows(body, &rival);
    }
    SlipstreamGeometry slipstream_geometry(const RigidBody3D& body, const RigidBody3D& rival) const override {
        const Slipstream::Gap gap = Slipstream::geometry(body, rival);
        return {gap.along, gap.across};
    }
};

}  // namespace velkstra::game
