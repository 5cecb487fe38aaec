// GeometryBatch: a growing list of flat-shaded, vertex-coloured triangles (boxes, cylinders,
// prisms and free faces) finished into one mesh. The arena's decor is made of thousands of
// blocks; drawing each as a node of its own would cost a draw apiece, so each look of it is one
// batch and one draw.
//
// Invariants: every face has its own vertices (flat shading) with the face's normal, the
// vertex colour and the world x/z as texture coordinates; the batch only grows until `finish`.
#pragma once

#include <cstddef>
#include <string>

#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class MeshInstance3D;
class Node;
}  // namespace velkstra

namespace velkstra::game {

class GeometryBatch {
public:
    // A box of `size` centred on `at`'s origin, turned by its basis.
    void box(const Transform3D& at, const Vector3& size, Color color);
    // A box whose top face (a 97 % inset) is lightened: a finished block.
    void block(const Transform3D& at, const Vector3& size, Color color, float top_lighten = 0.05f);
    // An upright cylinder standing on `at`'s origin, its top lightened by `top_lighten`.
    void cylinder(const Transform3D& at, double radius, double height, Color color, int sides = 12,
                  float top_lighten = 0.08f);
    // A triangular prism standing on `at`'s origin: base `width` along x, apex `height` up,
    // `depth` along z.
    void prism(const Transform3D& at, double width, double height, double depth, Color color);
    // Faces in world points, wound counter-clockwise seen from their front.
    void triangle(const Vector3& a, const Vector3& b, const Vector3& c, Color color);
    void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Color color);

    bool empty() const { return arrays_.vertices.empty(); }
    std::size_t triangles() const { return arrays_.vertices.size() / 3; }
    const SurfaceArrays& arrays() const { return arrays_; }
    // Moves the triangles into a mesh instance named `name` under `parent`.
    MeshInstance3D* finish(Node& parent, const std::string& name, MaterialRef material);

private:
    SurfaceArrays arrays_;
};

}  // namespace velkstra::game
