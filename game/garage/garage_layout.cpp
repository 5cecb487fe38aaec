/*
 * Picks the garage page's sizes from the height it has, and builds the disc the preview car stands
 * on; the two share no state. for_height starts from the struct's defaults and overwrites them in
 * two passes, so Short and Tight keep each Compact value they do not set again.
 */
#include "game/garage/garage_layout.hpp"

#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"

namespace velkstra::game {

GarageLayout GarageLayout::for_height(float h, bool resumable) {
    GarageLayout l;
    if (h >= 500.0f && !resumable) return l;
    // With 450 this gives Short, with 300 Tight and with 0 Compact; 700 gets here only when a
    // match can be resumed.
    l.kind = h >= 500.0f || h <= 0.0f ? Kind::Compact : h >= 400.0f ? Kind::Short : Kind::Tight;
    // What compact, short and tight share.
    l.characteristics_width = 216;
    l.title_font = 30;
    l.description = false;
    l.customize_font = 21;
    l.tab_font = 17;
    l.theme_font = 14;
    l.course_height = 44;
    l.course_font = 19;
    l.vehicle_card = {128, 100};
    l.vehicle_art = 40;
    l.pattern_card = 156;
    if (l.kind == Kind::Compact) {
        l.tight_spacing = h <= 0.0f;
        return l;
    }
    l.rating_font = l.kind == Kind::Short ? 14 : 12;
    l.characteristics_width = 196;
    l.title_font = 24;
    l.rotation_hint = false;
    l.summary_font = 12;
    l.tight_spacing = l.kind == Kind::Tight;
    return l;
}

namespace garage_layout {

Node3D* podium(Node3D& parent, float width, float depth) {
    auto* podium = parent.emplace_child<Node3D>("Podium");
    // Width 4 and depth 2 give a depth scale of 0.5. A size of zero or less keeps scale 1, which
    // also avoids dividing by zero.
    if (width > 0.0f && depth > 0.0f) podium->set_scale(Vector3(1, 1, depth / width));
    const float radius = width / 2.0f;
    auto* base = podium->emplace_child<MeshInstance3D>("PodiumBase", std::make_shared<CylinderMesh>(radius, radius, 0.13f, 48));
    base->set_position(Vector3(0, -0.06f, 0));
    auto base_material = std::make_shared<StandardMaterial3D>(Color::hex("#E1DDD3"));
    base_material->metallic = 0.1f;
    base->material_override = base_material;
    const float top_radius = radius - 0.02f;
    auto* top = podium->emplace_child<MeshInstance3D>("PodiumTop", std::make_shared<CylinderMesh>(top_radius, top_radius, 0.025f, 48));
    top->set_position(Vector3(0, 0.02f, 0));
    top->material_override = std::make_shared<StandardMaterial3D>(Color::hex("#FAF8F0"));
    return podium;
}

}  // namespace garage_layout

}  // namespace velkstra::game
