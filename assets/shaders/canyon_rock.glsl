// Red canyon rock tinted by `base_color`, banded in horizontal strata.
uniform vec4 base_color;

void surface(inout SurfaceData s) {
    float strata = 0.5 + 0.5 * sin(v_world_position.y * 2.3 + sin(v_world_position.x * 0.15) * 1.5);
    s.albedo = base_color.rgb * (0.82 + 0.22 * strata);
    s.roughness = 0.92;
    s.metallic = 0.0;
}
