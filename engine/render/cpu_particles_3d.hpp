// CPUParticles3D: particles simulated on the CPU every frame and drawn as instances of `mesh`.
//
// Emission runs in cycles of `lifetime` seconds: particle i is (re)born at
// offset_i + k × lifetime with offset_i = i / amount × lifetime × (1 − explosiveness), so an
// explosiveness of 1 releases all particles at once. A one-shot emitter runs a single cycle and
// then turns `emitting` off. With `local_coords` off (the default) particles live in world space:
// they stay where they were born when the emitter moves. `speed_scale` 0 freezes everything.
//
// The simulation is engine logic and runs without any backend; the draws come from its
// particles (position, rotation, size, colour).
#pragma once

#include <vector>

#include "engine/core/random.hpp"
#include "engine/render/curve.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {

class CPUParticles3D : public GeometryInstance3D {
public:
    struct Particle {
        Vector3 position;  // world space (local space with local_coords)
        Vector3 velocity;
        float rotation = 0.0f;  // radians about the view axis (billboards) or local y
        float spin = 0.0f;      // radians per second
        float base_scale = 1.0f;
        float age = 0.0f;
        float lifetime = 1.0f;
        bool active = false;
    };

    explicit CPUParticles3D(std::string name = "CPUParticles3D");

    MeshRef mesh;
    float lifetime = 1.0f;
    bool one_shot = false;
    float explosiveness = 0.0f;
    bool local_coords = false;
    float speed_scale = 1.0f;

    Vector3 emission_box_extents{0, 0, 0};  // half extents; zero emits from a point
    Vector3 direction{1, 0, 0};
    float spread = 45.0f;  // degrees, half angle of the cone around `direction`
    Vector3 gravity{0, -9.8f, 0};
    float initial_velocity_min = 0.0f;
    float initial_velocity_max = 0.0f;
    float angle_min = 0.0f;  // degrees
    float angle_max = 0.0f;
    float angular_velocity_min = 0.0f;  // degrees per second
    float angular_velocity_max = 0.0f;
    float scale_amount_min = 1.0f;
    float scale_amount_max = 1.0f;
    Curve scale_amount_curve;  // size over life (empty: constant)
    Color color{1, 1, 1, 1};
    Gradient color_ramp;  // colour over life, multiplied with `color` (empty: constant)

    int amount() const { return static_cast<int>(particles_.size()); }
    // Resizing restarts the emitter.
    void set_amount(int amount);
    bool is_emitting() const { return emitting_; }
    // Turning emission on starts a new cycle; particles already alive keep living.
    void set_emitting(bool emitting);
    // Kills every particle and starts a new cycle (emitting on).
    void restart();
    void set_seed(std::uint64_t seed) { rng_.set_seed(seed); }

    // One simulation step; the node calls it every frame.
    void advance(double delta);

    const std::vector<Particle>& particles() const { return particles_; }
    int active_count() const;
    // Size and colour of a particle at its age.
    float current_scale(const Particle& p) const;
    Color current_color(const Particle& p) const;
    // World-space position of a particle (the emitter's pose applied with local_coords).
    Vector3 world_position(const Particle& p) const;

protected:
    void process(double delta) override { advance(delta); }

private:
    void spawn(Particle& p, float age);

    std::vector<Particle> particles_;
    RandomGenerator rng_{0x5eed5eedULL};
    bool emitting_ = true;
    double time_ = 0.0;
    bool fresh_cycle_ = true;  // the moment 0 of the cycle still counts
};

}  // namespace velkstra
