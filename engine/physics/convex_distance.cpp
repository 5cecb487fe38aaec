// The closest-point search between two convex cores (detail/convex_distance.hpp): the usual
// iteration on the cores' difference, each step's simplex reduced to the part nearest the origin
// by the closest-point formulas for a segment, a triangle and a tetrahedron's faces.
#include "engine/physics/detail/convex_distance.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btPolyhedralConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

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

btVector3 ConvexCore::support(const btVector3& direction) const {
    const btVector3 d = direction * basis;  // into the core's frame
    btVector3 local;
    switch (kind) {
        case Kind::Box:
            // On a zero the positive face, as Bullet's box does.
            local.setValue(d.x() >= 0 ? half.x() : -half.x(), d.y() >= 0 ? half.y() : -half.y(),
                           d.z() >= 0 ? half.z() : -half.z());
            break;
        case Kind::Cylinder: {
            const UpAxes ax = up_axes(up);
            const btScalar radius = half.x(), height = half.y();
            const btScalar s = btSqrt(d[ax.across] * d[ax.across] + d[ax.other] * d[ax.other]);
            local.setValue(0, 0, 0);
            if (s != btScalar(0)) {
                const btScalar k = radius / s;
                local[ax.across] = d[ax.across] * k;
                local[ax.other] = d[ax.other] * k;
            } else {
                local[ax.across] = radius;
            }
            local[ax.up] = d[ax.up] < 0 ? -height : height;
            break;
        }
        case Kind::Capsule:
            local.setValue(0, 0, 0);
            local[up] = d[up] < 0 ? -half.y() : half.y();  // the top on a tie, as Bullet's capsule
            break;
        case Kind::Triangle: {
            const btScalar d0 = d.dot(corners[0]), d1 = d.dot(corners[1]), d2 = d.dot(corners[2]);
            local = corners[d0 < d1 ? (d1 < d2 ? 2 : 1) : (d0 < d2 ? 2 : 0)];
            break;
        }
        case Kind::Hull: local = shape->localGetSupportVertexWithoutMarginNonVirtual(d); break;
    }
    return basis * local + origin;
}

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

// The search's simplex: points of the cores' difference with the core points they came from.
struct Simplex {
    btVector3 w[4], pa[4], pb[4];
    btScalar weight[4];
    int count = 0;

    void keep(const int* which, const btScalar* weights, int n) {
        btVector3 nw[4], na[4], nb[4];
        for (int i = 0; i < n; ++i) {
            nw[i] = w[which[i]];
            na[i] = pa[which[i]];
            nb[i] = pb[which[i]];
        }
        for (int i = 0; i < n; ++i) {
            w[i] = nw[i];
            pa[i] = na[i];
            pb[i] = nb[i];
            weight[i] = weights[i];
        }
        count = n;
    }
};

// The point of triangle (a, b, c) nearest the origin, by its corners' weights.
btVector3 nearest_on_triangle(const btVector3& a, const btVector3& b, const btVector3& c, btScalar* weights) {
    const btVector3 ab = b - a, ac = c - a;
    const btScalar d1 = -ab.dot(a), d2 = -ac.dot(a);
    weights[0] = weights[1] = weights[2] = 0;
    if (d1 <= 0 && d2 <= 0) {
        weights[0] = 1;
        return a;
    }
    const btScalar d3 = -ab.dot(b), d4 = -ac.dot(b);
    if (d3 >= 0 && d4 <= d3) {
        weights[1] = 1;
        return b;
    }
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const btScalar v = d1 / (d1 - d3);
        weights[0] = 1 - v;
        weights[1] = v;
        return a + ab * v;
    }
    const btScalar d5 = -ab.dot(c), d6 = -ac.dot(c);
    if (d6 >= 0 && d5 <= d6) {
        weights[2] = 1;
        return c;
    }
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const btScalar v = d2 / (d2 - d6);
        weights[0] = 1 - v;
        weights[2] = v;
        return a + ac * v;
    }
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const btScalar v = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        weights[1] = 1 - v;
        weights[2] = v;
        return b + (c - b) * v;
    }
    const btScalar scale = 1 / (va + vb + vc);
    weights[1] = vb * scale;
    weights[2] = vc * scale;
    weights[0] = 1 - weights[1] - weights[2];
    return a + ab * weights[1] + ac * weights[2];
}

// Reduces the simplex to its part nearest the origin and gives that point. False when the
// origin lies inside a full simplex (the cores overlap) or the simplex is too thin to tell.
bool reduce(Simplex& s, btVector3& nearest) {
    switch (s.count) {
        case 1: s.weight[0] = 1; nearest = s.w[0]; return true;
        case 2: {
            const btVector3 ab = s.w[1] - s.w[0];
            const btScalar length2 = ab.length2();
            btScalar t = length2 > 0 ? -s.w[0].dot(ab) / length2 : 0;
            if (t <= 0) {
                const int which[] = {0};
                const btScalar weights[] = {1};
                s.keep(which, weights, 1);
                nearest = s.w[0];
            } else if (t >= 1) {
                const int which[] = {1};
                const btScalar weights[] = {1};
                s.keep(which, weights, 1);
                nearest = s.w[0];
            } else {
                s.weight[0] = 1 - t;
                s.weight[1] = t;
                nearest = s.w[0] + ab * t;
            }
            return true;
        }
        case 3: {
            btScalar weights[3];
            nearest = nearest_on_triangle(s.w[0], s.w[1], s.w[2], weights);
            int which[3];
            btScalar kept[3];
            int n = 0;
            for (int i = 0; i < 3; ++i)
                if (weights[i] > 0) {
                    which[n] = i;
                    kept[n] = weights[i];
                    ++n;
                }
            s.keep(which, kept, n);
            return true;
        }
        default: {
            // Outside the tetrahedron, the origin is nearest to one of its faces; so it is too
            // when the tetrahedron is flat, the new point in the plane of the others (then its
            // faces cannot tell inside from out, and the origin lies well off that plane).
            static constexpr int FACES[4][4] = {{0, 1, 2, 3}, {0, 3, 1, 2}, {0, 2, 3, 1}, {1, 3, 2, 0}};
            btScalar best = BT_LARGE_FLOAT;
            int best_face = -1;
            btScalar best_weights[3] = {0, 0, 0};
            btVector3 best_point(0, 0, 0);
            bool outside = false;
            for (const auto& f : FACES) {
                const btVector3& a = s.w[f[0]];
                const btVector3 normal = (s.w[f[1]] - a).cross(s.w[f[2]] - a);
                const btScalar origin_side = -normal.dot(a), corner_side = normal.dot(s.w[f[3]] - a);
                const bool flat =
                    corner_side * corner_side < btScalar(1e-10) * normal.length2() * (s.w[f[3]] - a).length2();
                if (flat || origin_side * corner_side < 0) outside = true;
                btScalar weights[3];
                const btVector3 point = nearest_on_triangle(a, s.w[f[1]], s.w[f[2]], weights);
                const btScalar d = point.length2();
                if (d < best) {
                    best = d;
                    best_face = static_cast<int>(&f - FACES);
                    best_point = point;
                    for (int i = 0; i < 3; ++i) best_weights[i] = weights[i];
                }
            }
            if (!outside || best_face < 0) return false;
            int which[3];
            btScalar kept[3];
            int n = 0;
            for (int i = 0; i < 3; ++i)
                if (best_weights[i] > 0) {
                    which[n] = FACES[best_face][i];
                    kept[n] = best_weights[i];
                    ++n;
                }
            s.keep(which, kept, n);
            nearest = best_point;
            return true;
        }
    }
}

}  // namespace

CoreVerdict core_distance(const ConvexCore& placed_a, const ConvexCore& placed_b, btScalar reach, CoreDistance& out) {
    // Everything relative to a point between the two, to keep the numbers small: between their
    // centres rather than their frames' origins, as a soup's triangles lie far from the soup's.
    // The cores are moved there once, so a triangle's corner loses nothing it need not.
    const btVector3 offset = (placed_a.centre() + placed_b.centre()) * btScalar(0.5);
    ConvexCore a = placed_a, b = placed_b;
    a.origin -= offset;
    b.origin -= offset;
    Simplex s;
    btVector3 v = a.centre() - b.centre();  // a point of the difference
    if (v.length2() < SIMD_EPSILON) v.setValue(0, 1, 0);
    btScalar distance2 = BT_LARGE_FLOAT;
    const btScalar reach2 = reach * reach;
    bool settled = false;
    for (int step = 0; step < MOST_STEPS; ++step) {
        const btVector3 p = a.support(-v), q = b.support(v);
        const btVector3 w = p - q;
        const btScalar vw = v.dot(w);
        // The cores lie at least vw / |v| apart along v: farther than the reach.
        if (vw > 0 && vw * vw > v.length2() * reach2) {
            out.axis = v;
            return CoreVerdict::Apart;
        }
        if (s.count > 0) {
            // v is nearest to within a hair: no point of the difference lies farther along -v.
            const btScalar slack = btMax(distance2 * REL_ERROR2, CLOSE_ENOUGH * btSqrt(distance2));
            if (distance2 - vw <= slack) {
                settled = true;
                break;
            }
            // A point found already, or no progress: rounding has the better of the simplex.
            for (int i = 0; i < s.count; ++i)
                if ((s.w[i] - w).length2() <= distance2 * btScalar(1e-12)) return CoreVerdict::Unsure;
        }
        s.w[s.count] = w;
        s.pa[s.count] = p;
        s.pb[s.count] = q;
        ++s.count;
        btVector3 nearest;
        if (!reduce(s, nearest)) return CoreVerdict::Unsure;
        const btScalar next2 = nearest.length2();
        if (next2 < HAND_OVER * HAND_OVER) return CoreVerdict::Unsure;
        if (distance2 - next2 <= SIMD_EPSILON * distance2) return CoreVerdict::Unsure;
        v = nearest;
        distance2 = next2;
    }
    if (!settled) return CoreVerdict::Unsure;
    btVector3 pa(0, 0, 0), pb(0, 0, 0);
    for (int i = 0; i < s.count; ++i) {
        pa += s.pa[i] * s.weight[i];
        pb += s.pb[i] * s.weight[i];
    }
    const btScalar length = btSqrt(distance2);
    if (length < HAND_OVER) return CoreVerdict::Unsure;
    const btVector3 normal = v / length;
    out.normal = normal;
    out.on_a = pa - normal * a.margin + offset;
    out.on_b = pb + normal * b.margin + offset;
    out.distance = length - a.margin - b.margin;
    out.axis = normal;
    // As Bullet keeps a point: any overlap, or nearer than the reach.
    if (out.distance < 0 || out.distance * out.distance < reach2) return CoreVerdict::Touching;
    return CoreVerdict::Apart;
}

}  // namespace velkstra::physics_detail
