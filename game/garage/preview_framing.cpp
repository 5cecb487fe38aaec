/*
 * Measures the visible meshes below a node and places a camera so that a set of points fills the
 * view. One recursive walk serves both bounds and vertex_points, handing over each mesh with its
 * transform to the root. The first yields a box, which points can turn into corners; the second
 * yields the vertices themselves. Either list suits fit, provided it is already in world space,
 * since fit applies no transform of its own.
 */
#include "game/garage/preview_framing.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "engine/core/node3d.hpp"
#include "engine/math/mathf.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace velkstra::game::preview_framing {
namespace {

// Walks the visible meshes under `node` with the transform from each to the root.
template <class Visit>
void each_mesh(Node& node, const Transform3D& to_root, bool is_root, Visit&& visit) {
    Transform3D here = to_root;
    if (auto* n3 = dynamic_cast<Node3D*>(&node)) {
        // Returning here skips the whole subtree, so a visible child of a hidden node is not
        // counted either.
        if (!n3->is_visible()) return;
        // The root's own transform is left out, which keeps results in the root's space. A node
        // that is not a Node3D hands its parent's transform on unchanged.
        if (!is_root) here = to_root * n3->transform();
    }
    if (auto* m = dynamic_cast<MeshInstance3D*>(&node); m && m->mesh) visit(*m->mesh, here);
    for (const auto& child : node.children()) each_mesh(*child, here, false, visit);
}

}  // namespace

AABB bounds(Node& root) {
    AABB out;
    each_mesh(root, Transform3D(), true, [&](const Mesh& mesh, const Transform3D& t) {
        const AABB box = mesh.aabb().transformed(t);
        // Until the union has a size, the next box replaces it (a flat first mesh does not pin
        // the union to the origin).
        out = out.size == Vector3() ? box : out.merged(box);
    });
    return out;
}

std::vector<Vector3> points(const AABB& box, const Transform3D& transform) {
    std::vector<Vector3> out;
    out.reserve(8);
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the far end on x, y and z: i = 5 (binary 101) gives far x,
        // near y, far z.
        const Vector3 corner(i & 1 ? box.end().x : box.position.x, i & 2 ? box.end().y : box.position.y,
                             i & 4 ? box.end().z : box.position.z);
        out.push_back(transform.xform(corner));
    }
    return out;
}

std::vector<Vector3> vertex_points(Node& root) {
    std::set<std::tuple<float, float, float>> seen;
    std::vector<Vector3> out;
    each_mesh(root, Transform3D(), true, [&](const Mesh& mesh, const Transform3D& t) {
        for (int s = 0; s < mesh.surface_count(); ++s)
            for (const Vector3& v : mesh.surface_arrays(s)->vertices) {
                const Vector3 p = t.xform(v);
                // The set only answers whether a position was seen; out keeps first-seen order.
                // The match is exact, so positions that differ by rounding both stay.
                if (seen.emplace(p.x, p.y, p.z).second) out.push_back(p);
            }
    });
    return out;
}

void fit(Camera3D& camera, const std::vector<Vector3>& vertices, Vector2 viewport_size, const Vector3& direction) {
    if (vertices.empty() || viewport_size.x < 1.0f || viewport_size.y < 1.0f) return;
    // Starts from the first point, because a default box would pull the origin into the union.
    AABB box{vertices.front(), Vector3()};
    for (const Vector3& v : vertices) box = box.expanded_to(v);
    const Vector3 focus = box.center();
    const Basis axes = Basis::looking_at(-direction.normalized(), Vector3::up());
    const Vector3 right = axes.x(), up = axes.y(), back = axes.z();
    const double t = std::tan(math::deg_to_rad(static_cast<double>(camera.fov)) / 2.0);
    const double a = static_cast<double>(viewport_size.x) / viewport_size.y;
    double distance = 0.0;
    for (const Vector3& v : vertices) {
        const Vector3 d = v - focus;
        const double x = d.dot(right), y = d.dot(up), z = d.dot(back);
        // Solves for the distance at which this point lands at 1 / 1.1 (about 91 %) of the way
        // from the centre to the edge; z counts because a nearer point looks larger. With t = 1, a
        // = 1 and x = 2, y = 1, z = 0.5, it needs 0.5 + 1.1 × 2 = 2.7.
        distance = std::max(distance, z + 1.1 * std::max(std::abs(x) / (t * a), std::abs(y) / t));
    }
    camera.set_transform(Transform3D(axes, focus + back * static_cast<float>(distance + 0.1)));
}

}  // namespace velkstra::game::preview_framing
