// The promontoire's banners: red cloth with a gold border, shading rippling down the cloth as if
// it waved; `phase` keeps the four banners out of step.
uniform float phase;

void surface(inout SurfaceData s) {
    float wave = sin(v_uv.x * 9.0 - u_time * 2.4 + phase) * 0.5 + 0.5;
    float border = step(0.92, max(abs(v_uv.x * 2.0 - 1.0), abs(v_uv.y * 2.0 - 1.0)));
    vec3 red = to_linear(vec3(0.40, 0.11, 0.15));
    vec3 gold = to_linear(vec3(0.75, 0.57, 0.25));
    s.albedo = mix(red, gold, border) * (0.8 + 0.25 * wave);
    s.roughness = 0.8;
    s.metallic = 0.0;
}
