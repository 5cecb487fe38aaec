/*
 * Reads one triangle's corners out of a Bullet mesh, whatever index and vertex types it stores.
 * The reader keeps a mesh part locked between reads, so consecutive reads from the same part reuse
 * its pointers and strides. Asking for another part unlocks the held one first. A read that fails
 * returns false with the corners untouched.
 */
#include "engine/physics/detail/soup_triangle.hpp"

#include <cstddef>

namespace velkstra::physics_detail {

bool read_soup_triangle(const btStridingMeshInterface& mesh, int part, int index, btVector3* corners) {
    SoupTriangleReader reader(mesh);
    return reader.read(part, index, corners);
}

void SoupTriangleReader::release() {
    // A negative part_ means no lock is held, so a repeated release does nothing and each unlock
    // pairs with one lock.
    if (part_ < 0) return;
    const_cast<btStridingMeshInterface&>(mesh_).unLockReadOnlyVertexBase(part_);
    part_ = -1;
}

bool SoupTriangleReader::read(int part, int index, btVector3* corners) {
    // A part of -1 would equal part_ when nothing is held and skip the locking below.
    if (part < 0 || index < 0) return false;
    if (part != part_) {
        release();
        if (part >= mesh_.getNumSubParts()) return false;
        part_ = part;
        vertices_ = nullptr;
        indices_ = nullptr;
        vertex_count_ = vertex_stride_ = index_stride_ = faces_ = 0;
        vertex_type_ = PHY_FLOAT;
        index_type_ = PHY_INTEGER;
        mesh_.getLockedReadOnlyVertexIndexBase(&vertices_, vertex_count_, vertex_type_, vertex_stride_, &indices_,
                                               index_stride_, faces_, index_type_, part);
        readable_ = (vertex_type_ == PHY_FLOAT || vertex_type_ == PHY_DOUBLE) &&
                    (index_type_ == PHY_INTEGER || index_type_ == PHY_SHORT || index_type_ == PHY_UCHAR);
    }
    // A part with unsupported types stays locked, so further reads from it fail here without
    // locking again.
    if (!readable_ || index >= faces_) return false;
    const btVector3& scaling = mesh_.getScaling();
    // The stride is in bytes: with a stride of 12, triangle 2 starts at byte 24.
    const unsigned char* at = indices_ + static_cast<std::size_t>(index) * static_cast<std::size_t>(index_stride_);
    // All three checked before any corner is written: a bad triangle leaves `corners` as it was.
    int vi[3];
    switch (index_type_) {
        case PHY_INTEGER: {
            const auto* i = reinterpret_cast<const unsigned int*>(at);
            // An index above the int range turns negative here and is refused by the range check
            // below.
            for (int j = 0; j < 3; ++j) vi[j] = static_cast<int>(i[j]);
            break;
        }
        case PHY_SHORT: {
            const auto* i = reinterpret_cast<const unsigned short*>(at);
            for (int j = 0; j < 3; ++j) vi[j] = i[j];
            break;
        }
        // Only PHY_UCHAR gets here, as readable_ has ruled out the other types.
        default:
            for (int j = 0; j < 3; ++j) vi[j] = at[j];
    }
    if (vi[0] < 0 || vi[0] >= vertex_count_ || vi[1] < 0 || vi[1] >= vertex_count_ || vi[2] < 0 ||
        vi[2] >= vertex_count_)
        return false;
    const std::size_t stride = static_cast<std::size_t>(vertex_stride_);
    if (vertex_type_ == PHY_FLOAT) {
        for (int j = 2; j >= 0; --j) {
            const float* p = reinterpret_cast<const float*>(vertices_ + static_cast<std::size_t>(vi[j]) * stride);
            corners[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        }
    } else {
        for (int j = 2; j >= 0; --j) {
            const double* p = reinterpret_cast<const double*>(vertices_ + static_cast<std::size_t>(vi[j]) * stride);
            // Each double is narrowed to btScalar before scaling, so the product has btScalar's
            // precision.
            corners[j] = btVector3(btScalar(p[0]) * scaling.getX(), btScalar(p[1]) * scaling.getY(),
                                   btScalar(p[2]) * scaling.getZ());
        }
    }
    return true;
}

}  // namespace velkstra::physics_detail
