// CollisionShape3D: places a shape resource on the nearest CollisionObject3D above it (directly
// or through plain holder nodes). Its transform relative to the body and its `disabled` flag are
// read when the body rebuilds its colliders; any change to either, to the resource or to the
// set of shapes makes the body rebuild before the next physics step or query.
//
// Shape index: the position of this node among its body's CollisionShape3D nodes in tree order,
// disabled ones included, so indices do not move when a shape is disabled. Contact rows and
// query results report it. Scale in the transform is ignored (colliders are placed rigidly).
#pragma once

#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/physics/shape3d.hpp"

namespace velkstra {

class CollisionObject3D;

namespace physics_detail {
struct WorldAccess;
}

class CollisionShape3D : public Node3D {
public:
    explicit CollisionShape3D(std::string name = "CollisionShape3D", std::shared_ptr<Shape3D> shape = nullptr);
    CollisionShape3D(std::shared_ptr<Shape3D> shape, const Transform3D& transform, std::string name = "CollisionShape3D");
    ~CollisionShape3D() override;

    const std::shared_ptr<Shape3D>& shape() const { return shape_; }
    void set_shape(std::shared_ptr<Shape3D> shape);
    bool is_disabled() const { return disabled_; }
    void set_disabled(bool disabled);

    // The body this shape belongs to while in the tree, else null.
    CollisionObject3D* body() const { return body_; }
    // This node's transform in its body's frame (composed through holder nodes).
    Transform3D transform_in_body() const;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;
    void global_transform_changed() override;

private:
    friend class CollisionObject3D;
    friend struct physics_detail::WorldAccess;
    void connect_shape();
    void touch_body();

    std::shared_ptr<Shape3D> shape_;
    bool disabled_ = false;
    CollisionObject3D* body_ = nullptr;
    ConnectionId connection_ = 0;
    Shape3D* connected_to_ = nullptr;
    // The relative transform the body used at its last rebuild.
    Transform3D built_transform_;
};

}  // namespace velkstra
