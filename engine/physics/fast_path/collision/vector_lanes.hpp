// Private to engine/physics: a Bullet vector's four floats as one value, for the lane-wise forms
// that keep Bullet's own sums to the bit (the soup's part math, the ray set-up).
#pragma once

#include <LinearMath/btVector3.h>

#include <cstring>

namespace velkstra::physics_detail {

#if defined(__GNUC__) || defined(__clang__)
// The fourth lane is the vector's padding; callers use these only where the scalar is a float.
using VectorLanes = float __attribute__((vector_size(16)));
inline VectorLanes vector_lanes(const btVector3& v) {
    VectorLanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}
inline void store_lanes(btVector3& v, VectorLanes l) { std::memcpy(static_cast<void*>(&v), &l, sizeof l); }
#endif

}  // namespace velkstra::physics_detail
