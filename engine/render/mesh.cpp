/*
 * Builds, merges and measures mesh geometry. Surface arrays pass through valid before
 * add_surface_from_arrays stores them with a bounding box computed once, and Mesh::aabb later
 * merges those stored boxes instead of visiting vertices again. Adding, clearing or regenerating
 * surfaces raises the revision, the signal that geometry has changed. The boxes rest on merged:
 * points and transformed corners are folded in as boxes of zero size.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkstra {

// Works on corners, because sizes cannot be merged directly: on one axis, position 0 size 2 with
// position 5 size 1 gives position 0 size 6.
AABB AABB::merged(const AABB& o) const {
    const Vector3 lo(std::min(position.x, o.position.x), std::min(position.y, o.position.y), std::min(position.z, o.position.z));
    const Vector3 a = end(), b = o.end();
    const Vector3 hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return {lo, hi - lo};
}

AABB AABB::expanded_to(const Vector3& p) const { return merged(AABB{p, Vector3()}); }

AABB AABB::transformed(const Transform3D& t) const {
    AABB out{t.xform(position), Vector3()};
    for (int i = 1; i < 8; ++i) {
        // Each bit of i picks the near or far side of one axis: i = 5 is far in x and z, near in
        // y. Corner 0 already started the box.
        const Vector3 corner(position.x + ((i & 1) ? size.x : 0.0f), position.y + ((i & 2) ? size.y : 0.0f),
                             position.z + ((i & 4) ? size.z : 0.0f));
        out = out.expanded_to(t.xform(corner));
    }
    return out;
}

bool SurfaceArrays::valid() const {
    const std::size_t n = vertices.size();
    if (n == 0) return false;
    if (!normals.empty() && normals.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    if (!uvs.empty() && uvs.size() != n) return false;
    // Out-of-range indices are refused here, so code reading a stored surface can index its
    // vertices directly.
    for (const std::uint32_t i : indices)
        if (i >= n) return false;
    for (const Vector3& v : vertices)
        if (!v.is_finite()) return false;
    return true;
}

void SurfaceArrays::generate_normals() {
    std::vector<Vector3> sum(vertices.size(), Vector3());
    const std::size_t count = element_count();
    auto index = [&](std::size_t k) { return indices.empty() ? static_cast<std::uint32_t>(k) : indices[k]; };
    // An incomplete last triangle is ignored: 7 elements give triangles at k = 0 and 3 and leave
    // the seventh out.
    for (std::size_t k = 0; k + 2 < count; k += 3) {
        const std::uint32_t a = index(k), b = index(k + 1), c = index(k + 2);
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Cross product length is twice the area: faces weigh by their size.
        const Vector3 face = (vertices[b] - vertices[a]).cross(vertices[c] - vertices[a]);
        sum[a] += face;
        sum[b] += face;
        sum[c] += face;
    }
    normals.resize(vertices.size());
    // A vertex that no face uses, or whose faces cancel out, has a zero sum with no direction to
    // normalize, so it gets up.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        normals[i] = sum[i].length_squared() > 0.0f ? sum[i].normalized() : Vector3::up();
}

void SurfaceArrays::append(const SurfaceArrays& other, const Transform3D& xform) {
    // Taken before anything grows: it is both the offset for the added indices and the length to
    // which missing arrays are padded. `other` must be a different object, since its arrays are
    // read while this one's grow.
    const std::size_t base = vertices.size();
    const std::size_t added = other.vertices.size();
    if (added == 0) return;
    // An empty target gets normals even if neither side has them; they are then all up.
    const bool want_normals = !normals.empty() || !other.normals.empty() || base == 0;
    const bool want_colors = !colors.empty() || !other.colors.empty();
    const bool want_uvs = !uvs.empty() || !other.uvs.empty();
    // A previously unindexed surface becomes indexed when the other one is, and the reverse.
    if (!indices.empty() || !other.indices.empty()) {
        // Existing vertices get the indices 0 to base - 1, which draw them in the same order as
        // before.
        if (indices.empty())
            for (std::size_t i = 0; i < base; ++i) indices.push_back(static_cast<std::uint32_t>(i));
        // Added indices shift by base: with 4 vertices already here, the other side's index 2
        // becomes 6.
        if (other.indices.empty())
            for (std::size_t i = 0; i < added; ++i) indices.push_back(static_cast<std::uint32_t>(base + i));
        else
            for (const std::uint32_t i : other.indices) indices.push_back(static_cast<std::uint32_t>(base + i));
    }
    // Keeps normals perpendicular to their surface under uneven scaling, where the plain basis
    // would tilt them.
    const Basis normal_basis = xform.basis.inverse().transposed();
    for (const Vector3& v : other.vertices) vertices.push_back(xform.xform(v));
    if (want_normals) {
        // Pads only when this side had no normals; otherwise the length is already base and
        // nothing changes. Colours and UVs below work the same way.
        normals.resize(base, Vector3::up());
        if (other.normals.empty())
            normals.resize(base + added, Vector3::up());
        else
            for (const Vector3& n : other.normals) {
                const Vector3 t = normal_basis.xform(n);
                // The inverse transpose changes lengths (a uniform scale of 2 halves them), so
                // each normal is brought back to unit length.
                normals.push_back(t.length_squared() > 0 ? t.normalized() : Vector3::up());
            }
    }
    if (want_colors) {
        colors.resize(base, Color(1, 1, 1, 1));
        if (other.colors.empty())
            colors.resize(base + added, Color(1, 1, 1, 1));
        else
            colors.insert(colors.end(), other.colors.begin(), other.colors.end());
    }
    if (want_uvs) {
        uvs.resize(base, Vector2());
        if (other.uvs.empty())
            uvs.resize(base + added, Vector2());
        else
            uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    }
}

AABB SurfaceArrays::aabb() const {
    if (vertices.empty()) return {};
    // Starts at the first vertex, not at a default box, which would pull the origin into the
    // bounds.
    AABB box{vertices[0], Vector3()};
    for (const Vector3& v : vertices) box = box.expanded_to(v);
    return box;
}

int Mesh::add_surface_from_arrays(PrimitiveType primitive, SurfaceArrays arrays, MaterialRef material, std::string name) {
    if (!arrays.valid()) return -1;
    Surface s;
    s.primitive = primitive;
    // Must come before the move below, which empties `arrays`.
    s.aabb = arrays.aabb();
    s.arrays = std::move(arrays);
    s.material = std::move(material);
    s.name = std::move(name);
    surfaces_.push_back(std::move(s));
    ++revision_;
    return surface_count() - 1;
}

SurfaceArrays Mesh::surface_get_arrays(int i) const {
    const SurfaceArrays* a = surface_arrays(i);
    return a ? *a : SurfaceArrays{};
}

// The pointer leads into the mesh's own storage, so it must not be kept across adding, clearing or
// regenerating surfaces.
const SurfaceArrays* Mesh::surface_arrays(int i) const {
    if (i < 0 || i >= surface_count()) return nullptr;
    return &surfaces_[static_cast<std::size_t>(i)].arrays;
}

PrimitiveType Mesh::surface_get_primitive_type(int i) const {
    if (i < 0 || i >= surface_count()) return PrimitiveType::Triangles;
    return surfaces_[static_cast<std::size_t>(i)].primitive;
}

MaterialRef Mesh::surface_get_material(int i) const {
    if (i < 0 || i >= surface_count()) return nullptr;
    return surfaces_[static_cast<std::size_t>(i)].material;
}

void Mesh::surface_set_material(int i, MaterialRef material) {
    if (i < 0 || i >= surface_count()) return;
    // The revision stays the same, because the geometry has not changed.
    surfaces_[static_cast<std::size_t>(i)].material = std::move(material);
}

const std::string& Mesh::surface_get_name(int i) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::string none;
    if (i < 0 || i >= surface_count()) return none;
    return surfaces_[static_cast<std::size_t>(i)].name;
}

void Mesh::clear_surfaces() {
    surfaces_.clear();
    ++revision_;
}

AABB Mesh::aabb() const {
    if (surfaces_.empty()) return {};
    AABB box = surfaces_[0].aabb;
    for (const Surface& s : surfaces_) box = box.merged(s.aabb);
    return box;
}

std::size_t Mesh::triangle_count() const {
    std::size_t n = 0;
    for (const Surface& s : surfaces_)
        if (s.primitive == PrimitiveType::Triangles) n += s.arrays.element_count() / 3;
    return n;
}

void Mesh::set_generated_surface(SurfaceArrays arrays) {
    // Held before the clear, which would otherwise drop the mesh's reference to the material.
    MaterialRef keep = surfaces_.empty() ? nullptr : surfaces_[0].material;
    surfaces_.clear();
    Surface s;
    s.aabb = arrays.aabb();
    s.arrays = std::move(arrays);
    s.material = std::move(keep);
    surfaces_.push_back(std::move(s));
    ++revision_;
}

}  // namespace velkstra
