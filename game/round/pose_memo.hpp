// Answers worked out from a body's world transform, kept until that transform changes. The deck
// tests ask for the same car and trailer poses dozens of times a step (every bot looks at every
// car); recomputing an orthonormal basis each time is most of their cost. The key is the raw
// transform's bytes, so a kept answer is always the one a fresh computation would give.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/math/transform3d.hpp"

namespace velkstra::game {

static_assert(std::is_trivially_copyable_v<Transform3D> && sizeof(Transform3D) == 12 * sizeof(float),
              "transforms are compared as bytes");

inline bool same_bytes(const Transform3D& a, const Transform3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The orthonormal form of one transform at a time.
class OrthonormalMemo {
public:
    const Transform3D& of(const Transform3D& raw) {
        if (!known_ || !same_bytes(raw, raw_)) {
            raw_ = raw;
            ortho_ = raw.orthonormalized();
            known_ = true;
        }
        return ortho_;
    }

private:
    Transform3D raw_;
    Transform3D ortho_;
    bool known_ = false;
};

}  // namespace velkstra::game
