// MeshKit: the materials and primitive meshes the world views draw the worlds with, and the
// static mesh merge every drawn world ends with. The colliders under them are the builders'
// (models/solid_kit); nothing here makes one.
//
// Equal looks share one cached material instance, so a world of hundreds of kit boxes folds
// into one mesh per colour and primitive kind when merged. A caller that needs a variant of a
// cached material (culling off, unshaded, vertex colours) duplicates it first; `quad` does so.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class MeshInstance3D;
}  // namespace velkstra

namespace velkstra::game {

class MeshKit {
public:
    // Cached standard material: albedo colour, metallic, roughness; with glow the same colour
    // emits at 0.6.
    MaterialRef mat(Color color, double metal = 0.0, double roughness = 0.65, bool glow = false);
    // Cached shader material on "surface" with base_color, scale, grain, metal and
    // surface_roughness (0.78 below metal 0.1, else 0.54).
    MaterialRef textured(Color color, double scale = 12.0, double grain = 0.055, double metal = 0.0);

    // A mesh instance of `mesh` at `position` under `parent`, drawn with `material`.
    MeshInstance3D* shape(Node* parent, MeshRef mesh, const Vector3& position, MaterialRef material);
    // A box mesh in mat(colour, metal, 0.4 when metal > 0 else 0.72).
    MeshInstance3D* box(Node* parent, const Vector3& size, const Vector3& position, Color color, double metal = 0.0);
    // An upright cylinder in mat(colour, metal).
    MeshInstance3D* cylinder(Node* parent, double radius, double height, const Vector3& position, Color color,
                             double metal = 0.0, int sides = 20);
    // Two triangles (p0, p1, p2), (p0, p2, p3) with their own copy of mat(colour, metal, 0.28),
    // drawn from both sides.
    MeshInstance3D* quad(Node* parent, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                         Color color, double metal = 0.0);
    // A 10-sided cylinder from a to b in mat(colour, 0.18).
    void rod(Node* parent, const Vector3& a, const Vector3& b, double radius, Color color);

    std::size_t material_count() const { return materials_.size() + surfaces_.size(); }

private:
    using MatKey = std::tuple<float, float, float, float, double, double, bool>;
    using SurfaceKey = std::tuple<float, float, float, float, double, double, double>;
    std::map<MatKey, MaterialRef> materials_;
    std::map<SurfaceKey, MaterialRef> surfaces_;
};

// Replaces each group of two or more single-surface mesh instances under `root` (all
// descendants, or only direct children when not recursive) that share one active material and
// one mesh kind by one mesh instance under `root`, and frees the members. Instances with
// children of their own and instances with more than one surface are left alone. Returns the
// number of meshes made.
int merge_static_meshes(Node3D* root, bool recursive = true);

// How a world's static scenery is merged beyond the default above.
struct StaticMerge {
    bool recursive = true;
    // Members whose material is only an opaque colour are grouped by what else their material
    // holds; their colours move into the merged vertices (same look, far fewer draws).
    bool fold_plain_colours = false;
};
int merge_static_meshes(Node3D* root, const StaticMerge& how);

// A one-surface triangle mesh of `arrays`, drawn with `material` (none: the instance's own).
MeshRef triangle_mesh(SurfaceArrays arrays, MaterialRef material = nullptr);

// Triangle faces (three vertices each) of every triangle surface of `mesh`, moved by `xform`:
// the input of a triangle-mesh collider.
std::vector<Vector3> mesh_faces(const Mesh& mesh, const Transform3D& xform = {});
// Every vertex of every surface, for a convex hull collider.
std::vector<Vector3> mesh_points(const Mesh& mesh, const Transform3D& xform = {});

}  // namespace velkstra::game
