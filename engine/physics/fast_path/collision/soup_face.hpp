// Private to the fast path: a soup's triangle described once for the contact tests (its box and
// plane), kept by the leaf caches while it stays near a part (soup_face.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace velkstra::physics_detail {

// A soup's triangle with what every contact test of it starts from, worked out once from its
// corners (describe_soup_face) and kept with them while the triangle stays near a part.
struct SoupFace {
    btVector3 corner[3];
    btVector3 low, high;           // the corners' box
    btVector3 front{0, 0, 0};      // the unit normal, the corners' turn
    btScalar twice_area = 0;
    bool flat = true;              // a sliver, whose normal is not to be trusted
};

// Fills the box and the plane of `face` from its corners.
void describe_soup_face(SoupFace& face);

// Whether the triangle's box meets [low, high]: Bullet's triangle-box test, on the kept box.
inline bool soup_face_meets(const SoupFace& face, const btVector3& low, const btVector3& high) {
    return !(face.low.x() > high.x() || face.high.x() < low.x() || face.low.z() > high.z() || face.high.z() < low.z() ||
             face.low.y() > high.y() || face.high.y() < low.y());
}

// A triangle callback that also takes triangles already described: a walk over kept faces hands
// them on whole, and Bullet's walk hands on corners, which `processTriangle` describes first.
class SoupFaceCallback : public btTriangleCallback {
public:
    virtual void processFace(const SoupFace& face, int part, int index) = 0;
};

}  // namespace velkstra::physics_detail
