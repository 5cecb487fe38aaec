// A surface laid over a marking panel: it keeps its own look (colour or texture, vertex colours,
// roughness, metalness) everywhere but inside the panel's box, where it leaves the panel behind
// it to show its decal.
uniform mat4 to_car;
uniform vec3 panel_min;
uniform vec3 panel_max;
uniform vec4 base_color;
uniform bool has_texture;
uniform sampler2D base_texture;
uniform bool use_vertex_color;
uniform float original_roughness;
uniform float original_metallic;

void surface(inout SurfaceData s) {
    vec3 p = (to_car * vec4(v_local_position, 1.0)).xyz;
    if (all(greaterThanEqual(p, panel_min)) && all(lessThanEqual(p, panel_max))) discard;
    vec4 albedo = base_color;
    if (has_texture) {
        vec4 t = texture(base_texture, v_uv);
        albedo *= vec4(to_linear(t.rgb), t.a);
    }
    if (use_vertex_color) albedo *= vec4(to_linear(v_color.rgb), v_color.a);
    s.albedo = albedo.rgb;
    s.alpha = 1.0;
    s.roughness = original_roughness;
    s.metallic = original_metallic;
}
