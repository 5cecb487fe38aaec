// The closest-point search between two convex cores (detail/convex_distance.hpp): the usual
// iteration on the cores' difference, each step's simplex reduced to the part nearest the origin
// by the closest-point formulas for a segment, a triangle and a tetrahedron's faces.
#include "engine/physics/detail/convex_distance.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btPolyhedralConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace velkstra::physics_detail {

namespace {

// Bullet's own settings for single precision, so that both searches stop at the same closeness:
// the relative error of the squared distance, and the core distance under which its penetration
// solver may take over (ours hands over somewhat before that).
constexpr btScalar REL_ERROR2 = btScalar(1.0e-6);
constexpr btScalar HAND_OVER = btScalar(0.002);
constexpr int MOST_STEPS = 40;
// How far (in metres) the distance found may lie above the truth: ten micrometres.
constexpr btScalar CLOSE_ENOUGH = btScalar(1e-5);

// The local axes a cylinder or capsule standing along `up` is described in: radial, up, radial.
struct UpAxes {
    int across, up, other;
};
UpAxes up_axes(int up) {
    switch (up) {
        case 0: return {1, 0, 2};
        case 2: return {0, 2, 1};
        default: return {0, 1, 2};
    }
}

}  // namespace

btVector3 ConvexCore::centre() const {
    if (kind == Kind::Triangle) return basis * ((corners[0] + corners[1] + corners[2]) / btScalar(3)) + origin;
    return origin;
}

bool describe_core(const btConvexShape& shape, const btTransform& pose, ConvexCore& out) {
    out.basis = pose.getBasis();
    out.origin = pose.getOrigin();
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            if (box.getConvexPolyhedron()) return false;
            out.kind = ConvexCore::Kind::Box;
            out.half = box.getHalfExtentsWithoutMargin();
            break;
        }
        case CYLINDER_SHAPE_PROXYTYPE: {
            const auto& cylinder = static_cast<const btCylinderShape&>(shape);
            const btVector3 half = cylinder.getHalfExtentsWithoutMargin();
            const UpAxes ax = up_axes(cylinder.getUpAxis());
            out.kind = ConvexCore::Kind::Cylinder;
            out.up = cylinder.getUpAxis();
            out.half.setValue(half[ax.across], half[ax.up], 0);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            out.kind = ConvexCore::Kind::Capsule;
            out.up = capsule.getUpAxis();
            out.half.setValue(0, capsule.getHalfHeight(), 0);
            break;
        }
        case TRIANGLE_SHAPE_PROXYTYPE:
            out.kind = ConvexCore::Kind::Triangle;
            out.corners = static_cast<const btTriangleShape&>(shape).m_vertices1;
            break;
        case CONVEX_HULL_SHAPE_PROXYTYPE:
        case CUSTOM_POLYHEDRAL_SHAPE_TYPE:  // our hulls (shape3d)
            if (static_cast<const btPolyhedralConvexShape&>(shape).getConvexPolyhedron()) return false;
            out.kind = ConvexCore::Kind::Hull;
            out.shape = &shape;
            break;
        default: return false;
    }
    out.margin = shape.getMargin();
    return true;
}

namespace {

using Kind = ConvexCore::Kind;

// The search works in plain floats: its few sums a step are cheaper written out than through
// Bullet's vector type, which shuffles lanes for every dot product.
struct V {
    float x, y, z;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator-(V a) { return {-a.x, -a.y, -a.z}; }
inline V operator*(V a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V from(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btVector3 to_bt(V v) { return {v.x, v.y, v.z}; }

// A core placed for one search: its frame's columns (the core's axes in the world), so that a
// support point is three dot products in and a sum of columns out, with no call between.
struct Placed {
    Kind kind;
    V origin;
    V axis[3];       // the frame's columns
    V reach[3];      // box: its columns times its half extents; cylinder: radial, up, radial
    float radius = 0;  // cylinder
    V corner[3];     // triangle: its corners in the search's frame
    const btConvexShape* shape = nullptr;
    float margin = 0;

    Placed(const ConvexCore& core, const btVector3& offset) : kind(core.kind), shape(core.shape), margin(core.margin) {
        origin = from(core.origin - offset);
        for (int i = 0; i < 3; ++i) axis[i] = from(core.basis.getColumn(i));
        switch (kind) {
            case Kind::Box:
                for (int i = 0; i < 3; ++i) reach[i] = axis[i] * core.half[i];
                break;
            case Kind::Cylinder: {
                const UpAxes ax = up_axes(core.up);
                reach[0] = axis[ax.across];
                reach[1] = axis[ax.up] * core.half.y();
                reach[2] = axis[ax.other];
                radius = core.half.x();
                break;
            }
            case Kind::Capsule: reach[1] = axis[core.up] * core.half.y(); break;
            case Kind::Triangle:
                for (int i = 0; i < 3; ++i) corner[i] = from(core.basis * core.corners[i] + core.origin - offset);
                break;
            case Kind::Hull: break;
        }
    }

    V centre() const {
        if (kind == Kind::Triangle) return (corner[0] + corner[1] + corner[2]) * (1.0f / 3.0f);
        return origin;
    }
};

// A placed core's farthest point along `d`, one function per kind so that the search, made for
// its pair of kinds, has both inline. The same choices as ConvexCore::support (and Bullet's
// shapes) make, ties included.
template <Kind K>
V support(const Placed& c, V d);

template <>
inline V support<Kind::Box>(const Placed& c, V d) {
    V p = c.origin;
    p = p + (dot(c.axis[0], d) >= 0 ? c.reach[0] : -c.reach[0]);
    p = p + (dot(c.axis[1], d) >= 0 ? c.reach[1] : -c.reach[1]);
    p = p + (dot(c.axis[2], d) >= 0 ? c.reach[2] : -c.reach[2]);
    return p;
}

template <>
inline V support<Kind::Cylinder>(const Placed& c, V d) {
    const float s1 = dot(c.reach[0], d), s2 = dot(c.reach[2], d);
    const float s = std::sqrt(s1 * s1 + s2 * s2);
    const V p = c.origin + (dot(c.reach[1], d) < 0 ? -c.reach[1] : c.reach[1]);
    if (s != 0.0f) {
        const float k = c.radius / s;
        return p + c.reach[0] * (s1 * k) + c.reach[2] * (s2 * k);
    }
    return p + c.reach[0] * c.radius;
}

template <>
inline V support<Kind::Capsule>(const Placed& c, V d) {
    return c.origin + (dot(c.reach[1], d) < 0 ? -c.reach[1] : c.reach[1]);
}

template <>
inline V support<Kind::Triangle>(const Placed& c, V d) {
    const float d0 = dot(d, c.corner[0]), d1 = dot(d, c.corner[1]), d2 = dot(d, c.corner[2]);
    return c.corner[d0 < d1 ? (d1 < d2 ? 2 : 1) : (d0 < d2 ? 2 : 0)];
}

template <>
inline V support<Kind::Hull>(const Placed& c, V d) {
    const btVector3 local(dot(c.axis[0], d), dot(c.axis[1], d), dot(c.axis[2], d));
    const btVector3 p = c.shape->localGetSupportVertexWithoutMarginNonVirtual(local);
    return c.origin + c.axis[0] * p.x() + c.axis[1] * p.y() + c.axis[2] * p.z();
}

// The search's simplex: points of the cores' difference with the core points they came from,
// each in a slot that stays put while the simplex is reduced (only the choice of slots changes,
// so a step is undone by keeping the choice from before it).
struct Simplex {
    V w[4], pa[4], pb[4];  // by slot
    struct Choice {
        std::uint8_t at[4];  // the simplex's vertices, oldest first: their slots
        float weight[4];     // the weights of the point nearest the origin
        int count = 0;
        unsigned used = 0;   // the slots in use, a bit each
    } choice;

    const V& vertex(int i) const { return w[choice.at[i]]; }

    // Adds a vertex (the newest) in a free slot.
    void add(V wi, V p, V q) {
        const int slot = __builtin_ctz(~choice.used);
        w[slot] = wi;
        pa[slot] = p;
        pb[slot] = q;
        choice.at[choice.count++] = static_cast<std::uint8_t>(slot);
        choice.used |= 1u << slot;
    }

    // Keeps the vertices `which` (in rising order) with their weights.
    void keep(const int* which, const float* weights, int n) {
        unsigned used = 0;
        for (int i = 0; i < n; ++i) {
            choice.at[i] = choice.at[which[i]];
            choice.weight[i] = weights[i];
            used |= 1u << choice.at[i];
        }
        choice.count = n;
        choice.used = used;
    }
};

// The point of triangle (a, b, c) nearest the origin, by its corners' weights (zero for a corner
// the nearest point does not need), given its edges from a and their dots with a, negated (the
// tetrahedron's faces share them).
inline __attribute__((always_inline)) V nearest_on_triangle(V a, V b, V c, V ab, V ac, float d1, float d2, float* weights) {
    weights[0] = weights[1] = weights[2] = 0;
    if (d1 <= 0 && d2 <= 0) {
        weights[0] = 1;
        return a;
    }
    const float d3 = -dot(ab, b), d4 = -dot(ac, b);
    if (d3 >= 0 && d4 <= d3) {
        weights[1] = 1;
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const float v = d1 / (d1 - d3);
        weights[0] = 1 - v;
        weights[1] = v;
        return a + ab * v;
    }
    const float d5 = -dot(ab, c), d6 = -dot(ac, c);
    if (d6 >= 0 && d5 <= d6) {
        weights[2] = 1;
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const float v = d2 / (d2 - d6);
        weights[0] = 1 - v;
        weights[2] = v;
        return a + ac * v;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const float v = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        weights[1] = 1 - v;
        weights[2] = v;
        return b + (c - b) * v;
    }
    const float scale = 1 / (va + vb + vc);
    weights[1] = vb * scale;
    weights[2] = vc * scale;
    weights[0] = 1 - weights[1] - weights[2];
    return a + ab * weights[1] + ac * weights[2];
}

V nearest_on_triangle(V a, V b, V c, float* weights) {
    const V ab = b - a, ac = c - a;
    return nearest_on_triangle(a, b, c, ab, ac, -dot(ab, a), -dot(ac, a), weights);
}

// Keeps the corners of face `f` whose weights the nearest point needs. `rising` lists the face's
// corners by their place in the simplex, as `keep` wants them.
void keep_face(Simplex& s, const int* f, const int* rising, const float* weights) {
    int which[3];
    float kept[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const int k = rising[i];
        if (weights[k] > 0) {
            which[n] = f[k];
            kept[n] = weights[k];
            ++n;
        }
    }
    s.keep(which, kept, n);
}

// Reduces the simplex to its part nearest the origin and gives that point. The newest vertex is
// the last: the nearest point of the simplex before it was on the face it kept, and the new
// vertex lies on the origin's side of that, so the nearest point now lies on a face through the
// new vertex. False when the origin lies inside a full simplex (the cores overlap) or the
// simplex is too thin to tell.
inline __attribute__((always_inline)) bool reduce(Simplex& s, V& nearest) {
    switch (s.choice.count) {
        case 1: s.choice.weight[0] = 1; nearest = s.vertex(0); return true;
        case 2: {
            const V w0 = s.vertex(0);
            const V ab = s.vertex(1) - w0;
            const float length2 = dot(ab, ab);
            const float t = length2 > 0 ? -dot(w0, ab) / length2 : 0;
            if (t <= 0) {
                const int which[] = {0};
                const float weights[] = {1};
                s.keep(which, weights, 1);
            } else if (t >= 1) {
                const int which[] = {1};
                const float weights[] = {1};
                s.keep(which, weights, 1);
            } else {
                s.choice.weight[0] = 1 - t;
                s.choice.weight[1] = t;
                nearest = w0 + ab * t;
                return true;
            }
            nearest = s.vertex(0);
            return true;
        }
        case 3: {
            float weights[3];
            nearest = nearest_on_triangle(s.vertex(0), s.vertex(1), s.vertex(2), weights);
            static constexpr int F[] = {0, 1, 2};
            keep_face(s, F, F, weights);
            return true;
        }
        default: {
            // The three faces through the new vertex (3), each with the corner off it, and the
            // face's corners in their order in the simplex.
            static constexpr int FACES[3][4] = {{3, 0, 1, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}};  // 3: the new vertex
            static constexpr int RISING[3][3] = {{1, 2, 0}, {1, 2, 0}, {2, 1, 0}};
            const V w[3] = {s.vertex(0), s.vertex(1), s.vertex(2)};
            const V a = s.vertex(3);
            // The edges from the new vertex, and their dots with it: each serves two faces.
            const V e[3] = {w[0] - a, w[1] - a, w[2] - a};
            const float ea[3] = {-dot(e[0], a), -dot(e[1], a), -dot(e[2], a)};
            float best = BT_LARGE_FLOAT;
            int best_face = -1;
            float best_weights[3] = {0, 0, 0};
            V best_point{0, 0, 0};
            // Each face in turn, written out three times so that its corners are known.
            const auto ask = [&](int k) __attribute__((always_inline)) {
                const int* f = FACES[k];
                const V& ab = e[f[1]];
                const V& ac = e[f[2]];
                const V& ad = e[f[3]];
                const V normal = cross(ab, ac);
                const float origin_side = -dot(normal, a), corner_side = dot(normal, ad);
                // The origin on the inner side is no face's; but a flat tetrahedron's faces cannot
                // tell inside from out: all are asked.
                if (origin_side * corner_side >= 0 && !(corner_side * corner_side < 1e-10f * dot(normal, normal) * dot(ad, ad)))
                    return;
                float weights[3];
                const V point = nearest_on_triangle(a, w[f[1]], w[f[2]], ab, ac, ea[f[1]], ea[f[2]], weights);
                const float d = dot(point, point);
                if (d < best) {
                    best = d;
                    best_face = k;
                    best_point = point;
                    for (int i = 0; i < 3; ++i) best_weights[i] = weights[i];
                }
            };
            ask(0);
            ask(1);
            ask(2);
            if (best_face < 0) return false;
            keep_face(s, FACES[best_face], RISING[best_face], best_weights);
            nearest = best_point;
            return true;
        }
    }
}

// Whether a search that rounding has stopped short of its closeness may stand: the bound it has
// lies within a tenth of a millimetre of the distance, or within what rounding at the scale of the
// difference's points (`size`, its largest coordinate) can tell apart, as on a floor a hundred
// metres across.
bool stalled(float distance2, float vw, float size) {
    return distance2 - vw <= std::max(1e-4f * std::sqrt(distance2), 4 * FLT_EPSILON * size * size);
}

// The search for one pair of kinds, both supports inline.
template <Kind KA, Kind KB>
CoreVerdict search(const Placed& a, const Placed& b, btScalar reach, const btVector3& offset, CoreDistance& out) {
    Simplex s;
    V v = a.centre() - b.centre();  // a point of the difference
    float vv = dot(v, v);           // |v|²: the distance² from the first step on
    if (vv < SIMD_EPSILON) {
        v = {0, 1, 0};
        vv = dot(v, v);
    }
    float distance2 = BT_LARGE_FLOAT;
    const float reach2 = reach * reach;
    bool settled = false;
    float size = 0;  // the largest coordinate of the difference's points met: the rounding's scale
    for (int step = 0; step < MOST_STEPS; ++step) {
        const V p = support<KA>(a, -v), q = support<KB>(b, v);
        const V w = p - q;
        const float vw = dot(v, w);
        size = std::max(size, std::max(std::fabs(w.x), std::max(std::fabs(w.y), std::fabs(w.z))));
        // The cores lie at least vw / |v| apart along v: farther than the reach.
        if (vw > 0 && vw * vw > vv * reach2) {
            out.axis = to_bt(v);
            return CoreVerdict::Apart;
        }
        if (s.choice.count > 0) {
            // v is nearest to within a hair: no point of the difference lies farther along -v.
            const float slack = std::max(distance2 * REL_ERROR2, CLOSE_ENOUGH * std::sqrt(distance2));
            if (distance2 - vw <= slack) {
                settled = true;
                break;
            }
            // A point found already, short of the nearest: rounding has the better of the simplex.
            // (As far as rounding at this scale can tell two points apart.)
            const float same2 = std::max(distance2 * 1e-12f, (4 * FLT_EPSILON * size) * (4 * FLT_EPSILON * size));
            bool known = false;
            for (int i = 0; i < s.choice.count; ++i) {
                const V e = s.vertex(i) - w;
                known = known || dot(e, e) <= same2;
            }
            if (known) {
                if (stalled(distance2, vw, size)) {
                    settled = true;
                    break;
                }
                return CoreVerdict::Unsure;
            }
        }
        const Simplex::Choice before = s.choice;
        s.add(w, p, q);
        V nearest;
        if (!reduce(s, nearest)) return CoreVerdict::Unsure;
        const float next2 = dot(nearest, nearest);
        if (next2 < HAND_OVER * HAND_OVER) return CoreVerdict::Unsure;
        // No progress short of the nearest: as above.
        if (distance2 - next2 <= SIMD_EPSILON * distance2) {
            if (stalled(distance2, vw, size)) {
                s.choice = before;
                settled = true;
                break;
            }
            return CoreVerdict::Unsure;
        }
        v = nearest;
        distance2 = next2;
        vv = next2;
    }
    if (!settled) return CoreVerdict::Unsure;
    V pa{0, 0, 0}, pb{0, 0, 0};
    for (int i = 0; i < s.choice.count; ++i) {
        const int slot = s.choice.at[i];
        pa = pa + s.pa[slot] * s.choice.weight[i];
        pb = pb + s.pb[slot] * s.choice.weight[i];
    }
    const float length = std::sqrt(distance2);
    if (length < HAND_OVER) return CoreVerdict::Unsure;
    const btVector3 normal = to_bt(v) / length;
    out.normal = normal;
    out.on_a = to_bt(pa) - normal * a.margin + offset;
    out.on_b = to_bt(pb) + normal * b.margin + offset;
    out.distance = length - a.margin - b.margin;
    out.axis = normal;
    // As Bullet keeps a point: any overlap, or nearer than the reach.
    if (out.distance < 0 || out.distance * out.distance < reach2) return CoreVerdict::Touching;
    return CoreVerdict::Apart;
}

template <Kind KA>
CoreVerdict search_against(const Placed& a, const Placed& b, btScalar reach, const btVector3& offset, CoreDistance& out) {
    switch (b.kind) {
        case Kind::Box: return search<KA, Kind::Box>(a, b, reach, offset, out);
        case Kind::Cylinder: return search<KA, Kind::Cylinder>(a, b, reach, offset, out);
        case Kind::Capsule: return search<KA, Kind::Capsule>(a, b, reach, offset, out);
        case Kind::Triangle: return search<KA, Kind::Triangle>(a, b, reach, offset, out);
        case Kind::Hull: return search<KA, Kind::Hull>(a, b, reach, offset, out);
    }
    return CoreVerdict::Unsure;
}

}  // namespace

CoreVerdict core_distance(const ConvexCore& placed_a, const ConvexCore& placed_b, btScalar reach, CoreDistance& out) {
    // Everything relative to a point between the two, to keep the numbers small: between their
    // centres rather than their frames' origins, as a soup's triangles lie far from the soup's.
    const btVector3 offset = (placed_a.centre() + placed_b.centre()) * btScalar(0.5);
    const Placed a(placed_a, offset), b(placed_b, offset);
    switch (a.kind) {
        case Kind::Box: return search_against<Kind::Box>(a, b, reach, offset, out);
        case Kind::Cylinder: return search_against<Kind::Cylinder>(a, b, reach, offset, out);
        case Kind::Capsule: return search_against<Kind::Capsule>(a, b, reach, offset, out);
        case Kind::Triangle: return search_against<Kind::Triangle>(a, b, reach, offset, out);
        case Kind::Hull: return search_against<Kind::Hull>(a, b, reach, offset, out);
    }
    return CoreVerdict::Unsure;
}

}  // namespace velkstra::physics_detail
