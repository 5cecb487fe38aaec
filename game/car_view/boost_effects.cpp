/*
 * Draws a car's boosts as small glowing meshes under one holder node per effect. The first call
 * with something to show builds the holder; later calls find it by name and only show, hide, scale
 * or recolour it. install hands both functions to the vehicle effects, which then call them with
 * the remaining seconds and the charge.
 */
#include "game/car_view/boost_effects.hpp"

#include <cmath>
#include <memory>

#include "engine/math/mathf.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/vehicles/slipstream.hpp"
#include "game/vehicles/vehicle_effects.hpp"

namespace velkstra::game::boost_effects {

namespace {

float f(double v) { return static_cast<float>(v); }

std::shared_ptr<StandardMaterial3D> glow_material(const Color& color) {
    auto m = std::make_shared<StandardMaterial3D>(color);
    m->unshaded = true;
    m->transparency = Transparency::Alpha;
    m->no_shadow_casting = true;
    return m;
}

// The parent takes ownership of the new node, and the returned pointer only borrows it. The
// material is shared, so changing it alters every part that was given the same one.
MeshInstance3D* effect_part(Node3D& parent, std::shared_ptr<Mesh> mesh, const Transform3D& placement,
                      const std::shared_ptr<StandardMaterial3D>& material, const char* name) {
    auto node = std::make_unique<MeshInstance3D>(name, std::move(mesh));
    node->set_transform(placement);
    node->material_override = material;
    node->cast_shadow = ShadowCasting::Off;
    return parent.add(std::move(node));
}

// Null covers both a missing child and one that is no Node3D; callers take either as not built
// yet.
Node3D* holder(Node3D& body, const char* name) { return dynamic_cast<Node3D*>(body.find_child(name, false)); }

}  // namespace

void flames(Node3D& body, double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    Node3D* fx = holder(body, boost_fx::NODE);
    if (!fx) {
        // A car that has never boosted gets no extra nodes.
        if (seconds <= 0.0) return;
        fx = body.add(std::make_unique<Node3D>(boost_fx::NODE));
        const auto orange = glow_material(Color::hex("#FF6B18"));
        const auto pale = glow_material(Color::hex("#FFE291"));
        // Cones stand along +y; a quarter turn about x lays them along the car with the tip at +z
        // (the rear).
        const Basis backwards(Vector3::right(), f(math::PI / 2.0));
        // One pass per side of the car: s mirrors the x position, and both sides share the two
        // materials.
        for (const float s : {-1.0f, 1.0f}) {
            effect_part(*fx, std::make_shared<CylinderMesh>(0.0f, 0.19f, 1.8f, 8), Transform3D(backwards, {s * 0.82f, 0.48f, 2.3f}),
                  orange, "Flame");
            effect_part(*fx, std::make_shared<CylinderMesh>(0.0f, 0.095f, 1.2f, 8), Transform3D(backwards, {s * 0.82f, 0.48f, 2.0f}),
                  pale, "Core");
            effect_part(*fx, std::make_shared<BoxMesh>(Vector3{0.09f, 0.045f, 2.8f}), Transform3D::from_origin({s * 1.17f, 0.72f, 2.15f}),
                  orange, "Streak");
        }
    }
    const bool on = seconds > 0.0;
    fx->set_visible(on);
    if (!on) return;
    // The sine flickers the length between 0.85 and 1.05, and the clamp fades it: at 0.09 s left
    // the factor is 0.5. Scaling is about the holder's origin, so the flames also draw in toward
    // the car as they shrink.
    const double length = (0.95 + 0.1 * std::sin(seconds * 44.0)) * math::clamp(seconds / 0.18, 0.0, 1.0);
    // The truck's boost sits a little higher on its chassis.
    fx->set_transform(Transform3D(Basis::from_scale({1.0f, 1.0f, f(length)}),
                                  {0.0f, body.has_meta("rig_slot") ? 0.18f : 0.0f, 0.0f}));
}

void streaks(Node3D& body, double seconds, double charge_ratio) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    // A charge that is not finite counts as none, so it can neither build nor show the streaks.
    charge_ratio = std::isfinite(charge_ratio) ? math::clamp01(charge_ratio) : 0.0;
    Node3D* fx = holder(body, slipstream_fx::NODE);
    if (!fx) {
        if (seconds <= 0.0 && charge_ratio <= 0.0) return;
        fx = body.add(std::make_unique<Node3D>(slipstream_fx::NODE));
        const auto white = glow_material(Color(1, 1, 1, 0.55f));
        const Vector3 at[3] = {{-1.12f, 0.62f, 1.6f}, {1.12f, 0.72f, 1.9f}, {-1.03f, 0.9f, 2.05f}};
        for (const Vector3& p : at)
            effect_part(*fx, std::make_shared<BoxMesh>(Vector3{0.028f, 0.028f, 1.15f}), Transform3D::from_origin(p), white, "Streak");
    }
    const bool on = seconds > 0.0 || charge_ratio > 0.0;
    fx->set_visible(on);
    if (!on) return;
    // All three streaks share one material, so recolouring it through the first child recolours
    // them all. That child must remain a mesh with a standard material, otherwise the colour stays
    // as it was.
    auto* first = dynamic_cast<MeshInstance3D*>(fx->child(0));
    auto material = first ? std::dynamic_pointer_cast<StandardMaterial3D>(first->material_override) : nullptr;
    double scale = 1.0, offset = 0.0;
    Color color(1, 1, 1, 1);
    // A running boost takes precedence over any charge. At its full time alpha is 0.65 and scale
    // 1.8; as it runs out they approach 0.4 and 1.35.
    if (seconds > 0.0) {
        const double r = math::clamp(seconds / Slipstream::BOOST_SECONDS, 0.0, 1.0);
        color.a = f(0.4 + 0.25 * r);
        scale = 1.35 + 0.45 * r;
        offset = 0.35;
    } else {
        // A charge of 0.5 gives alpha 0.31 and scale 0.725, shorter and fainter than a boost.
        color = Color(0.42f, 0.88f, 1.0f, f(0.16 + 0.3 * charge_ratio));
        scale = 0.45 + 0.55 * charge_ratio;
    }
    if (material) material->albedo_color = color;
    fx->set_transform(Transform3D(Basis::from_scale({1.0f, 1.0f, f(scale)}), {0.0f, 0.0f, f(offset)}));
}

void install() { set_boost_looks({flames, streaks}); }

}  // namespace velkstra::game::boost_effects
