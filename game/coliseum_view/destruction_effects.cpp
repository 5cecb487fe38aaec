/*
 * Shows each eliminated car as a short-lived group of mesh nodes whose pose is worked out from its
 * age. burst() builds the group under this layer and records it in `active`; advance() then raises
 * the ages, removes the groups that have reached LIFETIME and hands the others to pose(). Age is
 * the one value that changes between frames, so a pose follows from it and from the velocities
 * fixed at the start.
 */
#include "game/coliseum_view/destruction_effects.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum_view/torus_mesh.hpp"

namespace velkstra::game {

namespace {

MaterialRef unshaded(const char* hex) {
    auto m = std::make_shared<StandardMaterial3D>(Color::hex(hex));
    m->unshaded = true;
    m->no_shadow_casting = true;
    return m;
}

MeshInstance3D* piece(Node3D& group, const char* name, const MeshRef& mesh, const MaterialRef& material) {
    auto* node = group.add(std::make_unique<MeshInstance3D>(name, mesh));
    node->material_override = material;
    node->cast_shadow = ShadowCasting::Off;
    return node;
}

}  // namespace

DestructionEffects::DestructionEffects(std::string name) : Node3D(std::move(name)) {
    fragment_mesh_ = std::make_shared<BoxMesh>(Vector3(0.22f, 0.16f, 0.4f));
    flash_mesh_ = std::make_shared<SphereMesh>(1.0f, 2.0f, 12, 6);
    ring_mesh_ = torus_mesh::make(0.88, 1.0, 24, 6);
    colors_ = {unshaded("#FFF0A6"), unshaded("#FF792F"), unshaded("#493B32")};
    set_process(true);
}

void DestructionEffects::burst(const Vector3& point, int slot) {
    // Both refusals come before any node is made, so a refused burst leaves nothing to clean up.
    if (static_cast<int>(active.size()) >= MAX_BURSTS) return;
    if (!point.is_finite()) return;
    Burst b;
    b.group = emplace_child<Node3D>("Burst");
    b.group->set_position(point);
    b.outer_flash = piece(*b.group, "OuterFlash", flash_mesh_, colors_[1]);
    b.outer_flash->set_scale(Vector3(0.45f, 0.45f, 0.45f));
    b.core_flash = piece(*b.group, "CoreFlash", flash_mesh_, colors_[0]);
    b.core_flash->set_position(Vector3(0, 0.65f, 0.3f));
    b.core_flash->set_scale(Vector3(0.3f, 0.3f, 0.3f));
    b.ring = piece(*b.group, "GroundRing", ring_mesh_, colors_[0]);
    b.ring->set_position(Vector3(0, -0.4f, 0));
    b.ring->set_scale(Vector3(0.4f, 0.06f, 0.4f));
    for (int i = 0; i < FRAGMENTS; ++i) {
        // Fragments leave 36 degrees apart and the slot adds 0.37 rad, so two cars lost at one
        // spot throw different stars. Speed cycles through 3.5, 4.6 and 5.7, the upward part
        // through 3.0 to 4.8: fragment 4 of slot 0 leaves at 144 degrees with 4.6 outward and 3.0
        // up.
        const double angle = 2.0 * M_PI * i / FRAGMENTS + slot * 0.37;
        const double speed = 3.5 + (i % 3) * 1.1;
        b.fragments[i].node = piece(*b.group, "Fragment", fragment_mesh_, colors_[i % 3]);
        b.fragments[i].velocity = Vector3(static_cast<float>(std::cos(angle) * speed), static_cast<float>(3.0 + (i % 4) * 0.6),
                                          static_cast<float>(std::sin(angle) * speed));
    }
    active.push_back(b);
}

void DestructionEffects::pose(Burst& b) const {
    const double t = b.age;
    const double flash = std::max(0.001, 1.0 - t / 0.3);
    // The flash grows for 0.08 s while the fade already pulls it down: scale 1.21 at 0.08 s, 0.825
    // at 0.15 s. The 0.001 floor keeps the scale above zero once the spheres are hidden.
    const auto outer = static_cast<float>((0.45 + std::min(t, 0.08) * 15.0) * flash);
    b.outer_flash->set_scale(Vector3(outer, outer, outer));
    b.core_flash->set_scale(Vector3(outer * 0.73f, outer * 0.73f, outer * 0.73f));
    b.outer_flash->set_visible(t < 0.3);
    b.core_flash->set_visible(t < 0.3);
    b.ring->set_visible(t < 0.48);
    const auto wide = static_cast<float>(1.0 + 7.0 * t);
    b.ring->set_scale(Vector3(wide, static_cast<float>(std::max(0.001, 0.1 * (1.0 - t / 0.48))), wide));
    // The cube holds the fragments near full size until late: 0.875 at half of LIFETIME.
    const auto shrink = static_cast<float>(std::max(0.001, 1.0 - std::pow(t / LIFETIME, 3.0)));
    for (const Fragment& f : b.fragments) {
        // The fall is computed from the age, not added up per frame, so the frame rate does not
        // alter the path. A fragment rising at 3.0 meets the floor after about 0.72 s and then
        // slides on, as only y is clamped.
        Vector3 at = f.velocity * static_cast<float>(t) + Vector3(0, static_cast<float>(-4.9 * t * t), 0);
        at.y = std::max(at.y, -0.4f);  // the ground under the burst point
        f.node->set_position(at);
        f.node->set_rotation(Vector3(static_cast<float>(7 * t), static_cast<float>(5 * t), static_cast<float>(3 * t)));
        f.node->set_scale(Vector3(shrink, shrink, shrink));
    }
}

void DestructionEffects::advance(double delta) {
    if (paused) return;
    // A negative or non-finite delta counts as no time, so ages never run backwards.
    const double step = std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    for (auto it = active.begin(); it != active.end();) {
        it->age = std::min(LIFETIME, it->age + step);
        if (it->age >= LIFETIME) {
            // The group goes before its record, which holds the pointer to it; an expired burst
            // must not reach pose().
            remove_child(it->group);
            it = active.erase(it);
            continue;
        }
        pose(*it);
        ++it;
    }
}

}  // namespace velkstra::game
