// Soft bright clouds: white, lit mostly by themselves so they stay light on the far horizon.
void surface(inout SurfaceData s) {
    float top = clamp(v_normal.y * 0.5 + 0.5, 0.0, 1.0);
    s.albedo = vec3(0.92, 0.94, 0.97) * (0.8 + 0.2 * top);
    s.emission = s.albedo * 0.35;
    s.roughness = 1.0;
    s.metallic = 0.0;
}
