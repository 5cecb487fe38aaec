// Fragment stage of every 3D draw: the material's `surface` function fills a SurfaceData, then
// the engine lights it (ambient, the sun with its shadow map, omni lights), adds fog, tone maps
// and writes a display colour.
//
// What a material file (assets/shaders/<name>.glsl) can use:
//   inputs   v_world_position, v_local_position, v_normal (world), v_color (vertex colour times
//            instance colour), v_uv; uniforms u_time (seconds), u_camera_position
//   helpers  to_linear(vec3 display_colour)
//   output   void surface(inout SurfaceData s): albedo, alpha, emission (linear), roughness,
//            metallic, normal (world), unshaded. Colour parameters arrive already linear.
in vec3 v_world_position;
in vec3 v_local_position;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec4 v_shadow_coord;

uniform float u_time;
uniform vec3 u_camera_position;

uniform vec3 u_ambient;  // linear colour times energy
uniform int u_sun_enabled;
uniform vec3 u_sun_direction;  // the way the light travels
uniform vec3 u_sun_color;      // linear colour times energy
uniform int u_shadow_enabled;
#ifndef SHADOW_PASS
uniform highp sampler2DShadow u_shadow_map;
#endif
uniform float u_shadow_texel;
uniform float u_shadow_bias;
uniform int u_omni_count;
uniform vec3 u_omni_position[8];
uniform vec3 u_omni_color[8];
uniform vec2 u_omni_range[8];  // range, attenuation
uniform int u_fog_enabled;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform int u_tonemap;  // 0 linear, 1 filmic
uniform float u_exposure;
uniform float u_white;
uniform float u_alpha_scissor;

out vec4 frag_color;

struct SurfaceData {
    vec3 albedo;
    float alpha;
    vec3 emission;
    float roughness;
    float metallic;
    vec3 normal;
    bool unshaded;
};

vec3 to_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
vec3 to_display(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }

vec3 filmic(vec3 x) {
    const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

vec3 tonemap(vec3 c) {
    c *= u_exposure;
    if (u_tonemap == 1) {
        float w = max(u_white, 1.0);
        c = filmic(c) / filmic(vec3(w));
    }
    return clamp(c, 0.0, 1.0);
}

//@material

#ifndef SHADOW_PASS
float sun_shadow(vec3 n) {
    if (u_shadow_enabled == 0) return 1.0;
    vec3 p = v_shadow_coord.xyz / v_shadow_coord.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Steeper surfaces need more bias.
    float slope = 1.0 - max(dot(n, -u_sun_direction), 0.0);
    float ref = p.z - u_shadow_bias * (1.0 + 2.0 * slope);
    float lit = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) lit += texture(u_shadow_map, vec3(p.xy + vec2(x, y) * u_shadow_texel, ref));
    return lit / 9.0;
}
#endif

void main() {
    SurfaceData s;
    s.albedo = vec3(1.0);
    s.alpha = 1.0;
    s.emission = vec3(0.0);
    s.roughness = 1.0;
    s.metallic = 0.0;
    s.normal = normalize(gl_FrontFacing ? v_normal : -v_normal);
    s.unshaded = false;
    surface(s);
#ifdef ALPHA_SCISSOR
    if (s.alpha < u_alpha_scissor) discard;
#endif
#ifdef SHADOW_PASS
    // A cut-out surface in the shadow map: only the depth of what survived the scissor counts.
    frag_color = vec4(1.0);
#else
    vec3 color;
    if (s.unshaded) {
        color = s.albedo + s.emission;
    } else {
        vec3 n = normalize(s.normal);
        vec3 v = normalize(u_camera_position - v_world_position);
        vec3 diffuse = s.albedo * (1.0 - s.metallic);
        vec3 specular_color = mix(vec3(0.04), s.albedo, s.metallic);
        float shininess = exp2(10.0 * (1.0 - s.roughness) + 1.0);
        float specular_norm = (shininess + 8.0) / 25.0;
        color = u_ambient * (diffuse + specular_color * 0.5);
        if (u_sun_enabled != 0) {
            vec3 l = -u_sun_direction;
            float nl = max(dot(n, l), 0.0);
            vec3 h = normalize(l + v);
            float highlight = pow(max(dot(n, h), 0.0), shininess) * specular_norm * nl;
            color += u_sun_color * (diffuse * nl + specular_color * highlight) * sun_shadow(n);
        }
#ifdef OMNI_LIGHTS
        // Only views with omni lights build this loop: unrolled, it is most of the shader.
        for (int i = 0; i < 8; ++i) {
            if (i >= u_omni_count) break;
            vec3 to_light = u_omni_position[i] - v_world_position;
            float d = length(to_light);
            float range = max(u_omni_range[i].x, 0.001);
            if (d >= range) continue;
            vec3 l = to_light / max(d, 0.0001);
            float attenuation = pow(1.0 - d / range, u_omni_range[i].y);
            float nl = max(dot(n, l), 0.0);
            vec3 h = normalize(l + v);
            float highlight = pow(max(dot(n, h), 0.0), shininess) * specular_norm * nl;
            color += u_omni_color[i] * attenuation * (diffuse * nl + specular_color * highlight);
        }
#endif
        color += s.emission;
    }
    if (u_fog_enabled != 0) {
        float f = 1.0 - exp(-u_fog_density * distance(u_camera_position, v_world_position));
        color = mix(color, u_fog_color, clamp(f, 0.0, 1.0));
    }
    frag_color = vec4(to_display(tonemap(color)), clamp(s.alpha, 0.0, 1.0));
#endif
}
