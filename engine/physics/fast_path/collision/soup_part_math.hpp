// Private to engine/physics: what the soup contacts ask of a part many times a step, worked out
// as Bullet works it out, to the bit (soup_contact.cpp): its pose in the world and, for a
// cylinder (a tyre) or a capsule, its farthest point along a direction.
#pragma once

#include <btBulletDynamicsCommon.h>
#include <LinearMath/btAabbUtil2.h>

#include <typeinfo>

#include "engine/physics/fast_path/collision/vector_lanes.hpp"

namespace velkstra::physics_detail {

// `a * b` to the bit, Bullet's own sums in its order: each row of the product is the rows of b's
// basis weighted by that row of a's, first two added, then the third; four floats at a time
// where the scalar is a float. Each row's fourth float is zero, as Bullet's product leaves it.
inline btTransform soup_part_pose(const btTransform& a, const btTransform& b) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = VectorLanes;
        const btMatrix3x3& ab = a.getBasis();
        const btMatrix3x3& bb = b.getBasis();
        const Lanes b0 = vector_lanes(bb[0]), b1 = vector_lanes(bb[1]), b2 = vector_lanes(bb[2]);
        btTransform out;
        btMatrix3x3& basis = out.getBasis();
        for (int i = 0; i < 3; ++i) {
            const btVector3& r = ab[i];
            Lanes row = b0 * r.x() + b1 * r.y();
            row = row + b2 * r.z();
            row[3] = 0;
            store_lanes(basis[i], row);
        }
        out.setOrigin(a(b.getOrigin()));
        return out;
    }
#endif
    return a * b;
}

// `m * v` to the bit, given m's transpose `mt` (its rows m's columns): Bullet's three sums, each
// m's row times v, first two terms added, then the third; four floats at a time where the scalar
// is a float. `turned_by_columns(mt, v) + offset` likewise, the sum lane by lane.
inline btVector3 turned_by_columns(const btMatrix3x3& mt, const btVector3& v, const btVector3* offset = nullptr) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = VectorLanes;
        Lanes sum = vector_lanes(mt[0]) * v.x() + vector_lanes(mt[1]) * v.y();
        sum = sum + vector_lanes(mt[2]) * v.z();
        if (offset) sum = sum + vector_lanes(*offset);
        btVector3 out;
        store_lanes(out, sum);
        out[3] = 0;
        return out;
    }
#endif
    const btVector3 turned = mt.transpose() * v;
    return offset ? turned + *offset : turned;
}

// Whether a point of a triangle's plane lies over the triangle: the three triangles it makes with
// the edges, (a-p)x(b-p), (b-p)x(c-p) and (c-p)x(a-p), each turn the face's way (`front`) by at
// least `slack`. Bullet's cross and dot products in their order, the three edges at once where the
// scalar is a float.
inline bool over_triangle(const btVector3* triangle, const btVector3& front, btScalar slack, const btVector3& p) {
#if (defined(__GNUC__) && __GNUC__ >= 12) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = VectorLanes;
        const Lanes at = vector_lanes(p);
        const Lanes pa = vector_lanes(triangle[0]) - at, pb = vector_lanes(triangle[1]) - at, pc = vector_lanes(triangle[2]) - at;
        // u x v, lane by lane: (u.y v.z - u.z v.y, u.z v.x - u.x v.z, u.x v.y - u.y v.x).
        const auto yzx = [](Lanes v) { return __builtin_shufflevector(v, v, 1, 2, 0, 3); };
        const auto zxy = [](Lanes v) { return __builtin_shufflevector(v, v, 2, 0, 1, 3); };
        const Lanes a1 = yzx(pa), a2 = zxy(pa), b1 = yzx(pb), b2 = zxy(pb), c1 = yzx(pc), c2 = zxy(pc);
        const Lanes f = vector_lanes(front);
        const Lanes ab = (a1 * b2 - a2 * b1) * f;
        const Lanes bc = (b1 * c2 - b2 * c1) * f;
        const Lanes ca = (c1 * a2 - c2 * a1) * f;
        // Each dot's x, y and z terms side by side, summed as Bullet sums them: x + y, then z.
        const Lanes low = __builtin_shufflevector(ab, bc, 0, 4, 1, 5);   // ab.x bc.x ab.y bc.y
        const Lanes high = __builtin_shufflevector(ab, bc, 2, 6, 3, 7);  // ab.z bc.z
        const Lanes x = __builtin_shufflevector(low, ca, 0, 1, 4, 4);
        const Lanes y = __builtin_shufflevector(low, ca, 2, 3, 5, 5);
        const Lanes z = __builtin_shufflevector(high, ca, 0, 1, 6, 6);
        const Lanes turn = (x + y) + z;  // the fourth lane repeats the third
        using Mask = int __attribute__((vector_size(16)));
        const Mask ok = turn >= slack;
        return (ok[0] & ok[1] & ok[2]) != 0;
    }
#endif
    const btVector3 pa = triangle[0] - p, pb = triangle[1] - p, pc = triangle[2] - p;
    return pa.cross(pb).dot(front) >= slack && pb.cross(pc).dot(front) >= slack && pc.cross(pa).dot(front) >= slack;
}

// Which of Bullet's three cylinders `shape` is exactly (its up axis), or -1 for any other shape,
// a class derived from one included: only those three are known to take Bullet's plain support.
inline int exact_cylinder_axis(const btCollisionShape& shape) {
    if (shape.getShapeType() != CYLINDER_SHAPE_PROXYTYPE) return -1;
    const std::type_info& type = typeid(shape);
    if (type == typeid(btCylinderShapeX)) return 0;
    if (type == typeid(btCylinderShape)) return 1;
    if (type == typeid(btCylinderShapeZ)) return 2;
    return -1;
}

// The farthest point of a cylinder along `v` (its own frame), margin included, as Bullet's
// `localGetSupportingVertex` of the cylinder whose up axis is `up` finds it: the rim's point
// towards v (or the rim's first point where v runs along the axis), then the margin.
// Bullet's convex support with its margin: the point without it moved by the margin along `v`
// made unit (along -1,-1,-1 for a v too short to turn into one).
inline btVector3 with_margin(btVector3 point, btScalar margin, const btVector3& v) {
    if (margin != btScalar(0.)) {
        btVector3 unit = v;
        if (unit.length2() < (SIMD_EPSILON * SIMD_EPSILON)) unit.setValue(btScalar(-1.), btScalar(-1.), btScalar(-1.));
        unit.normalize();
        point += margin * unit;
    }
    return point;
}

template <int Up>
btVector3 cylinder_support_along(const btVector3& half, btScalar margin, const btVector3& v) {
    // The two axes across the cylinder, in Bullet's order for each up axis.
    constexpr int across = Up == 0 ? 1 : 0;
    constexpr int other = Up == 2 ? 1 : 2;
    const btScalar radius = half[across];
    const btScalar half_height = half[Up];
    btVector3 point(0, 0, 0);
    const btScalar s = btSqrt(v[across] * v[across] + v[other] * v[other]);
    if (s != btScalar(0.0)) {
        const btScalar d = radius / s;
        point[across] = v[across] * d;
        point[Up] = v[Up] < 0.0 ? -half_height : half_height;
        point[other] = v[other] * d;
    } else {
        point[across] = radius;
        point[Up] = v[Up] < 0.0 ? -half_height : half_height;
        point[other] = btScalar(0.0);
    }
    return with_margin(point, margin, v);
}

inline btVector3 cylinder_support(int up, const btVector3& half, btScalar margin, const btVector3& v) {
    switch (up) {
        case 0: return cylinder_support_along<0>(half, margin, v);
        case 1: return cylinder_support_along<1>(half, margin, v);
        default: return cylinder_support_along<2>(half, margin, v);
    }
}

// The same for Bullet's three capsules (`exact_capsule_axis`).
inline int exact_capsule_axis(const btCollisionShape& shape) {
    if (shape.getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return -1;
    const std::type_info& type = typeid(shape);
    if (type == typeid(btCapsuleShapeX)) return 0;
    if (type == typeid(btCapsuleShape)) return 1;
    if (type == typeid(btCapsuleShapeZ)) return 2;
    return -1;
}

// The farthest point of a capsule along `v`, as Bullet's capsule finds it: of the two ends of
// its segment the one farther along v made unit (or along x, for a v too short), the first where
// they tie, then the margin (the capsule's radius).
template <int Up>
btVector3 capsule_support_along(btScalar half_height, btScalar margin, const btVector3& v) {
    btVector3 unit = v;
    const btScalar length2 = unit.length2();
    if (length2 < btScalar(0.0001)) {
        unit.setValue(1, 0, 0);
    } else {
        const btScalar inverse = btScalar(1.) / btSqrt(length2);
        unit *= inverse;
    }
    btVector3 point(0, 0, 0);
    btScalar most = btScalar(-BT_LARGE_FLOAT);
    for (const btScalar end : {half_height, -half_height}) {
        btVector3 at(0, 0, 0);
        at[Up] = end;
        const btScalar along = unit.dot(at);
        if (along > most) {
            most = along;
            point = at;
        }
    }
    return with_margin(point, margin, v);
}

inline btVector3 capsule_support(int up, btScalar half_height, btScalar margin, const btVector3& v) {
    switch (up) {
        case 0: return capsule_support_along<0>(half_height, margin, v);
        case 1: return capsule_support_along<1>(half_height, margin, v);
        default: return capsule_support_along<2>(half_height, margin, v);
    }
}

// How a part's box in the world is found: by Bullet's own arithmetic for its box, its three
// cylinders and its three capsules, exactly those classes (their `getAabb` is known), else by
// asking the shape. Worked out once per part; `soup_part_box` then skips the call through the
// shape's table that every part of a body pays against the ground every step.
enum class PartBoxKind : unsigned char { Ask, HalfExtents, Capsule };

inline PartBoxKind part_box_kind(const btCollisionShape& shape) {
    const std::type_info& type = typeid(shape);
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE && type == typeid(btBoxShape)) return PartBoxKind::HalfExtents;
    if (exact_cylinder_axis(shape) >= 0) return PartBoxKind::HalfExtents;
    if (exact_capsule_axis(shape) >= 0) return PartBoxKind::Capsule;
    return PartBoxKind::Ask;
}

// Bullet's box of half extents `half` (its own frame) at `pose`: the origin less and plus the
// half extents weighted by the basis's absolute values, each row's sum in Bullet's order (x and y
// terms, then z); the three rows at once, lane by lane over the basis's columns, where the scalar
// is a float.
inline void posed_half_extents_box(const btTransform& pose, const btVector3& half, btVector3& low, btVector3& high) {
#if (defined(__GNUC__) && __GNUC__ >= 12) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = VectorLanes;
        using Mask = unsigned __attribute__((vector_size(16)));
        const btMatrix3x3& basis = pose.getBasis();
        const Lanes r0 = vector_lanes(basis[0]), r1 = vector_lanes(basis[1]), r2 = vector_lanes(basis[2]);
        const Lanes xy = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);  // r0.x r1.x r0.y r1.y
        const Lanes zz = __builtin_shufflevector(r0, r1, 2, 6, 2, 6);  // r0.z r1.z
        Lanes c0 = __builtin_shufflevector(xy, r2, 0, 1, 4, 4);
        Lanes c1 = __builtin_shufflevector(xy, r2, 2, 3, 5, 5);
        Lanes c2 = __builtin_shufflevector(zz, r2, 0, 1, 6, 6);
        // Bullet's absolute value clears the sign bit, NaNs included.
        const Mask magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
        c0 = (Lanes)((Mask)c0 & magnitude);
        c1 = (Lanes)((Mask)c1 & magnitude);
        c2 = (Lanes)((Mask)c2 & magnitude);
        Lanes extent = c0 * half.x() + c1 * half.y();
        extent = extent + c2 * half.z();
        const Lanes origin = vector_lanes(pose.getOrigin());
        Lanes l = origin - extent, h = origin + extent;
        l[3] = 0;
        h[3] = 0;
        store_lanes(low, l);
        store_lanes(high, h);
        return;
    }
#endif
    const btMatrix3x3 abs_b = pose.getBasis().absolute();
    const btVector3 extent = half.dot3(abs_b[0], abs_b[1], abs_b[2]);
    low = pose.getOrigin() - extent;
    high = pose.getOrigin() + extent;
}

// `shape.getAabb(pose, low, high)` to the bit, `kind` being part_box_kind(shape).
inline void soup_part_box(PartBoxKind kind, const btCollisionShape& shape, const btTransform& pose, btVector3& low,
                          btVector3& high) {
    switch (kind) {
        case PartBoxKind::HalfExtents: {
            // Bullet's box and cylinders: their half extents grown by their plain margin.
            const auto& convex = static_cast<const btConvexInternalShape&>(shape);
            const btScalar margin = convex.btConvexInternalShape::getMargin();
            posed_half_extents_box(pose, convex.getImplicitShapeDimensions() + btVector3(margin, margin, margin), low,
                                   high);
            return;
        }
        case PartBoxKind::Capsule: {
            // Bullet's capsule: its radius every way and, along its axis, the radius and half its segment.
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const btScalar radius = capsule.getRadius();
            btVector3 half(radius, radius, radius);
            half[capsule.getUpAxis()] = radius + capsule.getHalfHeight();
            posed_half_extents_box(pose, half, low, high);
            return;
        }
        case PartBoxKind::Ask: break;
    }
    shape.getAabb(pose, low, high);
}

}  // namespace velkstra::physics_detail
