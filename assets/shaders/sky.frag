// Procedural sky: the horizon colour fades to the top colour above and the ground horizon to the
// ground bottom below (the same curve as procedural_sky_color in the engine), then fog, exposure
// and tone mapping like the 3D surfaces.
in vec2 v_ndc;
uniform mat4 u_inverse_rotation_projection;  // camera rotation only
uniform vec3 u_sky_top;                      // display colours
uniform vec3 u_sky_horizon;
uniform float u_sky_curve;
uniform vec3 u_ground_bottom;
uniform vec3 u_ground_horizon;
uniform float u_ground_curve;
uniform float u_sky_energy;
uniform int u_fog_enabled;
uniform vec3 u_fog_color;  // linear
uniform float u_fog_sky_affect;
uniform int u_tonemap;
uniform float u_exposure;
uniform float u_white;
out vec4 frag_color;

vec3 to_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
vec3 to_display(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
vec3 filmic(vec3 x) {
    const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

void main() {
    vec4 far_point = u_inverse_rotation_projection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w);
    float elevation = asin(clamp(dir.y, -1.0, 1.0));
    const float HALF_PI = 1.5707963;
    vec3 c;
    if (elevation >= 0.0) {
        float f = clamp(1.0 - pow(1.0 - elevation / HALF_PI, 1.0 / max(u_sky_curve, 0.001)), 0.0, 1.0);
        c = mix(u_sky_horizon, u_sky_top, f);
    } else {
        float f = clamp(1.0 - pow(1.0 + elevation / HALF_PI, 1.0 / max(u_ground_curve, 0.001)), 0.0, 1.0);
        c = mix(u_ground_horizon, u_ground_bottom, f);
    }
    vec3 color = to_linear(c) * u_sky_energy;
    if (u_fog_enabled != 0) color = mix(color, u_fog_color, clamp(u_fog_sky_affect, 0.0, 1.0));
    color *= u_exposure;
    if (u_tonemap == 1) color = filmic(color) / filmic(vec3(max(u_white, 1.0)));
    frag_color = vec4(to_display(clamp(color, 0.0, 1.0)), 1.0);
}
