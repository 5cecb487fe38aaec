// Sculpted canyon rock: the mesh's vertex colour (one per triangle) with soft strata, so far
// buttes and mesa skins read as terraced sandstone.
void surface(inout SurfaceData s) {
    float strata = 0.5 + 0.5 * sin(v_world_position.y * 0.9);
    s.albedo = to_linear(v_color.rgb) * (0.86 + 0.16 * strata);
    s.roughness = 0.95;
    s.metallic = 0.0;
}
