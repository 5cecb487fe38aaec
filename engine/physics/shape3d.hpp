// Shape resources: the geometry a CollisionShape3D gives its body, or a query its volume.
// A resource may be shared by many CollisionShape3D nodes (the four wheels of a car share one
// cylinder); changing it emits `changed`, and every body that uses it rebuilds before the next
// physics step. Sizes are full sizes in metres; every shape is centred on its local origin.
//
// Invalid geometry (non-finite numbers, fewer than one point or triangle, negative sizes) builds
// no collider: the shape is skipped by its body and by queries, and a warning is logged once.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

namespace physics_detail {
struct BuiltShape;
}

enum class ShapeType { Box, Sphere, Capsule, Cylinder, ConvexPolygon, ConcavePolygon };

class Shape3D : public Object {
public:
    ~Shape3D() override;

    virtual ShapeType type() const = 0;
    // Collision margin of the convex solvers (metres). Boxes and cylinders keep their outer size;
    // convex hulls grow by it, so hulls default to a thin one.
    float margin() const { return margin_; }
    void set_margin(float margin);

    Signal<> changed;

    // The engine-side build of this shape, made on first use and after every change; null for
    // invalid geometry. For the physics module only.
    std::shared_ptr<const physics_detail::BuiltShape> built() const;

protected:
    explicit Shape3D(float margin) : margin_(margin) {}
    void emit_changed();
    virtual std::shared_ptr<physics_detail::BuiltShape> build() const = 0;

private:
    float margin_;
    mutable std::shared_ptr<const physics_detail::BuiltShape> built_;
    mutable bool build_tried_ = false;
    mutable bool warned_ = false;
};

class BoxShape3D : public Shape3D {
public:
    explicit BoxShape3D(const Vector3& size = {1, 1, 1}) : Shape3D(0.04f), size_(size) {}
    static std::shared_ptr<BoxShape3D> make(const Vector3& size) { return std::make_shared<BoxShape3D>(size); }
    ShapeType type() const override { return ShapeType::Box; }
    const Vector3& size() const { return size_; }
    void set_size(const Vector3& size);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    Vector3 size_;
};

class SphereShape3D : public Shape3D {
public:
    explicit SphereShape3D(float radius = 0.5f) : Shape3D(0.0f), radius_(radius) {}
    static std::shared_ptr<SphereShape3D> make(float radius) { return std::make_shared<SphereShape3D>(radius); }
    ShapeType type() const override { return ShapeType::Sphere; }
    float radius() const { return radius_; }
    void set_radius(float radius);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    float radius_;
};

// Along the local y axis; `height` is the whole length, end caps included.
class CapsuleShape3D : public Shape3D {
public:
    CapsuleShape3D(float radius = 0.5f, float height = 2.0f) : Shape3D(0.0f), radius_(radius), height_(height) {}
    static std::shared_ptr<CapsuleShape3D> make(float radius, float height) {
        return std::make_shared<CapsuleShape3D>(radius, height);
    }
    ShapeType type() const override { return ShapeType::Capsule; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    void set_radius(float radius);
    void set_height(float height);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    float radius_;
    float height_;
};

enum class Axis { X, Y, Z };

// A cylinder of `height` along `axis` (y by default; wheels and rollers use x).
class CylinderShape3D : public Shape3D {
public:
    CylinderShape3D(float radius = 0.5f, float height = 2.0f, Axis axis = Axis::Y)
        : Shape3D(0.04f), radius_(radius), height_(height), axis_(axis) {}
    static std::shared_ptr<CylinderShape3D> make(float radius, float height, Axis axis = Axis::Y) {
        return std::make_shared<CylinderShape3D>(radius, height, axis);
    }
    ShapeType type() const override { return ShapeType::Cylinder; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    Axis axis() const { return axis_; }
    void set_radius(float radius);
    void set_height(float height);
    void set_axis(Axis axis);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    float radius_;
    float height_;
    Axis axis_;
};

// The convex hull of a point cloud.
class ConvexPolygonShape3D : public Shape3D {
public:
    explicit ConvexPolygonShape3D(std::vector<Vector3> points = {}) : Shape3D(0.01f), points_(std::move(points)) {}
    static std::shared_ptr<ConvexPolygonShape3D> make(std::vector<Vector3> points) {
        return std::make_shared<ConvexPolygonShape3D>(std::move(points));
    }
    ShapeType type() const override { return ShapeType::ConvexPolygon; }
    const std::vector<Vector3>& points() const { return points_; }
    void set_points(std::vector<Vector3> points);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    std::vector<Vector3> points_;
};

// A triangle soup: `faces` holds three vertices per triangle (a trailing partial triangle is
// ignored). Meant for static bodies: the ground of a whole world is one. A face's front is the
// side from which its vertices run counter-clockwise. Contacts meet both sides of every face;
// with `backface_collision` off, rays pass through a face from behind.
class ConcavePolygonShape3D : public Shape3D {
public:
    explicit ConcavePolygonShape3D(std::vector<Vector3> faces = {}, bool backface_collision = false)
        : Shape3D(0.0f), faces_(std::move(faces)), backface_collision_(backface_collision) {}
    static std::shared_ptr<ConcavePolygonShape3D> make(std::vector<Vector3> faces, bool backface_collision = false) {
        return std::make_shared<ConcavePolygonShape3D>(std::move(faces), backface_collision);
    }
    ShapeType type() const override { return ShapeType::ConcavePolygon; }
    const std::vector<Vector3>& faces() const { return faces_; }
    void set_faces(std::vector<Vector3> faces);
    bool backface_collision() const { return backface_collision_; }
    void set_backface_collision(bool on);

protected:
    std::shared_ptr<physics_detail::BuiltShape> build() const override;

private:
    std::vector<Vector3> faces_;
    bool backface_collision_;
};

}  // namespace velkstra
