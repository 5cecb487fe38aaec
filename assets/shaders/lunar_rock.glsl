// Grey lunar rock: speckled grey, a little lighter on faces turned to the sky.
#include "noise.glsl"

void surface(inout SurfaceData s) {
    float speck = cell_hash(floor(v_world_position * 4.0));
    float up = clamp(v_normal.y, 0.0, 1.0);
    s.albedo = to_linear(vec3(0.42, 0.43, 0.45)) * (0.8 + 0.25 * speck + 0.15 * up);
    s.roughness = 0.97;
    s.metallic = 0.0;
}
