// CollisionObject3D: the base of every physics body node. A body joins its tree's PhysicsWorld
// when it enters the tree and leaves it when it exits; while out of the tree it only keeps its
// settings. Its colliders are the CollisionShape3D nodes below it (see collision_shape3d.hpp),
// folded into one compound collider with stable shape indices.
//
// Layers and masks: a body sits on the layers of `collision_layer` and looks for the layers of
// `collision_mask`. Two bodies collide when either one's mask holds a layer of the other
// (a.mask & b.layer || b.mask & a.layer); queries hit a body when their mask holds one of its
// layers. The default is layer 1, mask 1. Two bodies that both never move (static, animatable,
// frozen) never produce contacts with each other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/physics/physics_material.hpp"

namespace velkstra {

class PhysicsWorld;
class CollisionShape3D;

namespace physics_detail {
struct BodyState;
struct WorldAccess;
}

class CollisionObject3D : public Node3D {
public:
    enum class Mode { Static, Kinematic, Rigid };

    ~CollisionObject3D() override;

    std::uint32_t collision_layer() const { return layer_; }
    void set_collision_layer(std::uint32_t layer);
    std::uint32_t collision_mask() const { return mask_; }
    void set_collision_mask(std::uint32_t mask);
    // Layer numbers 1..32; other numbers are ignored (false).
    bool collision_layer_value(int layer) const;
    void set_collision_layer_value(int layer, bool on);
    bool collision_mask_value(int layer) const;
    void set_collision_mask_value(int layer, bool on);

    // Null means friction 1, bounce 0.
    const PhysicsMaterialRef& physics_material_override() const { return material_; }
    void set_physics_material_override(PhysicsMaterialRef material);

    // The body's CollisionShape3D nodes in shape-index order (tree order, disabled ones included).
    std::vector<CollisionShape3D*> shape_nodes() const;
    CollisionShape3D* shape_node(int index) const;
    int shape_index(const CollisionShape3D* shape) const;

    // How the physics engine treats the body now (a frozen RigidBody3D is Static or Kinematic).
    virtual Mode physics_mode() const = 0;
    // The world this body belongs to while in the tree, else null.
    PhysicsWorld* world() const { return world_; }

protected:
    explicit CollisionObject3D(std::string name);

    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void global_transform_changed() override;

    // Something that the Bullet-side object depends on changed (mode, mass...): rebuild it
    // before the next step or query.
    void mark_rebuild();
    physics_detail::BodyState* state() const { return state_.get(); }
    // True while the world writes a simulated pose into the node (no feedback into the engine).
    bool syncing_from_physics() const { return syncing_; }

private:
    friend class CollisionShape3D;
    friend struct physics_detail::WorldAccess;

    std::uint32_t layer_ = 1;
    std::uint32_t mask_ = 1;
    PhysicsMaterialRef material_;
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<physics_detail::BodyState> state_;
    bool syncing_ = false;
};

// A body that never moves by itself; code may still place it.
class StaticBody3D : public CollisionObject3D {
public:
    explicit StaticBody3D(std::string name = "StaticBody3D") : CollisionObject3D(std::move(name)) {}
    Mode physics_mode() const override { return Mode::Static; }
};

}  // namespace velkstra
