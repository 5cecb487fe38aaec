// Impact bursts: a ring of six spark-and-flash bursts shown where a car's impact cue reports a
// new impact. A cue's serial sparks at most once per body (the car's `play.impact_seen` holds the
// last one shown); two cues of one collision, close in time and place, give one burst.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/node3d.hpp"

namespace velkstra {
class CPUParticles3D;
class MeshInstance3D;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {

// What the bursts read of a car's impact cue.
struct ImpactCue {
    long long serial = 0;
    double remaining = 0;  // seconds the last impact stays showable
    Vector3 point;
    double power = 0;      // 0.85-8
};
// The cue of a car body, or nothing when it carries none.
using ImpactCueSource = std::function<std::optional<ImpactCue>(const RigidBody3D&)>;

class ImpactFeedback : public Node3D {
public:
    static constexpr int BUDGET = 6;

    explicit ImpactFeedback(std::string name = "ImpactFeedback");

    void step(const std::vector<RigidBody3D*>& bodies, double dt, const ImpactCueSource& cues);
    void burst(const Vector3& at, double power);
    void set_paused(bool paused);
    void clear();

    int cursor() const { return cursor_; }
    double remaining(int slot) const { return slots_[static_cast<std::size_t>(slot)].remaining; }
    int bursts_shown() const { return shown_; }

private:
    struct Slot {
        CPUParticles3D* sparks = nullptr;
        MeshInstance3D* flash = nullptr;
        double remaining = 0;
        double power = 0;
    };
    std::array<Slot, BUDGET> slots_;
    int cursor_ = 0;
    double clock_ = 0;
    Vector3 last_point_{100000, 100000, 100000};
    double last_time_ = -100;
    int shown_ = 0;
};

}  // namespace velkstra::game
