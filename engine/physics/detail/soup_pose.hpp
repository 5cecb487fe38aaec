// Private to engine/physics: a compound part's pose in the world, asked for every part of every
// car against the ground every step (soup_contact.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstring>

namespace velkstra::physics_detail {

// `a * b` to the bit, Bullet's own sums in its order: each row of the product is the rows of b's
// basis weighted by that row of a's, first two added, then the third; four floats at a time
// where the scalar is a float. Each row's fourth float is zero, as Bullet's product leaves it.
inline btTransform soup_part_pose(const btTransform& a, const btTransform& b) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = float __attribute__((vector_size(16)));
        const auto load = [](const btVector3& v) {
            Lanes l;
            std::memcpy(&l, &v, sizeof l);
            return l;
        };
        const btMatrix3x3& ab = a.getBasis();
        const btMatrix3x3& bb = b.getBasis();
        const Lanes b0 = load(bb[0]), b1 = load(bb[1]), b2 = load(bb[2]);
        btTransform out;
        btMatrix3x3& basis = out.getBasis();
        for (int i = 0; i < 3; ++i) {
            const btVector3& r = ab[i];
            Lanes row = b0 * r.x() + b1 * r.y();
            row = row + b2 * r.z();
            row[3] = 0;
            std::memcpy(static_cast<void*>(&basis[i]), &row, sizeof row);
        }
        out.setOrigin(a(b.getOrigin()));
        return out;
    }
#endif
    return a * b;
}

}  // namespace velkstra::physics_detail
