// The pause panel picture shaped by a rounded rectangle with an antialiased edge, and a faint
// sheen across the top so the printed panel catches the light. u_rect: the picture's bounds in
// canvas pixels; u_params: x corner radius in pixels, y edge softness in pixels, z sheen strength.
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_has_texture;
uniform vec4 u_rect;
uniform vec4 u_params;
out vec4 frag_color;
void main() {
    vec4 picture = u_has_texture != 0 ? texture(u_texture, v_uv) : vec4(1.0);
    vec2 half_size = u_rect.zw * 0.5;
    vec2 p = gl_FragCoord.xy - (u_rect.xy + half_size);
    float r = min(u_params.x, min(half_size.x, half_size.y));
    vec2 q = abs(p) - (half_size - vec2(r));
    float distance_out = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float soft = max(u_params.y, 0.5);
    float inside = clamp(0.5 - distance_out / soft, 0.0, 1.0);
    float top = clamp(1.0 - (gl_FragCoord.y - u_rect.y) / (u_rect.w * 0.25), 0.0, 1.0);
    vec3 lit = picture.rgb + vec3(u_params.z * top * top);
    frag_color = vec4(lit, picture.a * inside) * v_color;
}
