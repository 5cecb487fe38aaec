// The car paint for surfaces whose factory material draws both sides (culling off on the
// material; the engine lights back faces with their flipped normal).
#include "progression/paint_surface.glsl"

void surface(inout SurfaceData s) { paint_surface(s); }
