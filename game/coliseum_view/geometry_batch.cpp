/*
 * Collects coloured triangles in one set of arrays and turns them into a single mesh. The solids
 * all break down into quad() and triangle(), and triangle() alone writes vertices, which keeps
 * positions, normals, colours and texture coordinates the same length. Corners are transformed
 * before they are stored, so one batch can mix solids placed anywhere.
 */
#include "game/coliseum_view/geometry_batch.hpp"

#include <cmath>
#include <memory>

#include "engine/core/node.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace velkstra::game {

void GeometryBatch::triangle(const Vector3& a, const Vector3& b, const Vector3& c, Color color) {
    // For counter-clockwise corners the cross product points out of the front, with a length of
    // twice the area. It is tested before normalizing because a zero vector has no direction.
    Vector3 n = (b - a).cross(c - a);
    if (n.length_squared() <= 1e-12f) return;  // degenerate: nothing to see
    n = n.normalized();
    for (const Vector3& p : {a, b, c}) {
        arrays_.vertices.push_back(p);
        arrays_.normals.push_back(n);
        arrays_.colors.push_back(color);
        arrays_.uvs.emplace_back(p.x, p.z);
    }
}

// The corners must run around the outline, since the face is split along the diagonal from a to c.
void GeometryBatch::quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Color color) {
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

void GeometryBatch::box(const Transform3D& at, const Vector3& size, Color color) {
    const Vector3 h = size * 0.5f;
    // The signs pick a corner: with size (2, 4, 6), p(1, -1, 1) is (1, -2, 3) before `at` applies.
    // Each face below lists its corners counter-clockwise from outside; swapping two would turn
    // its normal inward.
    auto p = [&](float x, float y, float z) { return at.xform(Vector3(x * h.x, y * h.y, z * h.z)); };
    quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), color);      // +z
    quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), color);  // -z
    quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), color);      // +x
    quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), color);  // -x
    quad(p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), p(-1, 1, -1), color);      // top
    quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), color);  // bottom
}

void GeometryBatch::block(const Transform3D& at, const Vector3& size, Color color, float top_lighten) {
    box(at, size, color);
    const Vector3 h = size * 0.5f;
    // The lid floats 0.004 above the box's own top, because two faces in one plane would flicker.
    // The uncovered 3 % stays as a darker rim.
    const float x = h.x * 0.97f, z = h.z * 0.97f, y = h.y + 0.004f;
    auto p = [&](float sx, float sz) { return at.xform(Vector3(sx * x, y, sz * z)); };
    quad(p(-1, 1), p(1, 1), p(1, -1), p(-1, -1), color.lightened(top_lighten));
}

void GeometryBatch::cylinder(const Transform3D& at, double radius, double height, Color color, int sides,
                             float top_lighten) {
    // Each side adds a wall quad and a lid triangle, 36 triangles for 12 sides. There is no bottom
    // face, so the underside is open.
    const float r = static_cast<float>(radius), top = static_cast<float>(height);
    const Color lid = color.lightened(top_lighten);
    for (int i = 0; i < sides; ++i) {
        const double a0 = 2.0 * M_PI * i / sides, a1 = 2.0 * M_PI * (i + 1) / sides;
        const Vector3 e0(static_cast<float>(std::cos(a0)) * r, 0, static_cast<float>(std::sin(a0)) * r);
        const Vector3 e1(static_cast<float>(std::cos(a1)) * r, 0, static_cast<float>(std::sin(a1)) * r);
        const Vector3 up(0, top, 0);
        // Angles grow from +x towards +z, which is clockwise seen from above, so e1 comes before
        // e0 to keep the front outside.
        quad(at.xform(e1), at.xform(e0), at.xform(e0 + up), at.xform(e1 + up), color);
        triangle(at.xform(up), at.xform(e1 + up), at.xform(e0 + up), lid);
    }
}

void GeometryBatch::prism(const Transform3D& at, double width, double height, double depth, Color color) {
    const float w = static_cast<float>(width / 2), t = static_cast<float>(height), d = static_cast<float>(depth / 2);
    auto p = [&](float x, float y, float z) { return at.xform(Vector3(x, y, z)); };
    // Two triangular ends and two slopes meeting in a ridge along z; the base is left open.
    triangle(p(-w, 0, d), p(w, 0, d), p(0, t, d), color);
    triangle(p(w, 0, -d), p(-w, 0, -d), p(0, t, -d), color);
    quad(p(w, 0, d), p(w, 0, -d), p(0, t, -d), p(0, t, d), color);
    quad(p(-w, 0, -d), p(-w, 0, d), p(0, t, d), p(0, t, -d), color);
}

MeshInstance3D* GeometryBatch::finish(Node& parent, const std::string& name, MaterialRef material) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays_), std::move(material));
    // Resetting the moved-from arrays makes the batch empty again, ready for another mesh.
    arrays_ = {};
    return parent.add(std::make_unique<MeshInstance3D>(name, mesh));
}

}  // namespace velkstra::game
