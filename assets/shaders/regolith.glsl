// Dusty ground tinted by `base_color`; with `vertex_tint` the vertex colours shade it (crater
// rims), with `track` at 1.0 it reads as a beaten road with tyre-worn streaks.
uniform vec4 base_color;
uniform bool vertex_tint;
uniform float track;

float regolith_hash(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}

float regolith_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(regolith_hash(i), regolith_hash(i + vec2(1, 0)), f.x),
               mix(regolith_hash(i + vec2(0, 1)), regolith_hash(i + vec2(1, 1)), f.x), f.y);
}

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float n = regolith_noise(p * 0.35) * 0.6 + regolith_noise(p * 2.1) * 0.4;
    vec3 c = base_color.rgb * (0.82 + 0.3 * n);
    if (vertex_tint) c *= v_color.rgb;
    if (track > 0.5) c *= 0.92 + 0.08 * sin(v_uv.x * 1.7);
    s.albedo = c;
    s.roughness = 0.95;
    s.metallic = 0.0;
}
