// The arena's masonry and trim: the vertex colour of each block, weathered by a fine grain and
// broad stains, a little darker towards the foot of the walls.
#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec3 p = v_world_position;
    float grain = value_noise(p * 2.3) - 0.5;
    float stain = value_noise(p * 0.11) - 0.5;
    float foot = smoothstep(0.0, 6.0, p.y);
    vec3 c = to_linear(v_color.rgb) * (0.97 + 0.1 * grain + 0.12 * stain) * (0.88 + 0.12 * foot);
    s.albedo = max(c, vec3(0.0));
    s.roughness = 0.9;
    s.metallic = 0.0;
}
