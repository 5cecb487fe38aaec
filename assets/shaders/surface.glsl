// Painted surfaces with a fine grain: `base_color` broken up by a value noise of cell size
// 1 / `scale` metres (in world space, so merged meshes keep one grain) and of strength `grain`.
uniform vec4 base_color;
uniform float scale;
uniform float grain;
uniform float metal;
uniform float surface_roughness;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    float n = value_noise(v_world_position * max(scale, 0.001)) * 2.0 - 1.0;
    s.albedo = base_color.rgb * clamp(1.0 + n * grain, 0.0, 2.0);
    s.alpha = base_color.a;
    s.metallic = clamp(metal, 0.0, 1.0);
    s.roughness = clamp(surface_roughness, 0.0, 1.0);
}
