#include "engine/physics/detail/soup_triangle.hpp"

#include <cstddef>

namespace velkstra::physics_detail {

bool read_soup_triangle(const btStridingMeshInterface& mesh, int part, int index, btVector3* corners) {
    if (part < 0 || part >= mesh.getNumSubParts() || index < 0) return false;
    const unsigned char* vertices = nullptr;
    const unsigned char* indices = nullptr;
    int vertex_count = 0, vertex_stride = 0, index_stride = 0, faces = 0;
    PHY_ScalarType vertex_type = PHY_FLOAT, index_type = PHY_INTEGER;
    mesh.getLockedReadOnlyVertexIndexBase(&vertices, vertex_count, vertex_type, vertex_stride, &indices, index_stride,
                                          faces, index_type, part);
    bool ok = index < faces && (vertex_type == PHY_FLOAT || vertex_type == PHY_DOUBLE) &&
              (index_type == PHY_INTEGER || index_type == PHY_SHORT || index_type == PHY_UCHAR);
    const btVector3& scaling = mesh.getScaling();
    for (int j = 2; ok && j >= 0; --j) {
        const unsigned char* at = indices + static_cast<std::size_t>(index) * static_cast<std::size_t>(index_stride);
        const int vi = index_type == PHY_SHORT     ? reinterpret_cast<const unsigned short*>(at)[j]
                       : index_type == PHY_INTEGER ? static_cast<int>(reinterpret_cast<const unsigned int*>(at)[j])
                                                   : at[j];
        if (vi < 0 || vi >= vertex_count) {
            ok = false;
            break;
        }
        const unsigned char* v = vertices + static_cast<std::size_t>(vi) * static_cast<std::size_t>(vertex_stride);
        if (vertex_type == PHY_FLOAT) {
            const float* p = reinterpret_cast<const float*>(v);
            corners[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        } else {
            const double* p = reinterpret_cast<const double*>(v);
            corners[j] = btVector3(btScalar(p[0]) * scaling.getX(), btScalar(p[1]) * scaling.getY(),
                                   btScalar(p[2]) * scaling.getZ());
        }
    }
    const_cast<btStridingMeshInterface&>(mesh).unLockReadOnlyVertexBase(part);
    return ok;
}

}  // namespace velkstra::physics_detail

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
