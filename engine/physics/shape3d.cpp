/*
 * Turns the numbers a shape resource holds into a Bullet collision shape with its margin and
 * bounds volume. Setters store the new value and call emit_changed, which drops the cached build;
 * the next built() call runs the subclass's build() and caches the result, null for bad geometry.
 * Triangle soups go further: equal faces share one build through a keyed store, and their tree and
 * edge table are added later by with_tree and with_internal_edges, under one lock.
 */
#include "engine/physics/shape3d.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/fast_path.hpp"

namespace velkstra {

using physics_detail::BuiltShape;
using physics_detail::to_bt;

namespace {

bool finite_positive(float v) { return std::isfinite(v) && v > 0.0f; }

// Volume of the shape's local bounds.
float bounds_volume(const btCollisionShape& shape) {
    btVector3 lo;
    btVector3 hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    // The box is counted, not the solid inside it: a sphere of radius 0.5 gives 1 × 1 × 1 = 1,
    // about twice its true 0.52.
    return std::max(0.0f, d.x()) * std::max(0.0f, d.y()) * std::max(0.0f, d.z());
}

// The margin goes in before the volume is measured, since it can move the bounds. Spheres and
// capsules do not come through here: their margin is their radius.
std::shared_ptr<BuiltShape> finish(std::unique_ptr<btCollisionShape> shape, float margin) {
    auto built = std::make_shared<BuiltShape>();
    if (!shape->isConcave()) shape->setMargin(margin);
    built->volume = bounds_volume(*shape);
    built->shape = std::move(shape);
    return built;
}


}  // namespace

Shape3D::~Shape3D() = default;

// A bad margin is ignored and the old one stays, whereas the size setters store what they get and
// leave the checking to build().
void Shape3D::set_margin(float margin) {
    if (!std::isfinite(margin) || margin < 0.0f) return;
    margin_ = margin;
    emit_changed();
}

// The cache is cleared before the signal goes out, so a listener that calls built() at once gets
// the new geometry. Whoever still holds the old build keeps it alive through its shared pointer.
void Shape3D::emit_changed() {
    built_.reset();
    build_tried_ = false;
    warned_ = false;
    changed.emit();
}

std::shared_ptr<const BuiltShape> Shape3D::built() const {
    // A null built_ can mean not built yet or invalid; this flag tells them apart, so bad geometry
    // is not tried again on every call.
    if (!build_tried_) {
        build_tried_ = true;
        built_ = build();
        if (!built_ && !warned_) {
            warned_ = true;
            log::warning("physics: a shape with invalid geometry builds no collider");
        }
    }
    return built_;
}

void BoxShape3D::set_size(const Vector3& size) {
    size_ = size;
    emit_changed();
}

std::shared_ptr<BuiltShape> BoxShape3D::build() const {
    if (!finite_positive(size_.x) || !finite_positive(size_.y) || !finite_positive(size_.z)) return nullptr;
    // Bullet keeps a box's outer size and rounds its corners by the margin, which must fit inside.
    const float m = std::min({margin(), size_.x * 0.25f, size_.y * 0.25f, size_.z * 0.25f});
    // Bullet takes half extents. A 1 × 1 × 0.08 box with the default margin gets min(0.04, 0.25,
    // 0.25, 0.02) = 0.02.
    auto shape = std::make_unique<btBoxShape>(to_bt(size_ * 0.5f));
    return finish(std::move(shape), m);
}

void SphereShape3D::set_radius(float radius) {
    radius_ = radius;
    emit_changed();
}

std::shared_ptr<BuiltShape> SphereShape3D::build() const {
    if (!finite_positive(radius_)) return nullptr;
    auto built = std::make_shared<BuiltShape>();
    built->shape = std::make_unique<btSphereShape>(radius_);  // its margin is its radius
    built->volume = bounds_volume(*built->shape);
    return built;
}

void CapsuleShape3D::set_radius(float radius) {
    radius_ = radius;
    emit_changed();
}

void CapsuleShape3D::set_height(float height) {
    height_ = height;
    emit_changed();
}

std::shared_ptr<BuiltShape> CapsuleShape3D::build() const {
    if (!finite_positive(radius_) || !std::isfinite(height_)) return nullptr;
    // Bullet measures the straight part only.
    const float straight = std::max(0.0f, height_ - 2.0f * radius_);
    auto built = std::make_shared<BuiltShape>();
    // Radius 0.5 and height 2 leave a straight part of 1. At height 1 nothing straight is left and
    // the capsule is a ball.
    built->shape = std::make_unique<btCapsuleShape>(radius_, straight);
    built->volume = bounds_volume(*built->shape);
    return built;
}

void CylinderShape3D::set_radius(float radius) {
    radius_ = radius;
    emit_changed();
}

void CylinderShape3D::set_height(float height) {
    height_ = height;
    emit_changed();
}

void CylinderShape3D::set_axis(Axis axis) {
    axis_ = axis;
    emit_changed();
}

std::shared_ptr<BuiltShape> CylinderShape3D::build() const {
    if (!finite_positive(radius_) || !finite_positive(height_)) return nullptr;
    const float h = height_ * 0.5f;
    // At most a quarter of the radius and of the full height: radius 0.3 and height 0.1 give
    // min(0.04, 0.075, 0.025) = 0.025.
    const float m = std::min({margin(), radius_ * 0.25f, h * 0.5f});
    std::unique_ptr<btCollisionShape> shape;
    switch (axis_) {
        case Axis::X: shape = std::make_unique<btCylinderShapeX>(btVector3(h, radius_, radius_)); break;
        case Axis::Y: shape = std::make_unique<btCylinderShape>(btVector3(radius_, h, radius_)); break;
        case Axis::Z: shape = std::make_unique<btCylinderShapeZ>(btVector3(radius_, radius_, h)); break;
    }
    return finish(std::move(shape), m);
}

void ConvexPolygonShape3D::set_points(std::vector<Vector3> points) {
    points_ = std::move(points);
    emit_changed();
}

std::shared_ptr<BuiltShape> ConvexPolygonShape3D::build() const {
    if (points_.empty()) return nullptr;
    std::unique_ptr<btConvexHullShape> hull = physics_detail::FastPath::make_hull();
    for (const Vector3& p : points_) {
        if (!p.is_finite()) return nullptr;
        // False puts off the bounds update, which would otherwise run for every point; it is done
        // once after the loop.
        hull->addPoint(to_bt(p), false);
    }
    hull->recalcLocalAabb();
    // Drops the inner points of a cloud, so the support search walks the hull only.
    if (points_.size() > 4) hull->optimizeConvexHull();
    physics_detail::FastPath::finish_hull(*hull);
    // Optimising replaces the point list, so the bounds are taken again before finish measures
    // them.
    hull->recalcLocalAabb();
    return finish(std::move(hull), margin());
}

void ConcavePolygonShape3D::set_faces(std::vector<Vector3> faces) {
    faces_ = std::move(faces);
    emit_changed();
}

void ConcavePolygonShape3D::set_backface_collision(bool on) {
    backface_collision_ = on;
    emit_changed();
}

std::shared_ptr<BuiltShape> ConcavePolygonShape3D::build() const {
    const std::size_t triangles = faces_.size() / 3;
    if (triangles == 0) return nullptr;
    // The same faces as a soup built before (the same track's next match): that soup, whose
    // tree and edge table are made already.
    const physics_detail::SoupKey key = physics_detail::soup_key(faces_, backface_collision_);
    if (auto kept = physics_detail::kept_soup(key)) return kept;
    // 32-bit indices, as a large ground can pass 65,536 vertices.
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    mesh->preallocateVertices(static_cast<int>(triangles * 3));
    mesh->preallocateIndices(static_cast<int>(triangles * 3));
    int kept = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vector3& a = faces_[t * 3];
        const Vector3& b = faces_[t * 3 + 1];
        const Vector3& c = faces_[t * 3 + 2];
        if (!a.is_finite() || !b.is_finite() || !c.is_finite()) return nullptr;
        // Vertices are not merged, so triangle t of the mesh stays triangle t of faces_.
        mesh->addTriangle(to_bt(a), to_bt(b), to_bt(c), false);
        ++kept;
    }
    if (kept == 0) return nullptr;
    auto built = std::make_shared<BuiltShape>();
    // The tree is built on first use (with_tree): a soup merged into its body's mesh never needs one.
    physics_detail::premake_soup_box(*mesh);
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, false);
    built->shape = std::move(shape);
    // The Bullet shape holds only a raw pointer to the mesh, so both must live in the same build.
    // Moving the owner leaves the mesh at its address.
    built->mesh = std::move(mesh);
    built->concave = true;
    built->backface_collision = backface_collision_;
    built->volume = 0.0f;
    built->faces_key = key;
    physics_detail::keep_soup(key, built);
    return built;
}

namespace physics_detail {

const BuiltShape& with_tree(const BuiltShape& built) {
    if (!built.concave || !built.shape) return built;
    std::lock_guard<std::mutex> hold(soup_lock());  // a kept soup may be shared by another world
    auto* soup = static_cast<btBvhTriangleMeshShape*>(built.shape.get());
    // Tested under the lock, so of two callers arriving together one builds the tree and the other
    // finds it finished.
    if (!soup->getOptimizedBvh()) soup->buildOptimizedBvh();
    return built;
}

const BuiltShape& with_internal_edges(const BuiltShape& built) {
    // Must come before the lock below: with_tree takes the same mutex, which is not recursive. The
    // edge pass needs the tree to find each triangle's neighbours.
    with_tree(built);
    std::lock_guard<std::mutex> hold(soup_lock());
    if (!built.concave || built.edges || !built.shape) return built;
    built.edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(static_cast<btBvhTriangleMeshShape*>(built.shape.get()), built.edges.get());
    return built;
}

}  // namespace physics_detail

}  // namespace velkstra
