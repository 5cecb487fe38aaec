// Glacier ice: translucent-looking blue, paler toward the light, with darker veins.
void surface(inout SurfaceData s) {
    vec3 p = v_world_position;
    float vein = smoothstep(0.93, 1.0, sin(p.x * 0.7 + p.y * 1.3 + sin(p.z * 0.5) * 2.0));
    float up = clamp(v_normal.y * 0.5 + 0.5, 0.0, 1.0);
    vec3 c = mix(to_linear(vec3(0.35, 0.62, 0.78)), to_linear(vec3(0.78, 0.90, 0.96)), up * 0.7);
    s.albedo = c * (1.0 - 0.35 * vein);
    s.roughness = 0.18;
    s.metallic = 0.05;
}
