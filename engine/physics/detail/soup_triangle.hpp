// Private to engine/physics: one triangle of a soup's mesh read the way Bullet's walks of a
// triangle-mesh shape read it (scaling applied per axis), for the code that meets a soup's
// triangles without Bullet's walk: the world's hit-child search, and the fast path's contact and
// ray caches (fast_path/collision).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace velkstra::physics_detail {

// Triangle `index` of part `part` into `corners`; false (corners left as they were) when the mesh
// has no such triangle, names a vertex it lacks or stores types Bullet's walks cannot read.
bool read_soup_triangle(const btStridingMeshInterface& mesh, int part, int index, btVector3* corners);

// The same for many triangles of one mesh in a row (a gathering of leaves): a part's arrays are
// asked for once, when a triangle of another part is first read, and given back at the end.
class SoupTriangleReader {
public:
    explicit SoupTriangleReader(const btStridingMeshInterface& mesh) : mesh_(mesh) {}
    ~SoupTriangleReader() { release(); }
    SoupTriangleReader(const SoupTriangleReader&) = delete;
    SoupTriangleReader& operator=(const SoupTriangleReader&) = delete;

    bool read(int part, int index, btVector3* corners);

private:
    void release();

    const btStridingMeshInterface& mesh_;
    int part_ = -1;  // the part whose arrays are held, or none
    bool readable_ = false;
    const unsigned char* vertices_ = nullptr;
    const unsigned char* indices_ = nullptr;
    int vertex_count_ = 0, vertex_stride_ = 0, index_stride_ = 0, faces_ = 0;
    PHY_ScalarType vertex_type_ = PHY_FLOAT, index_type_ = PHY_INTEGER;
};

}  // namespace velkstra::physics_detail
