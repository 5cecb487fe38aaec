// The car paint: the body colour (or the vertex colour), a procedural pattern or a wrap texture,
// the model's authored livery bands, and one decal (a sticker or the race number) on a panel.
// Every position is taken in car space through `to_car`, so patterns, wraps and decals run on
// across the separate meshes of one car.
//
// pattern: 0 plain, 1 racing stripes, 2 checks, -1 a wrap (has_wrap). On a "Livree" surface
// (panel_overlay) the pattern is 0 and the authored bands take the livery's look.
// The decal: for each of the panel_count panels, surface points inside [panel_min, panel_max]
// that face along panel_normal show the art at ink_center, along ink_u / ink_v, ink_extent
// metres large, sampled from decal in the rectangle sticker_uv[0] (left, top) + sticker_uv[1]
// (width, height), over a rounded plate of panel_color.
uniform vec4 paint;
uniform bool use_vertex_shading;  // the vertex colours multiply `paint`
uniform bool panel_overlay;
uniform mat4 to_car;
uniform int pattern;
uniform bool has_wrap;
uniform sampler2D wrap_texture;
uniform float wrap_scale;
uniform float wrap_roughness;
uniform float wrap_metallic;
uniform float roughness;
uniform float metallic;
uniform int authored_band_count;
uniform vec3 authored_band_min[4];
uniform vec3 authored_band_max[4];
uniform bool has_sticker;
uniform int panel_count;
uniform vec4 panel_color;
uniform vec3 panel_min[2];
uniform vec3 panel_max[2];
uniform vec3 ink_center[2];
uniform vec3 ink_u[2];
uniform vec3 ink_v[2];
uniform vec3 panel_normal[2];
uniform vec2 ink_extent[2];
uniform vec2 sticker_uv[2];
uniform sampler2D decal;

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Ink on light paint, paper on dark paint: the contrast colour of patterns.
vec3 contrast_of(vec3 base) {
    return luminance(base) > 0.35 ? to_linear(vec3(0.125, 0.16, 0.21)) : to_linear(vec3(0.957, 0.94, 0.898));
}

vec3 wrap_colour(vec3 p, vec3 n) {
    vec3 w = pow(abs(n), vec3(4.0));
    w /= max(w.x + w.y + w.z, 1e-4);
    float k = 1.0 / max(wrap_scale * 2.4, 0.05);
    vec3 cx = texture(wrap_texture, p.zy * k).rgb;
    vec3 cy = texture(wrap_texture, p.xz * k).rgb;
    vec3 cz = texture(wrap_texture, p.xy * k).rgb;
    return to_linear(cx * w.x + cy * w.y + cz * w.z);
}

vec3 pattern_colour(int kind, vec3 base, vec3 p) {
    vec3 accent = contrast_of(base);
    if (kind == 1) {
        float d = abs(abs(p.x) - 0.17);
        float stripe = 1.0 - smoothstep(0.075, 0.085, d);
        return mix(base, accent, stripe);
    }
    if (kind == 2) {
        vec2 cell = floor(p.xz / 0.32);
        float odd = mod(cell.x + cell.y, 2.0);
        return mix(base, accent, odd * 0.85);
    }
    return base;
}

bool in_box(vec3 p, vec3 lo, vec3 hi) { return all(greaterThanEqual(p, lo)) && all(lessThanEqual(p, hi)); }

float rounded_rect(vec2 q, vec2 half_size, float r) {
    vec2 d = abs(q) - half_size + vec2(r);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}

void paint_surface(inout SurfaceData s) {
    vec3 p = (to_car * vec4(v_local_position, 1.0)).xyz;
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    // As the factory material did: vertex colours multiply the paint colour.
    vec3 base = use_vertex_shading ? paint.rgb * to_linear(v_color.rgb) : paint.rgb;
    vec3 colour = base;
    float rough = roughness;
    float metal = metallic;
    if (!panel_overlay) {
        if (has_wrap) {
            colour = wrap_colour(p, n);
            rough = wrap_roughness;
            metal = wrap_metallic;
        } else {
            colour = pattern_colour(pattern, base, p);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (i >= authored_band_count) break;
            if (in_box(p, authored_band_min[i] - vec3(0.02), authored_band_max[i] + vec3(0.02))) {
                if (has_wrap) {
                    colour = wrap_colour(p, n);
                    rough = wrap_roughness;
                    metal = wrap_metallic;
                } else {
                    colour = contrast_of(base);
                }
                break;
            }
        }
    }
    if (has_sticker) {
        for (int i = 0; i < 2; ++i) {
            if (i >= panel_count) break;
            if (!in_box(p, panel_min[i], panel_max[i]) || abs(dot(n, panel_normal[i])) < 0.55) continue;
            vec3 local = p - ink_center[i];
            vec2 q = vec2(dot(local, ink_u[i]), dot(local, ink_v[i]));
            vec2 half_size = ink_extent[i] * 0.5;
            float plate = rounded_rect(q, half_size + vec2(0.05), 0.07);
            if (plate > 0.0) continue;
            vec3 c = panel_color.rgb;
            vec2 ab = q / max(ink_extent[i], vec2(1e-4)) + vec2(0.5);
            if (all(greaterThanEqual(ab, vec2(0.0))) && all(lessThanEqual(ab, vec2(1.0)))) {
                vec4 t = texture(decal, sticker_uv[0] + ab * sticker_uv[1]);
                c = mix(c, to_linear(t.rgb), t.a);
            }
            colour = c;
            rough = 0.45;
            metal = 0.0;
            break;
        }
    }
    s.albedo = colour;
    s.alpha = 1.0;
    s.roughness = clamp(rough, 0.0, 1.0);
    s.metallic = clamp(metal, 0.0, 1.0);
}
