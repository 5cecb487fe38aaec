// Desert sand tinted by `base_color`, darkening toward `bank_color` on slopes (embankments,
// dune flanks) and rippled by the wind.
uniform vec4 base_color;
uniform vec4 bank_color;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float slope = 1.0 - clamp(v_normal.y, 0.0, 1.0);
    float ripple = 0.5 + 0.5 * sin(p.x * 0.9 + sin(p.y * 0.3) * 2.0);
    float grain = cell_hash(floor(p * 6.0));
    vec3 c = mix(base_color.rgb, bank_color.rgb, clamp(slope * 2.5, 0.0, 1.0));
    s.albedo = c * (0.9 + 0.08 * ripple + 0.06 * grain);
    s.roughness = 0.96;
    s.metallic = 0.0;
}
