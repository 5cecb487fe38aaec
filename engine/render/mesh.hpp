// Mesh: geometry as surfaces of arrays (positions, normals, colours, UVs, indices), each with an
// optional material. Meshes are shared resources (shared_ptr); the backend uploads a surface on
// first use and again whenever the mesh's revision grows. Built meshes are the game's main tool:
// read a surface back, change it, append transformed surfaces into one mesh (static merging).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/math/vector2.hpp"
#include "engine/render/material.hpp"

namespace velkstra {

struct AABB {
    Vector3 position;
    Vector3 size;
    Vector3 end() const { return position + size; }
    Vector3 center() const { return position + size * 0.5f; }
    bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
    AABB merged(const AABB& o) const;
    AABB expanded_to(const Vector3& p) const;
    // Bounding box of this box's eight corners moved by `t`.
    AABB transformed(const Transform3D& t) const;
};

enum class PrimitiveType { Triangles, Lines };

// The arrays of one surface. `vertices` is required; every other array is either empty or has
// one entry per vertex. Empty `indices` means consecutive vertices form the primitives.
// Triangles wind counter-clockwise seen from their front.
struct SurfaceArrays {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;

    std::size_t vertex_count() const { return vertices.size(); }
    // Indices drawn (the index count, or the vertex count when unindexed).
    std::size_t element_count() const { return indices.empty() ? vertices.size() : indices.size(); }
    // Every optional array matches the vertex count and every index is in range.
    bool valid() const;
    // Smooth normals: each vertex gets the area-weighted mean of the faces that use it. Flat
    // shading comes from unindexed (or unshared) vertices.
    void generate_normals();
    // Appends `other` moved by `xform` (normals turned by the inverse transpose). Arrays only one
    // side has are filled with defaults (normal up, white, zero UV) so the result stays valid.
    void append(const SurfaceArrays& other, const Transform3D& xform);
    AABB aabb() const;
};

class Mesh : public Object {
public:
    struct Surface {
        PrimitiveType primitive = PrimitiveType::Triangles;
        SurfaceArrays arrays;
        MaterialRef material;
        std::string name;
        AABB aabb;
    };

    Mesh() = default;
    ~Mesh() override = default;

    // What kind of mesh this is ("array", "box", "cylinder", ...); static merging groups by it.
    virtual std::string kind() const { return "array"; }

    std::string name;

    int surface_count() const { return static_cast<int>(surfaces_.size()); }
    // Returns the new surface's index, or -1 (nothing added) when the arrays are not valid.
    int add_surface_from_arrays(PrimitiveType primitive, SurfaceArrays arrays, MaterialRef material = nullptr,
                                std::string name = {});
    // Copies of the arrays of surface `i` (empty arrays for a bad index).
    SurfaceArrays surface_get_arrays(int i) const;
    const SurfaceArrays* surface_arrays(int i) const;
    PrimitiveType surface_get_primitive_type(int i) const;
    MaterialRef surface_get_material(int i) const;
    void surface_set_material(int i, MaterialRef material);
    const std::string& surface_get_name(int i) const;
    void clear_surfaces();

    AABB aabb() const;
    std::size_t triangle_count() const;

    // Grows on every change of the geometry; the backend re-uploads then.
    std::uint64_t revision() const { return revision_; }

protected:
    // Primitive meshes fill their one surface here; keeps the surface's material.
    void set_generated_surface(SurfaceArrays arrays);
    const std::vector<Surface>& surfaces() const { return surfaces_; }

private:
    std::vector<Surface> surfaces_;
    std::uint64_t revision_ = 1;
};

using MeshRef = std::shared_ptr<Mesh>;
using ArrayMesh = Mesh;

}  // namespace velkstra
