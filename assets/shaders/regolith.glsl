// Dusty ground tinted by `base_color`; with `vertex_tint` the vertex colours shade it (crater
// rims), with `track` at 1.0 it reads as a beaten road with tyre-worn streaks.
uniform vec4 base_color;
uniform bool vertex_tint;
uniform float track;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float n = value_noise(p * 0.35) * 0.6 + value_noise(p * 2.1) * 0.4;
    vec3 c = base_color.rgb * (0.82 + 0.3 * n);
    if (vertex_tint) c *= v_color.rgb;
    if (track > 0.5) c *= 0.92 + 0.08 * sin(v_uv.x * 1.7);
    s.albedo = c;
    s.roughness = 0.95;
    s.metallic = 0.0;
}
