/*
 * Builds and drives the shield effect of one car: update finds the effect's node under the body by
 * name, has create build it when the shield first runs, then shows, places and fades it. create
 * takes the sizes from the car's metas once, so later changes to them do not resize a built
 * effect. The child names given in create must match those update looks up, because set_fade
 * silently ignores a missing child.
 */
#include "game/coliseum_view/shield_fx.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/coliseum_view/torus_mesh.hpp"

namespace velkstra::game::shield_fx {

namespace {

MeshInstance3D* ring(Node3D& node, const char* name, double radius, double band, double height, Color color,
                     double opacity, double emission, double falloff) {
    auto* r = node.add(std::make_unique<MeshInstance3D>(name, torus_mesh::make(radius - band / 2, radius + band / 2, 64, 8)));
    r->set_position(Vector3(0, static_cast<float>(height), 0));
    r->set_scale(Vector3(1, 0.05f, 1));  // flat on the floor
    // Each ring gets a material of its own, so fading one car's shield leaves the others
    // unchanged. The shader receives the same radius and half band that shaped the mesh.
    auto m = std::make_shared<ShaderMaterial>("coliseum/shield_ring");
    m->transparency = Transparency::Alpha;
    m->no_shadow_casting = true;
    m->set_shader_parameter("ring_blue", color);
    m->set_shader_parameter("ring_radius", static_cast<float>(radius));
    m->set_shader_parameter("half_width", static_cast<float>(band / 2));
    m->set_shader_parameter("band_opacity", static_cast<float>(opacity));
    m->set_shader_parameter("emission_strength", static_cast<float>(emission));
    m->set_shader_parameter("falloff_power", static_cast<float>(falloff));
    m->set_shader_parameter("fade", 1.0f);
    r->material_override = m;
    r->cast_shadow = ShadowCasting::Off;
    return r;
}

void set_fade(Node3D& node, const char* child, const char* parameter, float value) {
    auto* mesh = node.find_child_as<MeshInstance3D>(child, false);
    if (!mesh) return;
    if (auto* m = dynamic_cast<ShaderMaterial*>(mesh->material_override.get())) m->set_shader_parameter(parameter, value);
}

}  // namespace

Color light() { return Color::hex("#469EFF"); }
Color glow() { return Color::hex("#3B8FF2"); }
Color ground_light() { return Color::hex("#358DF0"); }

double radius(const Node3D& body) {
    const double hw = std::max(0.5, vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, 1.05));
    const double hl = std::max(0.7, vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, 1.7));
    const double r = std::hypot(hw, hl) + RADIAL_CLEARANCE;
    return std::isfinite(r) ? std::clamp(r, 1.85, 3.2) : 3.2;
}

// A roof height of 1.0 gives 1.0 + 0.55 + 0.36 = 1.91; the lowest roof, 0.65, gives 1.56 and is
// raised to 1.65.
double visible_height(const Node3D& body) {
    const double roof = std::max(0.65, vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, 1.0));
    const double top = roof + BODY_GROUND_OFFSET + ROOF_CLEARANCE;
    return std::isfinite(top) ? std::clamp(top, 1.65, 3.2) : 3.2;
}

Node3D* create(Node3D& body) {
    const double r = radius(body), top = visible_height(body);
    auto* node = body.emplace_child<Node3D>(std::string(NODE));
    auto* shell = node->add(std::make_unique<MeshInstance3D>(
        "Shell", std::make_shared<SphereMesh>(static_cast<float>(r), static_cast<float>(2 * r), 32, 20)));
    // Lowers the full sphere until its top sits at the visible height. With radius 2.28 and top
    // 1.91 the centre lies 0.37 below the floor, so only a cap shows above it.
    shell->set_position(Vector3(0, static_cast<float>(top - r), 0));
    auto dome = std::make_shared<ShaderMaterial>("coliseum/shield_dome");
    dome->transparency = Transparency::Alpha;
    dome->no_shadow_casting = true;
    dome->set_shader_parameter("opacity", 1.0f);
    shell->material_override = dome;
    shell->cast_shadow = ShadowCasting::Off;
    ring(*node, "ExternalGlow", r * HALO_RING_FACTOR, HALO_BAND_WIDTH, 0.075, glow(), HALO_ALPHA, HALO_EMISSION, 1.55);
    ring(*node, "ExternalRing", r * OUTER_RING_FACTOR, OUTER_LINE_WIDTH, 0.1, light(), OUTER_ALPHA, OUTER_EMISSION, 0.48);
    auto* lamp = node->emplace_child<OmniLight3D>("GroundBlueLight");
    lamp->set_position(Vector3(0, 0.85f, 0));
    lamp->light_color = ground_light();
    lamp->light_energy = static_cast<float>(GROUND_LIGHT_ENERGY);
    lamp->omni_range = static_cast<float>(r * GROUND_LIGHT_RANGE_FACTOR);
    lamp->omni_attenuation = 2.0f;
    lamp->shadow_enabled = false;
    node->set_meta("radius", r);
    node->set_meta("visible_height", top);
    node->hide();
    return node;
}

void update(Node3D& body, double seconds, double ground_height, double) {
    // A time that is not finite counts as no shield, which hides the effect.
    if (!std::isfinite(seconds)) seconds = 0.0;
    auto* node = body.find_child_as<Node3D>(NODE, false);
    if (!node && seconds <= 0.0) return;  // built only at a car's first shield
    if (!node) node = create(body);
    const bool shown = seconds > 0.0 && body.is_visible();
    node->set_visible(shown);
    if (auto* lamp = node->find_child_as<OmniLight3D>("GroundBlueLight", false)) lamp->set_visible(shown);
    if (!shown) return;
    const Vector3 at = body.global_transform().origin;
    const float floor = std::isfinite(ground_height) ? static_cast<float>(ground_height) : 0.0f;
    // The node is a child of the body and would inherit its tilt and height. Setting a global
    // transform with only an origin keeps the dome upright on the floor, and must be repeated as
    // the car moves.
    node->set_global_transform(Transform3D::from_origin(Vector3(at.x, floor, at.z)));
    // Full strength until the last 0.23 s, then a linear fade: 0.115 s left gives 0.5.
    const auto intensity = static_cast<float>(std::clamp(seconds / FADE_SECONDS, 0.0, 1.0));
    if (auto* lamp = node->find_child_as<OmniLight3D>("GroundBlueLight", false))
        lamp->light_energy = static_cast<float>(GROUND_LIGHT_ENERGY) * intensity;
    set_fade(*node, "Shell", "opacity", intensity);
    set_fade(*node, "ExternalGlow", "fade", intensity);
    set_fade(*node, "ExternalRing", "fade", intensity);
}

}  // namespace velkstra::game::shield_fx
