// Forest floor: dark earth with needles and moss patches; `verge` lightens it to the trampled
// grass along the road.
uniform bool verge;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float moss = value_noise(p * 0.09);
    float litter = cell_hash(floor(p * 5.0));
    vec3 earth = to_linear(vec3(0.27, 0.25, 0.17));
    vec3 green = to_linear(vec3(0.22, 0.33, 0.17));
    vec3 c = mix(earth, green, smoothstep(0.35, 0.75, moss)) * (0.85 + 0.25 * litter);
    if (verge) c = mix(c, to_linear(vec3(0.38, 0.42, 0.24)), 0.55);
    s.albedo = c;
    s.roughness = 0.97;
    s.metallic = 0.0;
}
