// Dirt road tinted by `base_color` with darker and lighter patches of strength `patch_contrast`;
// `stable_filter` blends in the `ground_detail` texture for a steadier look at a distance.
uniform vec4 base_color;
uniform float patch_contrast;
uniform bool stable_filter;
uniform sampler2D ground_detail;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float patches = value_noise(p * 0.12) - 0.5;
    float grit = value_noise(p * 3.0) - 0.5;
    vec3 c = base_color.rgb * (1.0 + patches * patch_contrast + grit * 0.12);
    if (stable_filter) c *= mix(vec3(1.0), texture(ground_detail, p * 0.1).rgb * 1.4, 0.35);
    s.albedo = max(c, vec3(0.0));
    s.roughness = 0.93;
    s.metallic = 0.0;
}
