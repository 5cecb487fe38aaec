// 2D canvas: vertex colour times the texture; an alpha-only texture (font atlas) gives coverage
// in its red channel.
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_alpha_only;
out vec4 frag_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    frag_color = u_alpha_only != 0 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
}
