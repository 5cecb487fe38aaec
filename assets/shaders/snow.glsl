// Snow: bright, faintly blue in the hollows and sparkling; `track` turns it into packed, greyer
// snow with tyre grooves along the road.
uniform bool track;

#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 p = v_world_position.xz;
    float sparkle = step(0.985, cell_hash(floor(p * 14.0)));
    float shade = clamp(v_normal.y, 0.0, 1.0);
    vec3 c = mix(to_linear(vec3(0.70, 0.80, 0.90)), to_linear(vec3(0.93, 0.96, 0.98)), shade);
    if (track) c *= 0.86 + 0.05 * sin(v_uv.x * 3.1);
    s.albedo = c;
    s.emission = vec3(sparkle * 0.4);
    s.roughness = track ? 0.6 : 0.8;
    s.metallic = 0.0;
}
