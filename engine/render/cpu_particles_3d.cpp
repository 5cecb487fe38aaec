/*
 * Simulates a fixed pool of particles, each slot being reborn once per lifetime at its own moment
 * in the cycle. The advance method moves the shared clock, ages and integrates live slots, then
 * calls spawn for those whose birth moment fell within the step. The other methods restart that
 * clock or read a particle's present look and place. Positions and velocities are in the node's
 * frame or the world's depending on local_coords, so spawn and world_position must agree on it.
 */
#include "engine/render/cpu_particles_3d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra {

CPUParticles3D::CPUParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    particles_.resize(8);
    set_process(true);
}

void CPUParticles3D::set_amount(int amount) {
    particles_.assign(static_cast<std::size_t>(std::clamp(amount, 1, 1 << 16)), Particle{});
    // The restart also turns emission on, so a set_emitting(false) meant to last has to come after
    // this call.
    restart();
}

void CPUParticles3D::set_emitting(bool emitting) {
    // Only the change from off to on rewinds the cycle; repeated calls are harmless, and particles
    // still alive play on.
    if (emitting && !emitting_) {
        time_ = 0.0;
        fresh_cycle_ = true;
    }
    emitting_ = emitting;
}

void CPUParticles3D::restart() {
    for (Particle& p : particles_) p.active = false;
    time_ = 0.0;
    fresh_cycle_ = true;
    emitting_ = true;
}

int CPUParticles3D::active_count() const {
    return static_cast<int>(std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.active; }));
}

float CPUParticles3D::current_scale(const Particle& p) const {
    const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return p.base_scale * (scale_amount_curve.empty() ? 1.0f : scale_amount_curve.sample(t));
}

Color CPUParticles3D::current_color(const Particle& p) const {
    const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return color_ramp.empty() ? color : color * color_ramp.sample(t);
}

Vector3 CPUParticles3D::world_position(const Particle& p) const {
    return local_coords ? global_transform().xform(p.position) : p.position;
}

void CPUParticles3D::spawn(Particle& p, float age) {
    // Draw order per particle: box x, y, z, cone, azimuth, speed, scale, angle, spin.
    const Vector3 local_point(static_cast<float>(rng_.u(-1, 1)) * emission_box_extents.x,
                              static_cast<float>(rng_.u(-1, 1)) * emission_box_extents.y,
                              static_cast<float>(rng_.u(-1, 1)) * emission_box_extents.z);
    const float cos_spread = std::cos(static_cast<float>(math::deg_to_rad(std::clamp(spread, 0.0f, 180.0f))));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap. At
    // spread 60° the cosine runs from 1 to 0.5, and a draw of 0.5 gives 0.75, about 41° off the
    // axis.
    const float cos_theta = 1.0f + (cos_spread - 1.0f) * static_cast<float>(rng_.randf());
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float phi = static_cast<float>(rng_.u(0, math::TAU));
    const Vector3 axis = direction.length_squared() > 0 ? direction.normalized() : Vector3(1, 0, 0);
    // Any two unit vectors perpendicular to the axis span the cone's base.
    const Vector3 helper = std::abs(axis.y) < 0.99f ? Vector3::up() : Vector3::right();
    // The second vector needs no normalizing, being the cross product of two perpendicular unit
    // vectors.
    const Vector3 u = axis.cross(helper).normalized(), v = axis.cross(u);
    const Vector3 local_dir = axis * cos_theta + (u * std::cos(phi) + v * std::sin(phi)) * sin_theta;
    const float speed = static_cast<float>(rng_.u(initial_velocity_min, initial_velocity_max));
    p.base_scale = static_cast<float>(rng_.u(scale_amount_min, scale_amount_max));
    p.rotation = static_cast<float>(math::deg_to_rad(rng_.u(angle_min, angle_max)));
    p.spin = static_cast<float>(math::deg_to_rad(rng_.u(angular_velocity_min, angular_velocity_max)));
    if (local_coords) {
        p.position = local_point;
        p.velocity = local_dir * speed;
    } else {
        const Transform3D t = global_transform();
        p.position = t.xform(local_point);
        // The node's scale stretches the emission box but not the speed, hence the orthonormalized
        // basis here.
        p.velocity = t.basis.orthonormalized().xform(local_dir) * speed;
    }
    p.lifetime = std::max(lifetime, 0.001f);
    p.age = 0.0f;
    p.active = true;
    // A particle born part-way through the step has already lived the rest of it.
    if (age > 0.0f) {
        // Velocity before position, the same order as in advance.
        p.velocity += gravity * age;
        p.position += p.velocity * age;
        p.rotation += p.spin * age;
        p.age = age;
    }
}

void CPUParticles3D::advance(double delta) {
    const double dt = delta * std::max(0.0f, speed_scale);
    // Written this way round so that a NaN step is refused as well as a zero one.
    if (!(dt > 0.0)) return;
    const double life = std::max(lifetime, 0.001f);
    const double previous = time_;
    time_ += dt;
    const int n = amount();
    for (int i = 0; i < n; ++i) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        if (p.active) {
            p.age += static_cast<float>(dt);
            if (p.age >= p.lifetime) {
                p.active = false;
            } else {
                p.velocity += gravity * static_cast<float>(dt);
                p.position += p.velocity * static_cast<float>(dt);
                p.rotation += p.spin * static_cast<float>(dt);
            }
        }
        if (!emitting_) continue;
        // Births spread evenly over the lifetime: 4 particles over 2 seconds start at 0, 0.5, 1
        // and 1.5. Explosiveness 1 moves them all to 0.
        const double offset = static_cast<double>(i) / n * life * (1.0 - std::clamp(explosiveness, 0.0f, 1.0f));
        // The latest birth moment offset + k × life inside (previous, time_].
        const double k = std::floor((time_ - offset) / life);
        // Negative k means the slot's first birth is still ahead; a one-shot cycle allows only k =
        // 0.
        if (k < 0.0 || (one_shot && k > 0.0)) continue;
        const double moment = offset + k * life;
        // A moment equal to the previous time belonged to the last step, except on a fresh cycle,
        // where slot 0 is due at exactly 0. Stepping from 0.9 to 1.1 catches a birth at 1.0,
        // spawned with age 0.1.
        const bool inside = moment > previous || (fresh_cycle_ && moment >= previous);
        if (inside) spawn(p, static_cast<float>(time_ - moment));
    }
    fresh_cycle_ = false;
    // Offsets are all below one lifetime, so every slot has had its birth by now; live particles
    // still finish.
    if (one_shot && time_ >= life) emitting_ = false;
}

}  // namespace velkstra
