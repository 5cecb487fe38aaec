// Grey-out of a locked vehicle's card art: the picture desaturated towards its luminance and
// lifted towards the paper colour, so the car still reads but plainly is not on offer.
// u_params: x desaturation (0 none, 1 grey), y lift towards paper (0 none, 1 paper).
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_has_texture;
uniform vec4 u_params;
out vec4 frag_color;
void main() {
    vec4 t = u_has_texture != 0 ? texture(u_texture, v_uv) : vec4(1.0);
    vec4 c = v_color * t;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 grey = mix(c.rgb, vec3(luma), clamp(u_params.x, 0.0, 1.0));
    vec3 paper = vec3(0.957, 0.941, 0.898);
    frag_color = vec4(mix(grey, paper, clamp(u_params.y, 0.0, 1.0) * 0.5), c.a);
}
