// The arena's standards and velarium: the vertex colour of the cloth with a woven grain and a
// soft sheen where the light grazes it.
#include "noise.glsl"

void surface(inout SurfaceData s) {
    vec2 weave = v_world_position.xz * 18.0 + v_world_position.y * 18.0;
    float thread = 0.5 + 0.5 * sin(weave.x) * sin(weave.y);
    float fold = value_noise(v_world_position * 0.6) - 0.5;
    vec3 c = to_linear(v_color.rgb) * (0.94 + 0.06 * thread + 0.1 * fold);
    s.albedo = max(c, vec3(0.0));
    s.roughness = 0.85;
    s.metallic = 0.0;
}
