// Dusty asphalt: `asphalt_color` with sand `dust_color` blown over it in patches.
uniform vec4 asphalt_color;
uniform vec4 dust_color;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float dust = smoothstep(0.55, 0.85, value_noise(p * 0.08)) * 0.6;
    float grit = cell_hash(floor(p * 9.0));
    s.albedo = mix(asphalt_color.rgb, dust_color.rgb, dust) * (0.92 + 0.1 * grit);
    s.roughness = 0.85;
    s.metallic = 0.0;
}
