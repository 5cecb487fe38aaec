// Painted surfaces with a fine grain: `base_color` broken up by a value noise of cell size
// 1 / `scale` metres (in world space, so merged meshes keep one grain) and of strength `grain`.
uniform vec4 base_color;
uniform float scale;
uniform float grain;
uniform float metal;
uniform float surface_roughness;

float surface_hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

float surface_noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(surface_hash(i), surface_hash(i + vec3(1, 0, 0)), f.x),
                   mix(surface_hash(i + vec3(0, 1, 0)), surface_hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(surface_hash(i + vec3(0, 0, 1)), surface_hash(i + vec3(1, 0, 1)), f.x),
                   mix(surface_hash(i + vec3(0, 1, 1)), surface_hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}

void surface(inout SurfaceData s) {
    float n = surface_noise(v_world_position * max(scale, 0.001)) * 2.0 - 1.0;
    s.albedo = base_color.rgb * clamp(1.0 + n * grain, 0.0, 2.0);
    s.alpha = base_color.a;
    s.metallic = clamp(metal, 0.0, 1.0);
    s.roughness = clamp(surface_roughness, 0.0, 1.0);
}
