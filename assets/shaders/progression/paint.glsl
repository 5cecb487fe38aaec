// The car paint for surfaces drawn from one side (see paint_surface.glsl).
#include "progression/paint_surface.glsl"

void surface(inout SurfaceData s) { paint_surface(s); }
