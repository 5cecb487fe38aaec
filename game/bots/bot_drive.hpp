// What a computer driver reads of its car's drive (the driving model with its round boost and
// slipstream). The driving model adapts itself to this view; a drive without a round boost or a
// slipstream answers "absent" by default. The driver changes nothing through it: its controls and
// its boost requests go to the car as a person's do (KingBot::step, `boost_requests`).
#pragma once

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

// The gap of a follower behind a rival: along the rival's heading, and the absolute sideways offset.
struct SlipstreamGeometry {
    double gap = 0.0;
    double lateral = 0.0;
};

class BotDrive {
public:
    virtual ~BotDrive() = default;

    // Signed speed along the car's forward axis, m/s.
    virtual double speed() const = 0;
    // A wheel touches the road (not the deck, not the air).
    virtual bool road_contact() const = 0;

    // --- round boost ---
    virtual bool has_round_boost() const { return false; }
    virtual bool round_boost_used() const { return true; }
    // Seconds of boost left; above 0 while it runs.
    virtual double round_boost_remaining() const { return 0.0; }

    // --- slipstream ---
    virtual bool has_slipstream() const { return false; }
    virtual double slipstream_cooldown() const { return 0.0; }
    // Seconds charged, up to the slipstream's CHARGE_SECONDS.
    virtual double slipstream_charge() const { return 0.0; }
    // Seconds of slipstream boost left; above 0 while it runs.
    virtual double slipstream_boost() const { return 0.0; }
    // `body` sits in the wake of `rival` as the slipstream counts it.
    virtual bool slipstream_follows(const RigidBody3D& body, const RigidBody3D& rival) const { return false; }
    virtual SlipstreamGeometry slipstream_geometry(const RigidBody3D& body, const RigidBody3D& rival) const {
        return {};
    }
};

}  // namespace velkstra::game
