// Private to engine/physics: one triangle of a soup's mesh read the way Bullet's walks of a
// triangle-mesh shape read it (scaling applied per axis), for the code that meets a soup's
// triangles without Bullet's walk (the contact and ray caches, the hit-child search).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace velkstra::physics_detail {

// Triangle `index` of part `part` into `corners`; false (corners left as they were) when the mesh
// has no such triangle, names a vertex it lacks or stores types Bullet's walks cannot read.
bool read_soup_triangle(const btStridingMeshInterface& mesh, int part, int index, btVector3* corners);

}  // namespace velkstra::physics_detail
