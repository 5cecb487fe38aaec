// The closest-point search between two convex cores (convex_distance.hpp): the usual
// iteration on the cores' difference, each step's simplex reduced to the part nearest the origin
// by the closest-point formulas for a segment, a triangle and a tetrahedron's faces; a cylinder
// against a triangle by the nearest points of the face and of each edge instead.
#include "engine/physics/fast_path/collision/convex_distance.hpp"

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

// A cylinder's core against a triangle's, in closed form where the search would creep: a tyre's
// rim or tread near an edge is curved, which the search approaches a little each step (ten steps
// and more, and often stalls short). The nearest point of the triangle lies on one of its edges
// or, when the cylinder lies wholly to one side of the triangle's plane, may be the foot of the
// cylinder's deepest point on the face. The distance from a cylinder grows convexly along an
// edge, so each edge's nearest point is exact: where the side or a cap is nearest, in closed form,
// else (the rim) the root of the squared distance's slope, by Newton's steps inside a bracket.
struct CylinderFrame {
    V centre, up;
    float half_height, radius;

    // The cylinder's point nearest q.
    V nearest(V q) const {
        const V d = q - centre;
        const float h = dot(d, up);
        const V radial = d - up * h;
        const float r2 = dot(radial, radial);
        const V on_axis = centre + up * std::clamp(h, -half_height, half_height);
        return r2 > radius * radius ? on_axis + radial * (radius / std::sqrt(r2)) : on_axis + radial;
    }
};

// What counts as an edge running along the axis or across it: a millionth of a metre's turn
// over the edge's whole length leaves the distance the same to well under rounding.
constexpr float PARALLEL = 1e-6f;

// The middle of the part of [0, 1] where lo <= x0 + t dx <= hi (dx not zero), or -1 if none.
float middle_within(float x0, float dx, float lo, float hi) {
    float t0 = (lo - x0) / dx, t1 = (hi - x0) / dx;
    if (t0 > t1) std::swap(t0, t1);
    t0 = std::max(t0, 0.0f);
    t1 = std::min(t1, 1.0f);
    return t0 <= t1 ? (t0 + t1) * 0.5f : -1.0f;
}

// Where along the segment q0 + t e (t in [0, 1]) it comes nearest the cylinder. Where a whole
// stretch is nearest (the segment along the axis beside the side, or across it over a cap), its
// middle.
float segment_nearest_cylinder(const CylinderFrame& c, V q0, V e) {
    const float eh = dot(e, c.up);
    const V er = e - c.up * eh;
    const V d0 = q0 - c.centre;
    const float h0 = dot(d0, c.up);
    const V r0 = d0 - c.up * h0;
    const float er2 = dot(er, er);
    const float H = c.half_height, R = c.radius;
    // The distance is at least how far the point lies outside the side, and at least how far
    // beyond a cap: where the least of one is where the other is nought, that is the nearest.
    // The side: the segment's point nearest the axis.
    if (er2 > PARALLEL * PARALLEL) {
        const float ts = std::clamp(-dot(r0, er) / er2, 0.0f, 1.0f);
        const float h = h0 + eh * ts;
        const V r = r0 + er * ts;
        if (std::fabs(h) <= H && dot(r, r) >= R * R) return ts;
    } else if (dot(r0, r0) >= R * R) {
        if (std::fabs(eh) > PARALLEL) {
            const float t = middle_within(h0, eh, -H, H);
            if (t >= 0) return t;
        } else if (std::fabs(h0) <= H) {
            return 0.5f;
        }
    }
    // A cap: the segment's point nearest the caps' mid-plane, where it stays on one side of it.
    const float h1 = h0 + eh;
    if (std::fabs(eh) <= PARALLEL) {
        if (std::fabs(h0) >= H && er2 > PARALLEL * PARALLEL) {
            // Across the axis over a cap: the middle of the stretch within the radius.
            const float mid = -dot(r0, er) / er2;
            const V r = r0 + er * mid;
            const float rest = R * R - dot(r, r);
            if (rest >= 0) {
                const float half = std::sqrt(rest / er2);
                const float t0 = std::max(mid - half, 0.0f), t1 = std::min(mid + half, 1.0f);
                if (t0 <= t1) return (t0 + t1) * 0.5f;
            }
        } else if (std::fabs(h0) >= H && dot(r0, r0) <= R * R) {
            return 0.5f;
        }
    } else if ((h0 >= 0) == (h1 >= 0)) {
        const float th = std::fabs(h0) <= std::fabs(h1) ? 0.0f : 1.0f;
        const V r = r0 + er * th;
        if (std::fabs(h0 + eh * th) >= H && dot(r, r) <= R * R) return th;
    }
    // The rim (or the segment runs into the cylinder): the root of the slope of the squared
    // distance, e . (q - nearest(q)), which rises along the segment.
    const auto slope = [&](float t, float& curve) {
        const float h = h0 + eh * t;
        const V r = r0 + er * t;
        const float r2 = dot(r, r);
        curve = std::fabs(h) > H ? eh * eh : 0.0f;
        V gap = c.up * (h - std::clamp(h, -H, H));
        if (r2 > R * R) {
            const float length = std::sqrt(r2);
            gap = gap + r * (1 - R / length);
            const float along = dot(r, er) / length;
            curve += er2 * (1 - R / length) + R * along * along / length;
        }
        return dot(e, gap);
    };
    float curve;
    if (slope(0, curve) >= 0) return 0;
    if (slope(1, curve) <= 0) return 1;
    // Settled within a tenth of a micrometre along the edge (or the float's own step).
    const float close = std::max(1e-7f / std::sqrt(dot(e, e)), 2 * FLT_EPSILON);
    float lo = 0, hi = 1;
    float t = er2 > PARALLEL * PARALLEL ? std::clamp(-dot(r0, er) / er2, 0.0f, 1.0f) : 0.5f;
    for (int step = 0; step < 60; ++step) {
        const float s = slope(t, curve);
        if (s == 0) return t;
        (s > 0 ? hi : lo) = t;
        float next = curve > 0 ? t - s / curve : -1.0f;
        if (!(next > lo && next < hi)) next = (lo + hi) * 0.5f;
        if (std::fabs(next - t) <= close || !(hi - lo > close)) return next;
        t = next;
    }
    return t;
}

// Whether p, a point of the plane of triangle (a, b, c) whose corners turn about `turn`, lies on
// the triangle (its edges included).
inline bool on_triangle(V a, V b, V c, V turn, V p) {
    return dot(cross(b - a, p - a), turn) >= 0 && dot(cross(c - b, p - b), turn) >= 0 &&
           dot(cross(a - c, p - c), turn) >= 0;
}

// The closed form above for the placed cylinder `a` (`cylinder` its frame) and triangle `b`;
// false (out untouched) for a triangle too thin to have a plane, which the search answers.
bool cylinder_triangle(const Placed& a, const CylinderFrame& cylinder, const Placed& b, btScalar reach,
                       const btVector3& offset, CoreVerdict& verdict, CoreDistance& out) {
    const V t0 = b.corner[0], t1 = b.corner[1], t2 = b.corner[2];
    const V turn = cross(t1 - t0, t2 - t0);
    const float turn2 = dot(turn, turn);
    const V e01 = t1 - t0, e02 = t2 - t0;
    if (!(turn2 > 1e-12f * dot(e01, e01) * dot(e02, e02))) return false;
    const V front = turn * (1 / std::sqrt(turn2));
    const float centre_side = dot(front, cylinder.centre - t0);
    const V side = centre_side < 0 ? -front : front;
    const float high = std::fabs(centre_side);
    // The cylinder's deepest point towards the plane, and how far it lies in front of it.
    const V deepest = support<Kind::Cylinder>(a, -side);
    const float deep = dot(side, deepest - t0);
    V on_cylinder{0, 0, 0}, on_face{0, 0, 0};
    float best2 = BT_LARGE_FLOAT;
    const float apart = reach + a.margin + b.margin;  // the cores' distance beyond which no point is kept
    if (deep > apart) {
        verdict = CoreVerdict::Apart;
        out.axis = to_bt(side);
        return true;
    }
    bool on_the_face = false;
    if (deep < 0) {
        // Across the plane: the cores overlap if the cylinder's cut through the plane meets the
        // triangle; one point of that cut, where the line from its centre to its deepest point
        // crosses, lies on the triangle or else the cut meets the triangle only across an edge.
        const V cut = cylinder.centre + (deepest - cylinder.centre) * (high / (high - deep));
        if (on_triangle(t0, t1, t2, turn, cut)) {
            verdict = CoreVerdict::Unsure;
            return true;
        }
    } else {
        // No point of the plane lies nearer than the deepest point's foot.
        const V foot = deepest - side * deep;
        if (on_triangle(t0, t1, t2, turn, foot)) {
            on_the_face = true;
            on_cylinder = deepest;
            on_face = foot;
            best2 = deep * deep;
        }
    }
    if (!on_the_face) {
        // The edges, nearest the cylinder's bounding sphere first: one that sphere lies farther
        // from than the nearest point yet (or than the reach) cannot hold a nearer one.
        const V corners[3] = {t0, t1, t2};
        const float ball = std::sqrt(cylinder.radius * cylinder.radius + cylinder.half_height * cylinder.half_height);
        float floor[3];
        for (int i = 0; i < 3; ++i) {
            const V from = corners[i], edge = corners[(i + 1) % 3] - from;
            const V to_centre = cylinder.centre - from;
            const float length2 = dot(edge, edge);
            const float t = length2 > 0 ? std::clamp(dot(to_centre, edge) / length2, 0.0f, 1.0f) : 0.0f;
            const V off = to_centre - edge * t;
            floor[i] = std::sqrt(dot(off, off)) - ball;
        }
        int order[3] = {0, 1, 2};
        if (floor[order[1]] < floor[order[0]]) std::swap(order[0], order[1]);
        if (floor[order[2]] < floor[order[1]]) std::swap(order[1], order[2]);
        if (floor[order[1]] < floor[order[0]]) std::swap(order[0], order[1]);
        if (floor[order[0]] > apart) {
            verdict = CoreVerdict::Apart;
            out.axis = to_bt(side);
            return true;
        }
        for (const int i : order) {
            if (floor[i] > 0 && floor[i] * floor[i] >= best2) break;
            const V from = corners[i], edge = corners[(i + 1) % 3] - from;
            const V q = from + edge * segment_nearest_cylinder(cylinder, from, edge);
            const V p = cylinder.nearest(q);
            const V gap = p - q;
            const float gap2 = dot(gap, gap);
            if (gap2 < best2) {
                on_cylinder = p;
                on_face = q;
                best2 = gap2;
            }
        }
    }
    const float length = std::sqrt(best2);
    if (length < HAND_OVER) {
        verdict = CoreVerdict::Unsure;
        return true;
    }
    const V gap = on_cylinder - on_face;
    const btVector3 normal = to_bt(gap * (1 / length));
    out.normal = normal;
    out.on_a = to_bt(on_cylinder) - normal * a.margin + offset;
    out.on_b = to_bt(on_face) + normal * b.margin + offset;
    out.distance = length - a.margin - b.margin;
    out.axis = normal;
    verdict = out.distance < 0 || out.distance * out.distance < reach * reach ? CoreVerdict::Touching : CoreVerdict::Apart;
    return true;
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

CoreVerdict core_distance_to_triangle(const ConvexCore& convex, const ConvexCore& triangle, btScalar reach,
                                      CoreDistance& out) {
    if (convex.kind == Kind::Cylinder && triangle.kind == Kind::Triangle) {
        const btVector3 offset = (convex.centre() + triangle.centre()) * btScalar(0.5);
        const Placed a(convex, offset), b(triangle, offset);
        const CylinderFrame cylinder{a.origin, from(convex.basis.getColumn(convex.up)), convex.half.y(), convex.half.x()};
        CoreVerdict verdict;
        if (cylinder_triangle(a, cylinder, b, reach, offset, verdict, out)) return verdict;
    }
    return core_distance(convex, triangle, reach, out);
}

}  // namespace velkstra::physics_detail
