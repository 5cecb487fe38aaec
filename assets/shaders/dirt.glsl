// Dirt road tinted by `base_color` with darker and lighter patches of strength `patch_contrast`;
// `stable_filter` blends in the `ground_detail` texture for a steadier look at a distance.
uniform vec4 base_color;
uniform float patch_contrast;
uniform bool stable_filter;
uniform sampler2D ground_detail;

float dirt_hash(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}

float dirt_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(dirt_hash(i), dirt_hash(i + vec2(1, 0)), f.x),
               mix(dirt_hash(i + vec2(0, 1)), dirt_hash(i + vec2(1, 1)), f.x), f.y);
}

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float patches = dirt_noise(p * 0.12) - 0.5;
    float grit = dirt_noise(p * 3.0) - 0.5;
    vec3 c = base_color.rgb * (1.0 + patches * patch_contrast + grit * 0.12);
    if (stable_filter) c *= mix(vec3(1.0), texture(ground_detail, p * 0.1).rgb * 1.4, 0.35);
    s.albedo = max(c, vec3(0.0));
    s.roughness = 0.93;
    s.metallic = 0.0;
}
