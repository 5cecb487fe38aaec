// Dune sand: `base_color` with wind ripples across the slopes, darker in the hollows and a faint
// glitter of grains in the sun.
uniform vec4 base_color;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float warp = value_noise(p * 0.08) * 6.0;
    float ripple = sin(p.x * 1.7 + p.y * 0.6 + warp) * 0.5 + 0.5;
    float drift = value_noise(p * 0.35) - 0.5;
    float slope = 1.0 - clamp(v_normal.y, 0.0, 1.0);
    vec3 c = base_color.rgb * (0.92 + 0.08 * ripple + 0.1 * drift) * (1.0 - 0.25 * slope);
    float glint = step(0.992, cell_hash(floor(p * 20.0)));
    s.albedo = max(c, vec3(0.0));
    s.emission = base_color.rgb * glint * 0.25;
    s.roughness = 0.97;
    s.metallic = 0.0;
}
