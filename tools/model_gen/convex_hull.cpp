#include "tools/model_gen/convex_hull.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace velkstra::model_gen {
namespace {

struct D3 {
    double x = 0, y = 0, z = 0;
};
D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const D3& a) { return std::sqrt(dot(a, a)); }

constexpr double EPS = 1e-9;

struct Face {
    int a, b, c;
    D3 n;
    double d;
    bool alive = true;
};

Face make_face(const std::vector<D3>& p, int a, int b, int c) {
    D3 n = cross(p[static_cast<std::size_t>(b)] - p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(c)] - p[static_cast<std::size_t>(a)]);
    const double l = length(n);
    if (l > 0) n = {n.x / l, n.y / l, n.z / l};
    return {a, b, c, n, dot(n, p[static_cast<std::size_t>(a)])};
}

}  // namespace

Hull convex_hull(const std::vector<Vector3>& input) {
    std::vector<D3> p;
    for (const Vector3& v : input) {
        const D3 q{v.x, v.y, v.z};
        const bool seen = std::any_of(p.begin(), p.end(), [&](const D3& o) { return length(q - o) < 1e-6; });
        if (!seen) p.push_back(q);
    }
    Hull hull;
    if (p.size() < 4) return hull;

    // A first tetrahedron from far-apart points.
    int i0 = 0;
    for (int i = 1; i < static_cast<int>(p.size()); ++i)
        if (p[static_cast<std::size_t>(i)].x < p[static_cast<std::size_t>(i0)].x) i0 = i;
    int i1 = -1;
    double best = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (const double d = length(p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(i0)]); d > best) best = d, i1 = i;
    if (i1 < 0 || best < 1e-6) return hull;
    int i2 = -1;
    best = 0;
    const D3 axis = p[static_cast<std::size_t>(i1)] - p[static_cast<std::size_t>(i0)];
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (const double d = length(cross(axis, p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(i0)])); d > best) best = d, i2 = i;
    if (i2 < 0 || best < 1e-9) return hull;
    int i3 = -1;
    best = 0;
    const Face base = make_face(p, i0, i1, i2);
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (const double d = std::abs(dot(base.n, p[static_cast<std::size_t>(i)]) - base.d); d > best) best = d, i3 = i;
    if (i3 < 0 || best < 1e-7) return hull;

    std::vector<Face> faces;
    const D3 inside{(p[static_cast<std::size_t>(i0)].x + p[static_cast<std::size_t>(i1)].x + p[static_cast<std::size_t>(i2)].x + p[static_cast<std::size_t>(i3)].x) / 4,
                    (p[static_cast<std::size_t>(i0)].y + p[static_cast<std::size_t>(i1)].y + p[static_cast<std::size_t>(i2)].y + p[static_cast<std::size_t>(i3)].y) / 4,
                    (p[static_cast<std::size_t>(i0)].z + p[static_cast<std::size_t>(i1)].z + p[static_cast<std::size_t>(i2)].z + p[static_cast<std::size_t>(i3)].z) / 4};
    const auto add_oriented = [&](int a, int b, int c) {
        Face f = make_face(p, a, b, c);
        if (dot(f.n, inside) - f.d > 0) f = make_face(p, a, c, b);
        faces.push_back(f);
    };
    add_oriented(i0, i1, i2);
    add_oriented(i0, i1, i3);
    add_oriented(i0, i2, i3);
    add_oriented(i1, i2, i3);

    for (int pi = 0; pi < static_cast<int>(p.size()); ++pi) {
        if (pi == i0 || pi == i1 || pi == i2 || pi == i3) continue;
        const D3& q = p[static_cast<std::size_t>(pi)];
        std::vector<int> visible;
        for (int f = 0; f < static_cast<int>(faces.size()); ++f)
            if (faces[static_cast<std::size_t>(f)].alive && dot(faces[static_cast<std::size_t>(f)].n, q) - faces[static_cast<std::size_t>(f)].d > EPS) visible.push_back(f);
        if (visible.empty()) continue;
        // Directed edges of the visible faces; an edge whose reverse is not among them is on the horizon.
        std::map<std::pair<int, int>, int> edges;
        for (const int f : visible) {
            const Face& face = faces[static_cast<std::size_t>(f)];
            edges[{face.a, face.b}] = f;
            edges[{face.b, face.c}] = f;
            edges[{face.c, face.a}] = f;
        }
        for (const int f : visible) faces[static_cast<std::size_t>(f)].alive = false;
        for (const auto& [edge, f] : edges)
            if (!edges.count({edge.second, edge.first})) faces.push_back(make_face(p, edge.first, edge.second, pi));
    }

    std::map<int, int> remap;
    for (const Face& f : faces) {
        if (!f.alive) continue;
        std::array<int, 3> tri{};
        const std::array<int, 3> src = {f.a, f.b, f.c};
        for (std::size_t k = 0; k < 3; ++k) {
            auto [it, inserted] = remap.emplace(src[k], static_cast<int>(hull.points.size()));
            if (inserted) {
                const D3& v = p[static_cast<std::size_t>(src[k])];
                hull.points.emplace_back(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
            }
            tri[k] = it->second;
        }
        hull.triangles.push_back(tri);
        hull.normals.emplace_back(static_cast<float>(f.n.x), static_cast<float>(f.n.y), static_cast<float>(f.n.z));
        hull.offsets.push_back(f.d);
    }
    return hull;
}

Hull clip_below(const Hull& hull, float y) {
    std::vector<Vector3> kept;
    for (const Vector3& p : hull.points)
        if (p.y <= y) kept.push_back(p);
    for (const auto& t : hull.triangles)
        for (int k = 0; k < 3; ++k) {
            const Vector3& a = hull.points[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])];
            const Vector3& b = hull.points[static_cast<std::size_t>(t[static_cast<std::size_t>((k + 1) % 3)])];
            if ((a.y - y) * (b.y - y) < 0) kept.push_back(a + (b - a) * ((y - a.y) / (b.y - a.y)));
        }
    return convex_hull(kept);
}

std::optional<double> Hull::ray_entry(const Vector3& origin, const Vector3& dir) const {
    double enter = -1e30, leave = 1e30;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const double nd = normals[i].dot(dir);
        const double dist = offsets[i] - normals[i].dot(origin);
        if (std::abs(nd) < 1e-12) {
            if (dist < 0) return std::nullopt;
            continue;
        }
        const double t = dist / nd;
        if (nd < 0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
    }
    if (empty() || enter > leave || leave < 0) return std::nullopt;
    return std::max(enter, 0.0);
}

Vector3 Hull::low() const {
    Vector3 out(1e9f, 1e9f, 1e9f);
    for (const Vector3& p : points) out = Vector3(std::min(out.x, p.x), std::min(out.y, p.y), std::min(out.z, p.z));
    return out;
}

Vector3 Hull::high() const {
    Vector3 out(-1e9f, -1e9f, -1e9f);
    for (const Vector3& p : points) out = Vector3(std::max(out.x, p.x), std::max(out.y, p.y), std::max(out.z, p.z));
    return out;
}

}  // namespace velkstra::model_gen
