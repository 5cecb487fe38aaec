// Private to engine/physics: one triangle of a soup's mesh read the way Bullet's walks of a
// triangle-mesh shape read it (scaling applied per axis), for the code that meets a soup's
// triangles without Bullet's walk (the contact and ray caches, the hit-child search).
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
