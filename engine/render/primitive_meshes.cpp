/*
 * Builds the generated surface of each primitive mesh from its stored parameters. Constructors and
 * setters first store the values, clamped where a shape needs a minimum, then call rebuild(),
 * which reads only the members, asks primitive_shapes for the arrays and hands them to
 * set_generated_surface. A new setter has to follow the same order, or the surface would be built
 * from the old values.
 */
#include "engine/render/primitive_meshes.hpp"

#include <algorithm>
#include <utility>

#include "engine/math/primitive_shapes.hpp"

namespace velkstra {
namespace {

// Moves the four arrays across instead of copying them, which is why the shape is taken by value:
// callers pass a temporary.
SurfaceArrays surface(ShapeArrays shape) {
    SurfaceArrays s;
    s.vertices = std::move(shape.vertices);
    s.normals = std::move(shape.normals);
    s.uvs = std::move(shape.uvs);
    s.indices = std::move(shape.indices);
    return s;
}

}  // namespace

BoxMesh::BoxMesh(Vector3 size) : size_(size) { rebuild(); }
void BoxMesh::set_size(Vector3 size) {
    size_ = size;
    rebuild();
}
void BoxMesh::rebuild() { set_generated_surface(surface(primitive_shapes::box(size_))); }

CylinderMesh::CylinderMesh(float top_radius, float bottom_radius, float height, int radial_segments, int rings,
                           bool cap_top, bool cap_bottom)
    : top_radius_(top_radius), bottom_radius_(bottom_radius), height_(height), radial_segments_(std::max(3, radial_segments)),
      rings_(std::max(1, rings)), cap_top_(cap_top), cap_bottom_(cap_bottom) {
    rebuild();
}
// Rings and caps keep the values given to the constructor. The segment minimum is repeated here
// because this path bypasses the constructor's clamp; 3 is the fewest sides that enclose an area.
void CylinderMesh::set_shape(float top_radius, float bottom_radius, float height, int radial_segments) {
    top_radius_ = top_radius;
    bottom_radius_ = bottom_radius;
    height_ = height;
    radial_segments_ = std::max(3, radial_segments);
    rebuild();
}
void CylinderMesh::rebuild() {
    set_generated_surface(surface(
        primitive_shapes::cylinder(top_radius_, bottom_radius_, height_, radial_segments_, rings_, cap_top_, cap_bottom_)));
}

// Height is independent of radius, so a height other than 2 × radius is passed on as it is.
SphereMesh::SphereMesh(float radius, float height, int radial_segments, int rings)
    : radius_(radius), height_(height), radial_segments_(std::max(3, radial_segments)), rings_(std::max(2, rings)) {
    rebuild();
}
void SphereMesh::rebuild() {
    set_generated_surface(surface(primitive_shapes::sphere(radius_, height_, radial_segments_, rings_)));
}

// The height is raised to fit both caps: radius 0.5 with height 0.6 is stored as 1.0, and height()
// returns that stored value, not the one asked for.
CapsuleMesh::CapsuleMesh(float radius, float height, int radial_segments, int rings)
    : radius_(radius), height_(std::max(height, 2.0f * radius)), radial_segments_(std::max(3, radial_segments)),
      rings_(std::max(2, rings)) {
    rebuild();
}
void CapsuleMesh::rebuild() {
    set_generated_surface(surface(primitive_shapes::capsule(radius_, height_, radial_segments_, rings_)));
}

// Zero subdivisions is valid and is the default; negative values are raised to it.
PlaneMesh::PlaneMesh(Vector2 size, int subdivide_width, int subdivide_depth)
    : size_(size), subdivide_width_(std::max(0, subdivide_width)), subdivide_depth_(std::max(0, subdivide_depth)) {
    rebuild();
}
void PlaneMesh::rebuild() {
    set_generated_surface(surface(primitive_shapes::plane(size_, subdivide_width_, subdivide_depth_)));
}

QuadMesh::QuadMesh(Vector2 size) : size_(size) { rebuild(); }
void QuadMesh::rebuild() { set_generated_surface(surface(primitive_shapes::quad(size_))); }

PrismMesh::PrismMesh(Vector3 size, float left_to_right) : size_(size), left_to_right_(left_to_right) { rebuild(); }
void PrismMesh::rebuild() { set_generated_surface(surface(primitive_shapes::prism(size_, left_to_right_))); }

}  // namespace velkstra
