// Grey lunar rock: speckled grey, a little lighter on faces turned to the sky.
float lunar_hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void surface(inout SurfaceData s) {
    float speck = lunar_hash(floor(v_world_position * 4.0));
    float up = clamp(v_normal.y, 0.0, 1.0);
    s.albedo = to_linear(vec3(0.42, 0.43, 0.45)) * (0.8 + 0.25 * speck + 0.15 * up);
    s.roughness = 0.97;
    s.metallic = 0.0;
}
