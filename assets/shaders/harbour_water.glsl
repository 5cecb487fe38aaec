// Harbour water: a deep green-blue with slow moving ripples that bend the normal and glint.
void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float t = u_time;
    float a = sin(p.x * 0.35 + t * 0.9) + sin(p.y * 0.27 - t * 0.7) + 0.5 * sin((p.x + p.y) * 0.8 + t * 1.6);
    float b = cos(p.x * 0.22 - t * 0.6) + cos(p.y * 0.41 + t * 1.1);
    s.normal = normalize(vec3(a * 0.06, 1.0, b * 0.06));
    s.albedo = to_linear(vec3(0.10, 0.27, 0.31)) * (0.9 + 0.05 * a);
    s.roughness = 0.18;
    s.metallic = 0.1;
}
