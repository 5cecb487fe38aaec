// The engine's standard material (StandardMaterial3D): albedo colour and texture, vertex
// colours, emission, roughness and metallic, unshaded.
uniform vec4 u_albedo;  // linear
uniform int u_has_albedo_texture;
uniform sampler2D u_albedo_texture;
uniform int u_use_vertex_color;
uniform vec3 u_emission;  // linear, times energy
uniform float u_roughness;
uniform float u_metallic;
uniform int u_unshaded;

void surface(inout SurfaceData s) {
    vec4 albedo = u_albedo;
    if (u_has_albedo_texture != 0) {
        vec4 t = texture(u_albedo_texture, v_uv);
        albedo *= vec4(to_linear(t.rgb), t.a);
    }
    if (u_use_vertex_color != 0) albedo *= vec4(to_linear(v_color.rgb), v_color.a);
    s.albedo = albedo.rgb;
    s.alpha = albedo.a;
    s.emission = u_emission;
    s.roughness = u_roughness;
    s.metallic = u_metallic;
    s.unshaded = u_unshaded != 0;
}
