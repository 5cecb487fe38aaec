// Forest floor: dark earth with needles and moss patches; `verge` lightens it to the trampled
// grass along the road.
uniform bool verge;

float floor_hash(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}

float floor_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(floor_hash(i), floor_hash(i + vec2(1, 0)), f.x),
               mix(floor_hash(i + vec2(0, 1)), floor_hash(i + vec2(1, 1)), f.x), f.y);
}

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float moss = floor_noise(p * 0.09);
    float litter = floor_hash(floor(p * 5.0));
    vec3 earth = to_linear(vec3(0.27, 0.25, 0.17));
    vec3 green = to_linear(vec3(0.22, 0.33, 0.17));
    vec3 c = mix(earth, green, smoothstep(0.35, 0.75, moss)) * (0.85 + 0.25 * litter);
    if (verge) c = mix(c, to_linear(vec3(0.38, 0.42, 0.24)), 0.55);
    s.albedo = c;
    s.roughness = 0.97;
    s.metallic = 0.0;
}
