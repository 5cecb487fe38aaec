// The shield's dome: a blue shell, clear in the middle of the view and bright at its silhouette,
// with slow bands running up it; `opacity` fades all of it (0 to 1).
uniform float opacity;

void surface(inout SurfaceData s) {
    vec3 view = normalize(u_camera_position - v_world_position);
    float rim = pow(1.0 - abs(dot(normalize(v_normal), view)), 2.2);
    float bands = 0.5 + 0.5 * sin(v_local_position.y * 9.0 - u_time * 3.0);
    vec3 blue = to_linear(vec3(0.28, 0.62, 1.0));
    s.albedo = blue;
    s.emission = blue * (0.35 + 1.2 * rim + 0.15 * bands);
    s.alpha = clamp(opacity * (0.26 + 0.6 * rim + 0.06 * bands), 0.0, 1.0);
    s.roughness = 0.2;
    s.metallic = 0.0;
    s.unshaded = true;
}
