#include "engine/physics/fast_path/collision/soup_face.hpp"

namespace velkstra::physics_detail {

void describe_soup_face(SoupFace& face) {
    const btVector3& a = face.corner[0];
    const btVector3& b = face.corner[1];
    const btVector3& c = face.corner[2];
    // Bullet's box of a triangle: the least and the most of its corners, one axis at a time.
    face.low = btVector3(btMin(btMin(a.x(), b.x()), c.x()), btMin(btMin(a.y(), b.y()), c.y()),
                         btMin(btMin(a.z(), b.z()), c.z()));
    face.high = btVector3(btMax(btMax(a.x(), b.x()), c.x()), btMax(btMax(a.y(), b.y()), c.y()),
                          btMax(btMax(a.z(), b.z()), c.z()));
    const btVector3 normal = (b - a).cross(c - a);
    const btScalar area2 = normal.length2();
    face.flat = !(area2 > btScalar(1e-12));
    if (face.flat) {
        face.front = btVector3(0, 0, 0);
        face.twice_area = 0;
        return;
    }
    face.twice_area = btSqrt(area2);
    face.front = normal / face.twice_area;
}

}  // namespace velkstra::physics_detail
