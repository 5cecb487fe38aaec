/*
 * Shows short spark-and-flash bursts from a fixed ring of slots made once in the constructor.
 * step() ages the flashes, then asks the cue source about each visible body and passes a car's new
 * impact on to burst(), which takes the next slot in the ring. The clock that step() advances also
 * lets burst() drop near-duplicates, so step() has to run regularly.
 */
#include "game/world_view/impact_feedback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace {
MaterialRef unshaded(const char* hex) {
    auto m = std::make_shared<StandardMaterial3D>(Color::hex(hex));
    m->unshaded = true;
    m->vertex_color_use_as_albedo = true;
    return m;
}
}  // namespace

ImpactFeedback::ImpactFeedback(std::string name) : Node3D(std::move(name)) {
    auto chip = std::make_shared<BoxMesh>(Vector3(0.06f, 0.04f, 0.22f));
    auto chip_paint = unshaded("#FFE4A2");
    auto flash_mesh = std::make_shared<SphereMesh>(0.22f, 0.44f, 10, 5);
    auto flash_paint = unshaded("#FFF1C2");
    for (int i = 0; i < BUDGET; ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        s.sparks = emplace_child<CPUParticles3D>("ImpactSparks");
        s.sparks->set_amount(12);
        s.sparks->mesh = chip;
        s.sparks->material_override = chip_paint;
        s.sparks->lifetime = 0.38f;
        s.sparks->one_shot = true;
        s.sparks->explosiveness = 1.0f;
        s.sparks->direction = Vector3::up();
        s.sparks->spread = 85.0f;
        s.sparks->gravity = Vector3(0, -7, 0);
        s.sparks->angular_velocity_min = -240.0f;
        s.sparks->angular_velocity_max = 240.0f;
        s.sparks->cast_shadow = ShadowCasting::Off;
        // A different seed for each slot keeps the bursts from all throwing the same pattern.
        s.sparks->set_seed(0x1A2B3C4DULL + static_cast<std::uint64_t>(i));
        s.sparks->set_emitting(false);
        s.flash = emplace_child<MeshInstance3D>("ImpactFlash", flash_mesh);
        s.flash->material_override = flash_paint;
        s.flash->cast_shadow = ShadowCasting::Off;
        s.flash->hide();
    }
}

void ImpactFeedback::step(const std::vector<RigidBody3D*>& bodies, double dt, const ImpactCueSource& cues) {
    // A NaN or infinite dt must not reach clock_, where it would stay and spoil every later time
    // comparison.
    if (!std::isfinite(dt)) return;
    clock_ += std::max(0.0, dt);
    for (Slot& s : slots_) {
        s.remaining = std::max(0.0, s.remaining - dt);
        s.flash->set_visible(s.remaining > 0);
        // The flash shrinks with its remaining time: at power 1 it starts at 1.8 and is at 0.9
        // halfway through. The floor of 0.01 keeps the scale from reaching zero.
        const float k = static_cast<float>(std::max(0.01, s.remaining / 0.12 * (0.8 + s.power)));
        s.flash->set_basis(Basis::from_scale(Vector3(k, k, k)));
    }
    if (!cues) return;
    for (RigidBody3D* body : bodies) {
        if (body == nullptr || !body->is_visible_in_tree()) continue;
        const std::optional<ImpactCue> cue = cues(*body);
        if (!cue) continue;
        auto* car = dynamic_cast<VehicleBody*>(body);
        if (car == nullptr || cue->serial == car->play.impact_seen) continue;
        // The serial is marked before the cue is checked, so an expired or non-finite cue is
        // dropped for good and not retried. Hidden bodies were skipped earlier and stay unmarked.
        car->play.impact_seen = cue->serial;
        if (cue->remaining > 0 && cue->point.is_finite() && std::isfinite(cue->power)) burst(cue->point, cue->power);
    }
}

void ImpactFeedback::burst(const Vector3& at, double power) {
    // Both tests must hold: under 0.05 seconds and under 1 unit from the last burst shown. Two
    // cars reporting one crash 0.4 apart in the same step give one burst. A dropped cue doesn't
    // extend the window.
    if (clock_ - last_time_ < 0.05 && at.distance_squared_to(last_point_) < 1.0) return;
    last_point_ = at;
    last_time_ = clock_;
    // The cursor points at the oldest slot, so a seventh burst takes over the first even if that
    // is still showing.
    Slot& s = slots_[static_cast<std::size_t>(cursor_)];
    cursor_ = (cursor_ + 1) % BUDGET;
    // Power 3 gives a force of 0.5, hence a top spark speed of 5.5 and a top scale of 1.75. Powers
    // from 6 up look the same.
    const double force = std::clamp(power / 6.0, 0.18, 1.0);
    s.sparks->set_position(at + Vector3(0, 0.06f, 0));
    s.sparks->initial_velocity_min = 2.0f;
    s.sparks->initial_velocity_max = static_cast<float>(lerp(3.0, 8.0, force));
    s.sparks->scale_amount_min = 0.7f;
    s.sparks->scale_amount_max = static_cast<float>(lerp(1.2, 2.3, force));
    s.sparks->restart();
    s.flash->set_position(at);
    s.remaining = 0.12;
    s.power = force;
    s.flash->show();
    ++shown_;
}

void ImpactFeedback::set_paused(bool paused) {
    // This freezes only the sparks. The flashes age in step(), so they hold when the caller stops
    // stepping or passes a dt of 0.
    for (Slot& s : slots_) s.sparks->speed_scale = paused ? 0.0f : 1.0f;
}

void ImpactFeedback::clear() {
    // Moves the last burst far into the past, so the next one isn't dropped as a duplicate.
    last_time_ = -100;
    for (Slot& s : slots_) {
        s.remaining = 0;
        s.flash->hide();
        s.sparks->restart();
        // Must follow restart(), which starts emission, as burst() relies on.
        s.sparks->set_emitting(false);
    }
}

}  // namespace velkstra::game
