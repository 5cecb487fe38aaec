// Dusty asphalt: `asphalt_color` with sand `dust_color` blown over it in patches.
uniform vec4 asphalt_color;
uniform vec4 dust_color;

float road_hash(vec2 p) {
    p = fract(p * vec2(0.3183099, 0.3678794) + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * (p.x + p.y));
}

float road_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(road_hash(i), road_hash(i + vec2(1, 0)), f.x),
               mix(road_hash(i + vec2(0, 1)), road_hash(i + vec2(1, 1)), f.x), f.y);
}

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float dust = smoothstep(0.55, 0.85, road_noise(p * 0.08)) * 0.6;
    float grit = road_hash(floor(p * 9.0));
    s.albedo = mix(asphalt_color.rgb, dust_color.rgb, dust) * (0.92 + 0.1 * grit);
    s.roughness = 0.85;
    s.metallic = 0.0;
}
