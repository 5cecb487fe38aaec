// Answers worked out from a body's world transform, kept until that transform changes. The deck
// tests ask for the same car and trailer poses dozens of times a step (every bot looks at every
// car); recomputing an orthonormal basis each time is most of their cost. The key is the node's
// global version, which moves whenever its transform is worked out afresh, so a kept answer is
// always the one a fresh computation would give, and checking it reads no transform.
#pragma once

#include <cstdint>

#include "engine/core/node3d.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra::game {

// The orthonormal form of one node's global transform at a time.
class OrthonormalMemo {
public:
    const Transform3D& of(const Node3D& node) {
        const std::uint64_t version = node.global_version();
        if (version != version_) {
            ortho_ = node.global_transform().orthonormalized();
            version_ = version;
        }
        return ortho_;
    }

private:
    std::uint64_t version_ = 0;  // never a node's
    Transform3D ortho_;
};

}  // namespace velkstra::game
