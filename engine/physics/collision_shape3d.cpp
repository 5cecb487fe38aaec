/*
 * Ties a shape resource to the nearest body above it in the tree and asks that body to rebuild
 * when something it uses changes. On entry the node finds its body and subscribes to the
 * resource's `changed` signal; on exit it drops both. touch_body does nothing without a body, so
 * the setters work outside the tree too.
 */
#include "engine/physics/collision_shape3d.hpp"

#include "engine/core/node_cast.hpp"
#include "engine/physics/collision_object3d.hpp"

namespace velkstra {

CollisionShape3D::CollisionShape3D(std::string name, std::shared_ptr<Shape3D> shape)
    : Node3D(std::move(name)), shape_(std::move(shape)) {}

CollisionShape3D::CollisionShape3D(std::shared_ptr<Shape3D> shape, const Transform3D& transform, std::string name)
    : Node3D(std::move(name)), shape_(std::move(shape)) {
    set_transform(transform);
}

// The connection, when any, is to shape_, which is still alive here.
CollisionShape3D::~CollisionShape3D() {
    if (connected_to_) connected_to_->changed.disconnect(connection_);
}

void CollisionShape3D::set_shape(std::shared_ptr<Shape3D> shape) {
    if (shape == shape_) return;
    // Disconnected before shape_ is replaced, since that may destroy the old resource and leave
    // connected_to_ dangling.
    if (connected_to_) connected_to_->changed.disconnect(connection_);
    connected_to_ = nullptr;
    shape_ = std::move(shape);
    if (body_) connect_shape();
    touch_body();
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled == disabled_) return;
    disabled_ = disabled;
    touch_body();
}

Transform3D CollisionShape3D::transform_in_body() const {
    Transform3D t = transform();
    for (Node* p = parent(); p && p != body_; p = p->parent()) {
        // Each holder's transform goes on the left, inner to outer: a shape at x = 1 in an
        // unrotated holder at x = 2 sits at x = 3. The body's own transform is left out.
        if (auto* n3 = node_cast<Node3D>(p)) t = n3->transform() * t;
    }
    return t;
}

void CollisionShape3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    body_ = nullptr;
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* b = node_cast<CollisionObject3D>(p)) {
            body_ = b;
            break;
        }
    }
    connect_shape();
    touch_body();
}

void CollisionShape3D::engine_exit_tree() {
    // Must run while body_ is still set, or the body wouldn't learn that it lost this shape.
    touch_body();
    if (connected_to_) connected_to_->changed.disconnect(connection_);
    connected_to_ = nullptr;
    body_ = nullptr;
}

void CollisionShape3D::global_transform_changed() {
    // Moving the body moves every shape with it; only a change relative to the body matters.
    if (!body_ || body_->syncing_from_physics()) return;
    if (!(transform_in_body() == built_transform_)) touch_body();
}

void CollisionShape3D::connect_shape() {
    if (connected_to_) connected_to_->changed.disconnect(connection_);
    connected_to_ = shape_.get();
    if (connected_to_) connection_ = connected_to_->changed.connect(this, [this] { touch_body(); });
}

void CollisionShape3D::touch_body() {
    if (body_) body_->mark_rebuild();
}

}  // namespace velkstra
