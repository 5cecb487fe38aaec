/*
 * Keeps a physics body's settings on the node side and tells the physics world when the Bullet
 * side no longer matches. The layer and mask setters store the value and call mark_rebuild, which
 * only flags the state and notifies the world, so changes can pile up before the rebuild. Entering
 * the tree registers the body with the tree's PhysicsWorld; leaving it, or destruction, removes
 * it. Shape indices come from a fresh walk of the nodes below on each lookup, so they follow the
 * tree as it stands.
 */
#include "engine/physics/collision_object3d.hpp"

#include <algorithm>

#include "engine/core/node_cast.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/physics_world.hpp"

namespace velkstra {

using physics_detail::WorldAccess;

namespace {

// Depth-first, a node before its children, which fixes the shape index order. A shape node is
// searched below as well, so shapes may hang under shapes.
void collect_shapes(const Node* node, std::vector<CollisionShape3D*>& out) {
    for (const auto& c : node->children()) {
        if (auto* s = node_cast<CollisionShape3D>(c.get())) out.push_back(s);
        // A nested body owns the shapes below it.
        if (node_cast<CollisionObject3D>(c.get())) continue;
        collect_shapes(c.get(), out);
    }
}

bool valid_layer(int layer) { return layer >= 1 && layer <= 32; }

}  // namespace

CollisionObject3D::CollisionObject3D(std::string name) : Node3D(std::move(name)) {}

// A body leaves its world when it exits the tree; this only covers one destroyed without exiting.
CollisionObject3D::~CollisionObject3D() {
    if (world_) WorldAccess::remove_body(*world_, *this);
}

void CollisionObject3D::set_collision_layer(std::uint32_t layer) {
    if (layer == layer_) return;
    layer_ = layer;
    mark_rebuild();
}

void CollisionObject3D::set_collision_mask(std::uint32_t mask) {
    if (mask == mask_) return;
    mask_ = mask;
    mark_rebuild();
}

bool CollisionObject3D::collision_layer_value(int layer) const {
    // The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
    // count, is undefined.
    return valid_layer(layer) && (layer_ >> (layer - 1)) & 1u;
}

void CollisionObject3D::set_collision_layer_value(int layer, bool on) {
    if (!valid_layer(layer)) return;
    // Layer 3 is bit 2, value 4: switching it on over layer 1 gives 5, and off again gives 1.
    const std::uint32_t bit = 1u << (layer - 1);
    set_collision_layer(on ? (layer_ | bit) : (layer_ & ~bit));
}

bool CollisionObject3D::collision_mask_value(int layer) const {
    return valid_layer(layer) && (mask_ >> (layer - 1)) & 1u;
}

void CollisionObject3D::set_collision_mask_value(int layer, bool on) {
    if (!valid_layer(layer)) return;
    const std::uint32_t bit = 1u << (layer - 1);
    set_collision_mask(on ? (mask_ | bit) : (mask_ & ~bit));
}

void CollisionObject3D::set_physics_material_override(PhysicsMaterialRef material) {
    material_ = std::move(material);
    if (state_) state_->material = material_;  // read live at every contact
}

std::vector<CollisionShape3D*> CollisionObject3D::shape_nodes() const {
    std::vector<CollisionShape3D*> out;
    collect_shapes(this, out);
    return out;
}

CollisionShape3D* CollisionObject3D::shape_node(int index) const {
    const auto shapes = shape_nodes();
    return index >= 0 && index < static_cast<int>(shapes.size()) ? shapes[static_cast<std::size_t>(index)] : nullptr;
}

int CollisionObject3D::shape_index(const CollisionShape3D* shape) const {
    const auto shapes = shape_nodes();
    const auto it = std::find(shapes.begin(), shapes.end(), shape);
    return it == shapes.end() ? -1 : static_cast<int>(it - shapes.begin());
}

void CollisionObject3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    WorldAccess::add_body(tree()->service<PhysicsWorld>(), *this);
}

void CollisionObject3D::engine_exit_tree() {
    if (world_) WorldAccess::remove_body(*world_, *this);
}

void CollisionObject3D::global_transform_changed() {
    if (syncing_ || !world_ || !state_) return;
    WorldAccess::push_transform(*world_, *this);
}

void CollisionObject3D::mark_rebuild() {
    // Without a state there is nothing to bring up to date; the settings stay in the members.
    if (!state_) return;
    state_->needs_rebuild = true;
    if (world_) WorldAccess::body_changed(*world_);
}

}  // namespace velkstra
