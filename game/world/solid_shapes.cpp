/*
 * Turns primitive shapes into plain collider geometry. The box, cylinder and sphere pass through
 * route(), which moves the arrays out of the engine's shape; faces() or points() then lists the
 * result for a triangle mesh or a convex hull. frustum() computes its corners directly and returns
 * a list that is ready to use.
 */
#include "game/world/solid_shapes.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/math/primitive_shapes.hpp"

namespace velkstra::game::solid_shapes {

namespace {

// A collider takes the corners, UVs and triangles; the normals are the drawn mesh's business.
RouteMesh route(ShapeArrays shape) {
    RouteMesh out;
    out.vertices = std::move(shape.vertices);
    out.uvs = std::move(shape.uvs);
    out.indices = std::move(shape.indices);
    return out;
}

}  // namespace

RouteMesh box(const Vector3& size) { return route(primitive_shapes::box(size)); }

RouteMesh cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings) {
    return route(primitive_shapes::cylinder(top_radius, bottom_radius, height, radial_segments, rings));
}

RouteMesh sphere(float radius, float height, int radial_segments, int rings) {
    return route(primitive_shapes::sphere(radius, height, radial_segments, rings));
}

std::vector<Vector3> faces(const RouteMesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> out;
    // Indices left over after the last whole triangle are dropped: 37 indices give 36 corners.
    const std::size_t count = mesh.indices.size() - mesh.indices.size() % 3;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(xform.xform(mesh.vertices[mesh.indices[i]]));
    return out;
}

// Ignores the triangles, which a hull does not need, so the corners keep their stored order.
std::vector<Vector3> points(const RouteMesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> out;
    out.reserve(mesh.vertices.size());
    for (const Vector3& v : mesh.vertices) out.push_back(xform.xform(v));
    return out;
}

std::vector<Vector3> frustum(double bottom_radius, double top_radius, double height, int sides) {
    std::vector<Vector3> points;
    const float h = static_cast<float>(height * 0.5);
    auto ring = [&](double r, float y, int k) {
        const double t = 2 * std::numbers::pi * k / sides;
        return Vector3(static_cast<float>(r * std::cos(t)), y, static_cast<float>(r * std::sin(t)));
    };
    // Each side adds a quad as two triangles and one triangle in each end cap, twelve points in
    // all, so eight sides give 96. Zero sides give an empty list.
    for (int k = 0; k < sides; ++k) {
        const Vector3 b0 = ring(bottom_radius, -h, k), b1 = ring(bottom_radius, -h, k + 1);
        const Vector3 t0 = ring(top_radius, h, k), t1 = ring(top_radius, h, k + 1);
        points.insert(points.end(), {b0, t0, b1, b1, t0, t1});
        points.insert(points.end(), {Vector3(0, h, 0), t1, t0});
        points.insert(points.end(), {Vector3(0, -h, 0), b0, b1});
    }
    return points;
}

}  // namespace velkstra::game::solid_shapes
