// The pause backdrop: what the race drew behind the panel, blurred and dimmed, so the panel
// reads clearly while the frozen race still shows through. u_params: x blur radius in pixels,
// y dimming (0 none, 1 black), z cool tint strength.
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_backdrop;
uniform vec2 u_screen_size;
uniform vec4 u_params;
out vec4 frag_color;
void main() {
    vec2 texel = 1.0 / u_screen_size;
    vec2 at = gl_FragCoord.xy * texel;
    float radius = max(u_params.x, 1.0);
    // A 9 x 9 Gaussian grid stretched to the radius, each tap between texels so the linear
    // filter averages four of them: smooth at phone resolutions without a second pass.
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int y = -4; y <= 4; ++y) {
        for (int x = -4; x <= 4; ++x) {
            vec2 o = vec2(float(x), float(y));
            float w = exp(-dot(o, o) / 8.0);
            sum += texture(u_backdrop, at + (o * radius / 4.0 + 0.5) * texel).rgb * w;
            weights += w;
        }
    }
    vec3 blurred = sum / weights;
    vec3 cool = vec3(0.07, 0.10, 0.15);
    vec3 tinted = mix(blurred, cool, u_params.z);
    // A soft vignette keeps the eye on the centre.
    vec2 centred = at - 0.5;
    float vignette = 1.0 - 0.35 * dot(centred, centred) * 2.0;
    // Opaque: the veil's own alpha only serves a backend drawing without this effect.
    frag_color = vec4(tinted * (1.0 - u_params.y) * vignette, 1.0);
}
