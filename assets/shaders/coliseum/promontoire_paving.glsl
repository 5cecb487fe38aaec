// The promontoire's paving: square flags of 1.5 m in staggered rows, each of its own shade, with
// dark joints between them.
#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz / 1.5;
    p.x += 0.5 * mod(floor(p.y), 2.0);
    vec2 cell = floor(p);
    vec2 f = fract(p);
    float joint = smoothstep(0.0, 0.04, min(min(f.x, f.y), min(1.0 - f.x, 1.0 - f.y)));
    float shade = 0.9 + 0.18 * cell_hash(cell);
    float grain = value_noise(v_world_position.xz * 4.0) - 0.5;
    vec3 stone = to_linear(vec3(0.74, 0.66, 0.53)) * (shade + 0.08 * grain);
    s.albedo = mix(stone * 0.45, stone, joint);
    s.roughness = 0.92;
    s.metallic = 0.0;
}
