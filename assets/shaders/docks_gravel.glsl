// The docks' quay ground: paved-looking where `ground_mask` is 0, loose grey-brown gravel where
// it is 1. The mask covers x -125..125, z -90..90; the meshes carry world (x, z) as their UV.
uniform sampler2D ground_mask;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 mask_uv = vec2((v_uv.x + 125.0) / 250.0, (v_uv.y + 90.0) / 180.0);
    float loose = texture(ground_mask, mask_uv).r;
    float stones = cell_hash(floor(v_uv * 7.0));
    float slabs = cell_hash(floor(v_uv * 0.5));
    vec3 paved = to_linear(vec3(0.43, 0.45, 0.44)) * (0.92 + 0.12 * slabs);
    vec3 gravel = to_linear(vec3(0.52, 0.47, 0.40)) * (0.75 + 0.45 * stones);
    s.albedo = mix(paved, gravel, clamp(loose, 0.0, 1.0));
    s.roughness = 0.9;
    s.metallic = 0.0;
}
