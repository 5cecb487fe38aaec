// The Fugitif truck's paint: the car paint (colour, pattern or wrap, one decal on the marking
// panel), taken in the truck's frame through `to_car`. The truck has no authored livery bands, so
// `panel_overlay` stays off and `authored_band_count` at 0.
#include "progression/paint_surface.glsl"

void surface(inout SurfaceData s) { paint_surface(s); }
