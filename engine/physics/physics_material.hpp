// PhysicsMaterial: how a body's surface meets another's. Shared between bodies (a trailer and
// its tractor hold the same one), read live at every contact, so changing it changes every body
// that holds it.
//
// Combining two materials at a contact:
//   friction = |min(fa, fb)|, where a rough material counts its friction as negative, so a rough
//              surface imposes its own friction on the pair instead of the lower of the two;
//   bounce   = clamp(ba + bb, 0, 1), where an absorbent material subtracts its bounce.
// A body without a material behaves as friction 1, bounce 0.
#pragma once

#include <memory>

namespace velkstra {

struct PhysicsMaterial {
    float friction = 1.0f;
    float bounce = 0.0f;
    bool rough = false;
    bool absorbent = false;

    static std::shared_ptr<PhysicsMaterial> make(float friction, float bounce = 0.0f) {
        auto m = std::make_shared<PhysicsMaterial>();
        m->friction = friction;
        m->bounce = bounce;
        return m;
    }
};

using PhysicsMaterialRef = std::shared_ptr<PhysicsMaterial>;

}  // namespace velkstra
