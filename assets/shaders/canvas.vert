// 2D canvas: positions in pixels, y down. Render targets hold their top row first (row 0 is
// the top of the frame), so canvas y maps straight to GL's y.
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen_size;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    vec2 ndc = a_position / u_screen_size * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
