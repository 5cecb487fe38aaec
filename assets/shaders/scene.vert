// Vertex stage of every 3D draw. A draw is always "instanced": the per-instance rows of the
// model transform (in the node's frame) and the instance colour come from attributes 4 to 7,
// which plain draws leave at the identity and white.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_instance_row0;
layout(location = 5) in vec4 a_instance_row1;
layout(location = 6) in vec4 a_instance_row2;
layout(location = 7) in vec4 a_instance_color;

uniform mat4 u_model;
uniform mat4 u_view_projection;
uniform mat4 u_shadow_matrix;
uniform vec3 u_uv_scale;
uniform vec3 u_uv_offset;

out vec3 v_world_position;
out vec3 v_local_position;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec4 v_shadow_coord;

void main() {
    mat4 instance = transpose(mat4(a_instance_row0, a_instance_row1, a_instance_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    mat4 model = u_model * instance;
    vec4 world = model * vec4(a_position, 1.0);
    v_world_position = world.xyz;
    v_local_position = a_position;
    // Inverse transpose keeps normals right under non-uniform scale.
    v_normal = normalize(transpose(inverse(mat3(model))) * a_normal);
    v_color = a_color * a_instance_color;
    v_uv = a_uv * u_uv_scale.xy + u_uv_offset.xy;
    v_shadow_coord = u_shadow_matrix * world;
    gl_Position = u_view_projection * world;
}
