/*
 * Draws one frame of a scene through OpenGL: it collects the worlds and views under a root node,
 * renders due views into off-screen targets, lays the canvas over the main target and copies that
 * to the window. For each view with a camera, control passes from lighting to gathering draw
 * items, sorting them, filling the shadow map, and then drawing opaque items, sky and blended
 * items. That order matters, because gathering culls against the shadow volume that lighting has
 * just placed, and the per-view camera, matrix and lighting live in shared state that each step
 * reads. Pictures are stored top row first, so the projection mirrors y, front faces wind the
 * other way, and the copy to the window mirrors back. GL copies of dead objects are released after
 * the frame, or in place of it while frames are held.
 */
#include "engine/render/gl/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/os/window.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/gl/gl_canvas.hpp"
#include "engine/render/gl/gl_draw_item.hpp"
#include "engine/render/gl/gl_programs.hpp"
#include "engine/render/gl/gl_resources.hpp"
#include "engine/render/gl/gl_shadow_maps.hpp"
#include "engine/render/gl/gl_view_math.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/render_interpolation.hpp"
#include "engine/render/render_scene.hpp"
#include "engine/render/sub_viewport.hpp"

namespace velkstra::gl {
namespace {

// Key of the main picture among the render targets; sub-viewport targets are keyed by the
// viewport's instance id instead.
constexpr std::uint64_t MAIN_TARGET = 0;
// GPU copies freed at once above which a scene was let go and the freed memory is handed back.
constexpr std::size_t RETURN_MEMORY_AFTER_FREEING = 16;
// Free heap bytes above which the regular sweep hands them back too (what a round's end frees
// after its pictures: its world, physics and sounds).
constexpr std::size_t RETURN_FREE_MEMORY_ABOVE = 24u << 20;
// Sizes the light arrays below and caps how many entries build_lighting fills, so the count sent
// with them never runs past their end.
constexpr int MAX_OMNI = 8;
constexpr GLint SHADOW_UNIT = 0;
constexpr GLint ALBEDO_UNIT = 1;
// Textures of shader parameters take units from here upward, which leaves the shadow map and the
// albedo texture bound on units 0 and 1.
constexpr GLint FIRST_PARAMETER_UNIT = 2;

// Light, fog and tone values of one view, filled by build_lighting and copied into each program by
// set_frame_uniforms. The defaults are what a world without environment or lights is drawn with:
// no ambient, no fog, exposure 1.
struct Lighting {
    Vector3 ambient;
    bool sun = false;
    Vector3 sun_direction{0, -1, 0};
    Vector3 sun_color;
    bool shadow = false;
    Mat4 shadow_matrix;
    float shadow_bias = 0.0f;
    int omni_count = 0;
    // Packed three floats per light, ready for glUniform3fv: light 2 occupies elements 6 to 8.
    float omni_position[MAX_OMNI * 3] = {};
    float omni_color[MAX_OMNI * 3] = {};
    // Two floats per light, the range followed by the attenuation exponent, so light 2 has them at
    // elements 4 and 5.
    float omni_range[MAX_OMNI * 2] = {};
    bool fog = false;
    Vector3 fog_color;
    float fog_density = 0.0f;
    int tonemap = 0;
    float exposure = 1.0f;
    float white = 1.0f;
};

// Rasterized text of one label, kept between frames. The key records the look the texture was made
// from, and a different key makes gather build texture and material anew.
struct LabelEntry {
    std::string key;
    TextureRef texture;
    std::shared_ptr<StandardMaterial3D> material;
};

}  // namespace

// Holds the GL state and the per-view working values. It is also the Drawer handed to the shadow
// maps, so shadow passes reuse the same material upload, draw call and batching code as the
// visible passes.
struct GlRenderer::Impl final : GlShadowMaps::Drawer {
    GlPrograms programs;
    GlResources resources;
    // Last drawn pose (and instance revision) of every mesh, by node id: what tells still from moving.
    struct DrawnPose {
        Transform3D pose;
        // Meshes store 0 here and multimeshes an odd number derived from their own revision, so a
        // change of instances shows even when the node stays put.
        std::uint64_t revision = 0;
    };
    // The gather of the main view reads the first map and writes the second; render_view then
    // swaps them. A node that was not gathered drops out this way and counts as moving when it
    // comes back.
    std::unordered_map<std::uint64_t, DrawnPose> drawn_poses, next_drawn_poses;
    bool tracking_poses = false;  // only the main view keeps poses and the still casters' map
    GlShadowMaps shadows;  // the sun's, and the main view's still casters' copy of it
    GlCanvas canvas;
    // Has no attributes or buffers attached. It exists because a core profile draw needs some
    // vertex array bound.
    GLuint sky_vao = 0;
    // Stands in where a surface has no material or its shader fails. Draw items hold it as a raw
    // pointer, so it must live as long as the renderer draws.
    std::shared_ptr<StandardMaterial3D> default_material = std::make_shared<StandardMaterial3D>();
    // One unit on each side, so gather can scale it straight to a label's size.
    std::shared_ptr<QuadMesh> label_quad = std::make_shared<QuadMesh>(Vector2(1, 1));
    std::unordered_map<std::uint64_t, LabelEntry> labels;
    // When the GPU copies of gone resources were last freed, and how many objects lived then.
    std::uint64_t swept_usec = 0;
    // Refreshed on every call of release_gone, not just on those that sweep, so the comparison is
    // between one call and the next.
    std::size_t live_at_sweep = 0;
    bool freed_since_check = false;  // objects were freed since the heap was last asked
    bool return_memory = false;  // on the next frame, once the driver let go of what was freed
    int draw_calls = 0;
    std::uint64_t triangles = 0;
    int shadow_draw_calls = 0;  // of draw_calls and triangles, those of shadow maps
    std::uint64_t shadow_triangles = 0;
    double shader_clock = 0.0;

    // Looked up anew each frame; null when the tree has no such service, and nodes are then drawn
    // at their plain global pose.
    const RenderInterpolation* interpolation = nullptr;

    // Per view
    Mat4 view_projection;
    // Set together with view_projection by render_view before lighting and gathering, both of
    // which measure from it.
    Transform3D camera_pose;
    Lighting lighting;
    // Program that draw_items last made current. Zero means unknown and forces the next item to
    // bind its program and upload the frame uniforms.
    GLuint bound_program = 0;

    void init() {
        shadows.init();
        canvas.init();
        glGenVertexArrays(1, &sky_vao);
    }

    // The GL context must be current while this runs; the renderer's destructor sees to that
    // before it resets the pointer.
    ~Impl() {
        glDeleteVertexArrays(1, &sky_vao);
        if (!batch_buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(batch_buffers.size()), batch_buffers.data());
    }

    // Takes the pointer by reference because a fallback swaps the material too: the caller then
    // uploads the default material's uniforms, which fit the program returned. The omni variant
    // depends on the current lighting, so build_lighting must have run for this view. Returns null
    // if even the standard program is unavailable.
    Program* program_for(Material*& material) {
        const bool omni = lighting.omni_count > 0;
        Program* p = programs.material_program(program_name(*material), material->transparency == Transparency::AlphaScissor, omni);
        if (!p) {
            // A broken or missing shader draws with the plain look rather than not at all.
            material = default_material.get();
            p = programs.material_program("standard", false, omni);
        }
        return p;
    }

    // ---- scene gathering -------------------------------------------------------------

    void add_mesh_items(const Mesh& mesh, const Transform3D& model, const GeometryInstance3D& node,
                        const std::function<MaterialRef(int)>& material_of, std::vector<DrawItem>& out, GLuint buffer,
                        int instances) {
        const std::vector<GpuSurface>& surfaces = resources.mesh(mesh);
        // Measured from the model's origin, not from each surface, so all surfaces of a mesh share
        // one depth and the stable sort keeps them in their own order.
        const float depth = (camera_pose.origin - model.origin).length();
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            MaterialRef m = material_of(static_cast<int>(i));
            // The item keeps a raw pointer while the reference above ends with this loop step. The
            // node, the mesh or the label cache must therefore keep the material alive until the
            // view is drawn.
            Material* material = m ? m.get() : default_material.get();
            DrawItem item;
            item.surface = &surfaces[i];
            item.arrays = mesh.surface_arrays(static_cast<int>(i));
            item.model = model;
            item.material = material;
            // Zero marks a plain draw, which takes its pose from the model matrix alone.
            item.instance_buffer = buffer;
            item.instance_count = instances;
            item.depth = depth;
            // Node and material must both agree to cast, and a transparent material never does.
            // Surfaces of one mesh can therefore differ.
            item.casts_shadow = node.cast_shadow == ShadowCasting::On && !material->no_shadow_casting && !material->is_transparent();
            out.push_back(item);
        }
    }

    // Where a visual is drawn: its global pose, moved along with its interpolated body.
    Transform3D drawn_pose(const RenderWorld& world, const GeometryInstance3D& node) const {
        if (interpolation) {
            const auto it = world.interpolation_roots.find(&node);
            // The correction is applied on the left, that is in world space after the node's own
            // pose, so everything below one interpolated root shifts rigidly with it.
            if (it != world.interpolation_roots.end()) return interpolation->correction(it->second) * node.global_transform();
        }
        return node.global_transform();
    }

    // Whether a node is drawn elsewhere than last frame (or with other instances); remembers it.
    bool pose_changed(std::uint64_t node, const Transform3D& pose, std::uint64_t revision) {
        // Views other than the main one leave the maps untouched and treat everything as moving;
        // their poses would otherwise overwrite what the main view compares with.
        if (!tracking_poses) return true;
        next_drawn_poses[node] = {pose, revision};
        const auto it = drawn_poses.find(node);
        // A node without an entry from last time counts as moving, as does one whose pose or
        // revision differs in any way; there is no tolerance.
        return it == drawn_poses.end() || !(it->second.pose == pose) || it->second.revision != revision;
    }

    // Appends one draw item per visible surface, from meshes, multimeshes, particles and labels in
    // turn. It needs view_projection, camera_pose, lighting and the shadow volume to be set for
    // this view already.
    void gather(const RenderWorld& world, const Camera3D& camera, std::vector<DrawItem>& out) {
        const auto planes = frustum_planes(view_projection);
        const std::uint32_t mask = camera.cull_mask;
        for (MeshInstance3D* mi : world.meshes) {
            if (!mi->mesh || !(mi->layers & mask) || mi->mesh->surface_count() == 0) continue;
            Transform3D model = drawn_pose(world, *mi);
            const float distance = (model.origin - camera_pose.origin).length();
            if (!mi->in_visibility_range(distance)) continue;
            const MaterialRef first = mi->get_active_material(0);
            // The first surface's material decides the billboarding of the whole mesh, since the
            // surfaces share one model matrix. This happens before the bounds are taken, so
            // culling sees the turned pose.
            if (const auto* sm = dynamic_cast<const StandardMaterial3D*>(first.get()))
                model = billboarded(model, sm->billboard, camera_pose);
            const AABB box = mi->mesh->aabb();
            const Vector3 scale = model.basis.get_scale();
            // Radius of a sphere around the box, widened by the largest axis scale so that
            // rotation and uneven scale cannot poke out of it. A 2 by 2 by 1 box has diagonal 3;
            // with scale (1, 2, 1) the radius is 1.5 * 2 = 3.
            const float radius = box.size.length() * 0.5f * std::max({scale.x, scale.y, scale.z});
            const Vector3 centre = model.xform(box.center());
            const bool in_view = sphere_visible(planes, centre, radius);
            // A mesh outside the view is still kept if its shadow may fall into it, which is when
            // its sphere touches the one around the shadow centre. Without this, shadows would
            // vanish as soon as their casters left the screen.
            if (!in_view && !(lighting.shadow && mi->cast_shadow == ShadowCasting::On &&
                              centre.distance_to(shadows.centre) < shadows.reach + radius))
                continue;
            const std::size_t first_item = out.size();
            add_mesh_items(*mi->mesh, model, *mi, [mi](int s) { return mi->get_active_material(s); }, out, 0, 0);
            const bool moving = pose_changed(mi->instance_id().value, model, 0);
            // Every surface gets the flags and bounding sphere of the whole mesh. The shadow_only
            // flag lets draw_items pass over what is here just for its shadow.
            for (std::size_t k = first_item; k < out.size(); ++k) {
                out[k].shadow_only = !in_view;
                out[k].moving = moving;
                out[k].centre = centre;
                out[k].radius = radius;
            }
        }
        // Multimeshes are checked for layer and distance but not against the frustum, as the
        // instances may lie far from the node's origin.
        for (MultiMeshInstance3D* mmi : world.multimeshes) {
            MultiMesh* mm = mmi->multimesh.get();
            if (!mm || !mm->mesh || !(mmi->layers & mask)) continue;
            const int count = mm->drawn_instance_count();
            if (count <= 0) continue;
            const Transform3D model = drawn_pose(world, *mmi);
            if (!mmi->in_visibility_range((model.origin - camera_pose.origin).length())) continue;
            // The revision is turned into an odd number, so 3 becomes 7 and it can never equal the
            // 0 used for particles and plain meshes.
            const GLuint buffer = resources.instance_buffer(mm->instance_id().value, mm->revision() * 2 + 1, [mm](std::vector<InstanceData>& d) {
                // Uploads every instance, even when fewer are drawn; the draw simply stops after
                // the first count rows.
                const int n = mm->instance_count();
                d.reserve(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    d.push_back(instance_from(mm->transforms()[static_cast<std::size_t>(i)],
                                              mm->use_colors ? mm->colors()[static_cast<std::size_t>(i)] : Color(1, 1, 1, 1)));
            });
            MeshRef mesh = mm->mesh;
            const std::size_t first_item = out.size();
            add_mesh_items(*mesh, model, *mmi, [mmi, mesh](int s) { return mmi->material_override ? mmi->material_override : mesh->surface_get_material(s); },
                           out, buffer, count);
            // Passing the same odd revision makes edited instances count as moving although the
            // node itself has not moved.
            const bool moving = pose_changed(mmi->instance_id().value, model, mm->revision() * 2 + 1);
            for (std::size_t k = first_item; k < out.size(); ++k) out[k].moving = moving;
        }
        for (CPUParticles3D* p : world.particles) {
            if (!p->mesh || !(p->layers & mask) || p->active_count() == 0) continue;
            MeshRef mesh = p->mesh;
            const MaterialRef material = p->material_override ? p->material_override : mesh->surface_get_material(0);
            const auto* sm = dynamic_cast<const StandardMaterial3D*>(material.get());
            const BillboardMode mode = sm ? sm->billboard : BillboardMode::Disabled;
            const Transform3D cam = camera_pose;
            int count = 0;
            // The count is set nowhere but inside this callback, so drawing relies on it running
            // each frame for revision 0. If it did not, the count would stay 0 and draw_items
            // would skip the emitter.
            const GLuint buffer = resources.instance_buffer(p->instance_id().value, 0, [&](std::vector<InstanceData>& d) {
                for (const CPUParticles3D::Particle& q : p->particles()) {
                    if (!q.active) continue;
                    const float s = p->current_scale(q);
                    const Vector3 at = p->world_position(q);
                    Basis b;
                    // Faces the camera first and then rolls about the viewing axis; without
                    // billboarding the same angle spins the particle about the world's up axis
                    // instead.
                    if (mode == BillboardMode::Enabled)
                        b = cam.basis.orthonormalized() * Basis(Vector3(0, 0, 1), q.rotation);
                    else
                        b = Basis(Vector3::up(), q.rotation);
                    d.push_back(instance_from(Transform3D(b * Basis::from_scale(Vector3(s, s, s)), at), p->current_color(q)));
                }
                count = static_cast<int>(d.size());
            });
            // The rows already hold world positions, so the model is the identity; the emitter's
            // own pose would otherwise be applied twice.
            add_mesh_items(*mesh, Transform3D(), *p, [p, mesh](int s) { return p->material_override ? p->material_override : mesh->surface_get_material(s); },
                           out, buffer, count);
            // Sorting uses the emitter's distance, not the world origin's.
            const float depth = (p->global_position() - camera_pose.origin).length();
            // The items just appended for this emitter are the last ones in the list, one per
            // surface, and are found by counting back from the end.
            for (std::size_t k = out.size() - static_cast<std::size_t>(mesh->surface_count()); k < out.size(); ++k) out[k].depth = depth;
        }
        const LabelRasterizer& rasterize = label_rasterizer();
        for (Label3D* l : world.labels) {
            if (!rasterize || l->text.empty() || !(l->layers & mask)) continue;
            // Creates the entry on first sight. It outlives the frame and is dropped by
            // release_gone once the node is gone.
            LabelEntry& e = labels[l->instance_id().value];
            const std::string key = l->look_key();
            // Rasterizing is the costly part, so it is repeated only when the look key changes.
            // Tint and depth testing are copied below on every frame and need no new texture.
            if (!e.texture || e.key != key) {
                e.key = key;
                e.texture = std::make_shared<Texture2D>(rasterize(*l));
                e.texture->repeat = Texture2D::Repeat::Clamp;
                e.texture->filter = Texture2D::Filter::Linear;
                e.material = std::make_shared<StandardMaterial3D>();
                e.material->unshaded = true;
                e.material->transparency = Transparency::Alpha;
                e.material->cull_mode = CullMode::Disabled;
                e.material->albedo_texture = e.texture;
            }
            // An empty picture would give a quad of zero size, so the label is left out.
            if (e.texture->image().empty()) continue;
            e.material->albedo_color = l->modulate;
            e.material->no_depth_test = l->no_depth_test;
            Transform3D model = billboarded(drawn_pose(world, *l), l->billboard, camera_pose);
            // Scales the unit quad by texels times pixel_size: a texture 200 wide at 0.005 gives a
            // quad 1 unit wide.
            model.basis = model.basis * Basis::from_scale(Vector3(static_cast<float>(e.texture->width()) * l->pixel_size,
                                                                  static_cast<float>(e.texture->height()) * l->pixel_size, 1.0f));
            MaterialRef material = e.material;
            add_mesh_items(*label_quad, model, *l, [material](int) { return material; }, out, 0, 0);
        }
    }

    // ---- lighting --------------------------------------------------------------------

    void build_lighting(const RenderWorld& world, const Camera3D& camera) {
        // Starts from the defaults so that nothing of the previous view's lights or fog carries
        // over.
        lighting = Lighting{};
        const Environment* env = world.environment;
        if (env) {
            // Colours are turned linear before the energy multiplies them, because scaling the
            // encoded values would not scale the light in proportion.
            lighting.ambient = to_linear(env->ambient_light_color) * env->ambient_light_energy;
            lighting.fog = env->fog_enabled;
            lighting.fog_color = to_linear(env->fog_light_color) * env->fog_light_energy;
            lighting.fog_density = std::max(0.0f, env->fog_density);
            lighting.tonemap = env->tonemap_mode == ToneMapper::Filmic ? 1 : 0;
            lighting.exposure = std::max(0.0f, env->tonemap_exposure);
            lighting.white = env->tonemap_white;
        }
        if (!world.directional_lights.empty()) {
            // Only the first directional light of the world lights the scene or casts shadows;
            // others are ignored.
            const DirectionalLight3D* sun = world.directional_lights.front();
            lighting.sun = true;
            lighting.sun_direction = sun->direction();
            lighting.sun_color = to_linear(sun->light_color) * sun->light_energy;
            if (sun->shadow_enabled) {
                lighting.shadow = true;
                // Half the shadow distance, at least 1, is the radius of the sphere that the map
                // covers. A distance of 100 gives r = 50.
                const float r = std::max(1.0f, sun->shadow_max_distance * 0.5f);
                const Transform3D cam = camera_pose;
                // The camera looks along its negative z, so the sphere sits r ahead and reaches
                // from the camera to 2 * r, the full shadow distance.
                Vector3 centre = cam.origin - cam.basis.z().normalized() * r;
                // With a nearly vertical sun the usual up vector would be parallel to the view
                // direction and leave the light's frame undefined.
                const Vector3 up = std::abs(lighting.sun_direction.y) > 0.99f ? Vector3(0, 0, -1) : Vector3::up();
                // The covered square moves in whole steps of the light's own axes: between two
                // steps the light's frame stays put, so the still casters' map stays valid (and
                // edges do not crawl as the camera moves).
                {
                    const Basis axes = Transform3D::looking_at(Vector3(), lighting.sun_direction, up).basis;
                    const float texel = 2.0f * r / static_cast<float>(shadows.size());
                    // About an eighth of the radius, rounded to a whole number of texels and never
                    // below one. With r = 50 and a map of 2048, a texel is 0.0488, 6.25 / 0.0488
                    // gives 128, and the step is 6.25.
                    const float step = texel * std::max(1.0f, std::round(r / 8.0f / texel));
                    // The axes are orthonormal, so the transpose serves as inverse: into light
                    // space, round there, and back. Rounding world coordinates instead would not
                    // line up with the map's texels.
                    Vector3 local = axes.transposed().xform(centre);
                    local = Vector3(std::round(local.x / step) * step, std::round(local.y / step) * step,
                                    std::round(local.z / step) * step);
                    centre = axes.xform(local);
                }
                // Casters up to 100 m toward the sun from the covered sphere still cast into it.
                const float reach = 100.0f;
                // The eye stands back far enough to have those distant casters in front of it,
                // since the near plane is at 0.
                const Vector3 eye = centre - lighting.sun_direction * (r + reach);
                const Transform3D light_pose = Transform3D::looking_at(eye, centre, up);
                // From the eye it is r + reach to the centre and another r to the far side of the
                // sphere: with r = 50 that is 150 + 50 = 200.
                const float depth_range = 2.0f * r + reach;
                const Mat4 projection = Mat4::orthographic(-r, r, -r, r, 0.0f, depth_range);
                const Mat4 light_vp = projection * Mat4::from_transform(light_pose.inverse());
                Mat4 to_texture;
                // Scales and shifts clip coordinates from -1..1 to 0..1, the range in which the
                // map is sampled and its depth stored: -1 becomes 0 and 1 becomes 1.
                to_texture.at(0, 0) = to_texture.at(1, 1) = to_texture.at(2, 2) = 0.5f;
                to_texture.at(0, 3) = to_texture.at(1, 3) = to_texture.at(2, 3) = 0.5f;
                lighting.shadow_matrix = to_texture * light_vp;
                const float texel_metres = 2.0f * r / static_cast<float>(shadows.size());
                // The offset is reckoned in texels on the ground and divided by the depth range,
                // as the map stores depth from 0 to 1. With a bias of 0.1, r = 50 and a map of
                // 2048 it is 0.9 * 0.0488 / 200, about 0.00022.
                lighting.shadow_bias = (0.5f + std::max(0.0f, sun->shadow_bias) * 4.0f) * texel_metres / depth_range;
                // Handed to the shadow maps before gather runs, which culls casters with centre
                // and reach, and before the shadow pass draws with the matrix.
                shadows.view_projection = light_vp;
                shadows.centre = centre;
                shadows.reach = r + reach;
            }
        }
        for (const OmniLight3D* o : world.omni_lights) {
            // Lights beyond the limit are dropped in list order, not by distance or brightness.
            if (lighting.omni_count >= MAX_OMNI) break;
            const int i = lighting.omni_count++;
            const Vector3 p = o->global_position();
            const Vector3 c = to_linear(o->light_color) * o->light_energy;
            for (int k = 0; k < 3; ++k) {
                lighting.omni_position[i * 3 + k] = p[k];
                lighting.omni_color[i * 3 + k] = c[k];
            }
            lighting.omni_range[i * 2] = o->omni_range;
            lighting.omni_range[i * 2 + 1] = std::max(0.0f, o->omni_attenuation);
        }
        (void)camera;
    }

    // ---- drawing ---------------------------------------------------------------------

    void set_frame_uniforms(Program& p) {
        glUniformMatrix4fv(p.uniform("u_view_projection"), 1, GL_FALSE, view_projection.data());
        const Lighting& L = lighting;
        glUniformMatrix4fv(p.uniform("u_shadow_matrix"), 1, GL_FALSE, L.shadow_matrix.data());
        glUniform1f(p.uniform("u_time"), static_cast<float>(shader_clock));
        glUniform3f(p.uniform("u_camera_position"), camera_pose.origin.x, camera_pose.origin.y, camera_pose.origin.z);
        glUniform3f(p.uniform("u_ambient"), L.ambient.x, L.ambient.y, L.ambient.z);
        glUniform1i(p.uniform("u_sun_enabled"), L.sun ? 1 : 0);
        glUniform3f(p.uniform("u_sun_direction"), L.sun_direction.x, L.sun_direction.y, L.sun_direction.z);
        glUniform3f(p.uniform("u_sun_color"), L.sun_color.x, L.sun_color.y, L.sun_color.z);
        glUniform1i(p.uniform("u_shadow_enabled"), L.shadow ? 1 : 0);
        glUniform1i(p.uniform("u_shadow_map"), SHADOW_UNIT);
        glUniform1f(p.uniform("u_shadow_texel"), 1.0f / static_cast<float>(shadows.size()));
        glUniform1f(p.uniform("u_shadow_bias"), L.shadow_bias);
        glUniform1i(p.uniform("u_omni_count"), L.omni_count);
        if (L.omni_count > 0) {
            glUniform3fv(p.uniform("u_omni_position"), L.omni_count, L.omni_position);
            glUniform3fv(p.uniform("u_omni_color"), L.omni_count, L.omni_color);
            glUniform2fv(p.uniform("u_omni_range"), L.omni_count, L.omni_range);
        }
        glUniform1i(p.uniform("u_fog_enabled"), L.fog ? 1 : 0);
        glUniform3f(p.uniform("u_fog_color"), L.fog_color.x, L.fog_color.y, L.fog_color.z);
        glUniform1f(p.uniform("u_fog_density"), L.fog_density);
        glUniform1i(p.uniform("u_tonemap"), L.tonemap);
        glUniform1f(p.uniform("u_exposure"), L.exposure);
        glUniform1f(p.uniform("u_white"), L.white);
    }

    // Uploads one material into the program in use. Standard materials fill a fixed set of
    // uniforms and return early; shader materials get neutral UV values and then their own
    // parameters by name.
    void set_material_uniforms(Program& p, const Material& m) override {
        glUniform1f(p.uniform("u_alpha_scissor"), m.alpha_scissor_threshold);
        if (const auto* s = dynamic_cast<const StandardMaterial3D*>(&m)) {
            const Vector3 a = to_linear(s->albedo_color);
            // Alpha is coverage, not light, so it goes through without the conversion that the
            // colour gets.
            glUniform4f(p.uniform("u_albedo"), a.x, a.y, a.z, s->albedo_color.a);
            glUniform1i(p.uniform("u_has_albedo_texture"), s->albedo_texture ? 1 : 0);
            glActiveTexture(GL_TEXTURE0 + ALBEDO_UNIT);
            glBindTexture(GL_TEXTURE_2D, resources.texture(s->albedo_texture.get()));
            glUniform1i(p.uniform("u_albedo_texture"), ALBEDO_UNIT);
            glUniform1i(p.uniform("u_use_vertex_color"), s->vertex_color_use_as_albedo ? 1 : 0);
            const Vector3 e = s->emission_enabled ? to_linear(s->emission) * s->emission_energy_multiplier : Vector3();
            glUniform3f(p.uniform("u_emission"), e.x, e.y, e.z);
            glUniform1f(p.uniform("u_roughness"), std::clamp(s->roughness, 0.0f, 1.0f));
            glUniform1f(p.uniform("u_metallic"), std::clamp(s->metallic, 0.0f, 1.0f));
            glUniform1i(p.uniform("u_unshaded"), s->unshaded ? 1 : 0);
            glUniform3f(p.uniform("u_uv_scale"), s->uv1_scale.x, s->uv1_scale.y, s->uv1_scale.z);
            glUniform3f(p.uniform("u_uv_offset"), s->uv1_offset.x, s->uv1_offset.y, s->uv1_offset.z);
            return;
        }
        glUniform3f(p.uniform("u_uv_scale"), 1, 1, 1);
        glUniform3f(p.uniform("u_uv_offset"), 0, 0, 0);
        const auto* sm = dynamic_cast<const ShaderMaterial*>(&m);
        if (!sm) return;
        GLint unit = FIRST_PARAMETER_UNIT;
        for (const auto& [name, value] : sm->parameters()) {
            const GLint loc = p.uniform(name.c_str());
            // A parameter the program does not use is passed over before its type is looked at, so
            // an unused texture takes up no unit.
            if (loc < 0) continue;
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branch is chosen at compile time from the type held in the variant; a
                    // type without a branch uploads nothing.
                    if constexpr (std::is_same_v<T, bool>) glUniform1i(loc, v ? 1 : 0);
                    else if constexpr (std::is_same_v<T, int>) glUniform1i(loc, v);
                    else if constexpr (std::is_same_v<T, float>) glUniform1f(loc, v);
                    else if constexpr (std::is_same_v<T, Vector2>) glUniform2f(loc, v.x, v.y);
                    else if constexpr (std::is_same_v<T, Vector3>) glUniform3f(loc, v.x, v.y, v.z);
                    else if constexpr (std::is_same_v<T, Transform3D>)
                        glUniformMatrix4fv(loc, 1, GL_FALSE, Mat4::from_transform(v).data());
                    else if constexpr (std::is_same_v<T, Color>) {
                        const Vector3 c = to_linear(v);
                        glUniform4f(loc, c.x, c.y, c.z, v.a);
                    } else if constexpr (std::is_same_v<T, TextureRef>) {
                        // Units 2 to 15 are handed out, so 14 parameter textures fit and further
                        // ones are left unset.
                        if (unit >= 16) return;
                        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                        glBindTexture(GL_TEXTURE_2D, resources.texture(v.get()));
                        glUniform1i(loc, unit++);
                    }
                },
                value);
        }
    }

    // Draws one item with the program that is already in use and adds it to the frame's counts.
    // Instance data goes in attributes 4 to 7: three rows of the transform, then the colour.
    void issue(const DrawItem& item, Program& p) override {
        const GpuSurface& s = *item.surface;
        glUniformMatrix4fv(p.uniform("u_model"), 1, GL_FALSE, Mat4::from_transform(item.model).data());
        glBindVertexArray(s.vao);
        if (item.instance_buffer) {
            glBindBuffer(GL_ARRAY_BUFFER, item.instance_buffer);
            for (GLuint k = 0; k < 4; ++k) {
                glEnableVertexAttribArray(4 + k);
                // Each attribute is four floats, so row k starts 16 * k bytes into the instance;
                // the colour, k = 3, is at byte 48.
                glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<const void*>(k * 4 * sizeof(float)));
                // A divisor of 1 moves the attribute on once per instance rather than once per
                // vertex.
                glVertexAttribDivisor(4 + k, 1);
            }
            if (s.indexed)
                glDrawElementsInstanced(s.primitive, s.count, GL_UNSIGNED_INT, nullptr, item.instance_count);
            else
                glDrawArraysInstanced(s.primitive, 0, s.count, item.instance_count);
            // These switches are stored in the surface's vertex array, which plain draws share.
            // Left on, a later plain draw would read a stale instance buffer in place of the
            // constants below.
            for (GLuint k = 0; k < 4; ++k) glDisableVertexAttribArray(4 + k);
        } else {
            // With the arrays off, the shader reads these constants: the rows of an identity
            // transform and white. One shader thus serves plain and instanced draws.
            glVertexAttrib4f(4, 1, 0, 0, 0);
            glVertexAttrib4f(5, 0, 1, 0, 0);
            glVertexAttrib4f(6, 0, 0, 1, 0);
            glVertexAttrib4f(7, 1, 1, 1, 1);
            if (s.indexed)
                glDrawElements(s.primitive, s.count, GL_UNSIGNED_INT, nullptr);
            else
                glDrawArrays(s.primitive, 0, s.count);
        }
        ++draw_calls;
        // Plain draws carry an instance count of 0 and count once. For example, 36 indices drawn
        // 10 times add 12 * 10 = 120 triangles.
        if (s.primitive == GL_TRIANGLES)
            triangles += static_cast<std::uint64_t>(s.count / 3) * static_cast<std::uint64_t>(std::max(1, item.instance_count));
    }

    void apply_state(const Material& m, bool flipped) {
        if (m.cull_mode == CullMode::Disabled) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(m.cull_mode == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        // Mirroring y turns counter-clockwise triangles clockwise, so the front face must swap
        // with it or culling would remove the wrong side.
        glFrontFace(flipped ? GL_CW : GL_CCW);
        // Disabling the test in GL also stops depth writes, whatever the depth mask says.
        if (m.no_depth_test) glDisable(GL_DEPTH_TEST);
        else glEnable(GL_DEPTH_TEST);
        if (m.is_transparent()) {
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage adds up properly in a transparent target:
            // 0.5 over an empty pixel leaves 0.5, where the colour factors would leave 0.25.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are tested against depth but do not write it, so one does not hide
            // another behind it.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
    }

    // Draws the list in the order given and changes program or material only when they differ from
    // the previous item's, which pays off when the list is sorted.
    void draw_items(std::vector<DrawItem>& items) {
        // Shadow passes and the sky bind programs of their own, so what was current before cannot
        // be relied on.
        bound_program = 0;
        Material* last_material = nullptr;
        for (DrawItem& item : items) {
            if ((item.instance_buffer && item.instance_count <= 0) || item.shadow_only) continue;
            // May replace the item's material, so the comparison with last_material has to come
            // after it.
            Program* p = program_for(item.material);
            if (!p) continue;
            if (p->id != bound_program) {
                glUseProgram(p->id);
                bound_program = p->id;
                set_frame_uniforms(*p);
                // The new program has not received this material's uniforms, even if the previous
                // item used the same one.
                last_material = nullptr;
            }
            if (item.material != last_material) {
                set_material_uniforms(*p, *item.material);
                apply_state(*item.material, true);
                last_material = item.material;
            }
            issue(item, *p);
        }
    }

    void draw_sky(const Environment& env, const Camera3D& camera, Vector2 size, const Mat4& flip) {
        Program* p = programs.sky_program();
        if (!p) return;
        glUseProgram(p->id);
        bound_program = p->id;
        Transform3D rotation_only = camera_pose;
        // Dropping the camera's position leaves just its rotation, so the sky turns with the view
        // but never comes nearer.
        rotation_only.origin = Vector3();
        const Mat4 vp = flip * camera.projection_matrix(size) * Mat4::from_transform(rotation_only.inverse());
        glUniformMatrix4fv(p->uniform("u_inverse_rotation_projection"), 1, GL_FALSE, vp.inverse().data());
        const ProceduralSky& s = env.sky;
        // Sky colours are passed on as they are, unlike the light and fog colours, which
        // build_lighting has already made linear.
        glUniform3f(p->uniform("u_sky_top"), s.sky_top_color.r, s.sky_top_color.g, s.sky_top_color.b);
        glUniform3f(p->uniform("u_sky_horizon"), s.sky_horizon_color.r, s.sky_horizon_color.g, s.sky_horizon_color.b);
        glUniform1f(p->uniform("u_sky_curve"), s.sky_curve);
        glUniform3f(p->uniform("u_ground_bottom"), s.ground_bottom_color.r, s.ground_bottom_color.g, s.ground_bottom_color.b);
        glUniform3f(p->uniform("u_ground_horizon"), s.ground_horizon_color.r, s.ground_horizon_color.g, s.ground_horizon_color.b);
        glUniform1f(p->uniform("u_ground_curve"), s.ground_curve);
        glUniform1f(p->uniform("u_sky_energy"), s.sky_energy);
        glUniform1i(p->uniform("u_fog_enabled"), lighting.fog ? 1 : 0);
        glUniform3f(p->uniform("u_fog_color"), lighting.fog_color.x, lighting.fog_color.y, lighting.fog_color.z);
        glUniform1f(p->uniform("u_fog_sky_affect"), env.fog_sky_affect);
        glUniform1i(p->uniform("u_tonemap"), lighting.tonemap);
        glUniform1f(p->uniform("u_exposure"), lighting.exposure);
        glUniform1f(p->uniform("u_white"), lighting.white);
        glEnable(GL_DEPTH_TEST);
        // Lets a fragment at the far plane pass where the depth is still at its cleared value of
        // 1, while nearer opaque surfaces reject it.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(sky_vao);
        // One triangle without vertex data; the shader has to derive its corners from the vertex
        // index.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++draw_calls;
        glDepthMask(GL_TRUE);
    }

    // Renders one view into its target and resolves it. Shadow passes come first because they draw
    // elsewhere; the target is bound and cleared afterwards.
    void render_view(const RenderScene& scene, const RenderView& view, const RenderTarget& target) {
        const RenderWorld& world = scene.worlds[static_cast<std::size_t>(view.world)];
        const Environment* env = world.environment;
        const bool transparent = view.viewport && view.viewport->transparent_bg;
        Camera3D* camera = view.camera;
        const Vector2 size(static_cast<float>(target.width), static_cast<float>(target.height));
        // Rows are stored top first: flip y in clip space (and with it the winding).
        Mat4 flip;
        flip.at(1, 1) = -1.0f;
        std::vector<DrawItem> items, opaque, blended;
        if (camera) {
            camera->viewport_size = size;
            camera_pose = camera->view_transform();
            // A view without a viewport is the main one; it alone compares poses and uses the
            // cached shadow path.
            tracking_poses = view.viewport == nullptr;
            view_projection = flip * camera->projection_matrix(size) * camera->view_matrix();
            build_lighting(world, *camera);
            gather(world, *camera, items);
            for (DrawItem& item : items) {
                // Outside the view and casting nothing, a surface has no effect on the picture.
                if (item.shadow_only && !item.casts_shadow) continue;
                (item.material->is_transparent() ? blended : opaque).push_back(item);
            }
            // Hashed once per item so that the sort compares numbers rather than building strings
            // in each comparison.
            for (DrawItem& item : opaque) item.program_key = std::hash<std::string>()(program_name(*item.material));
            // Priority comes first, then equal programs and like items are brought together. This
            // saves state changes and gives batch_same_surfaces the neighbouring runs it needs.
            std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
                if (a.material->render_priority != b.material->render_priority) return a.material->render_priority < b.material->render_priority;
                if (a.program_key != b.program_key) return a.program_key < b.program_key;
                return same_order(a, b);
            });
            std::stable_sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) {
                if (a.material->render_priority != b.material->render_priority) return a.material->render_priority < b.material->render_priority;
                // Farthest first within a priority, since blending over what lies behind depends
                // on order; grouping by program would break it.
                return a.depth > b.depth;
            });
            const int draws_before = draw_calls;
            const std::uint64_t triangles_before = triangles;
            // Takes the list before batching, because a merged item keeps just the moving flag and
            // bounds of its first member. If the map cannot be drawn, shadows are switched off for
            // the view rather than sampled from a bad map.
            if (lighting.shadow && tracking_poses && !shadows.draw_cached(opaque, programs, *this)) lighting.shadow = false;
            batch_same_surfaces(opaque);
            // Other views have no use for the single poses, so they draw their shadows from the
            // merged list.
            if (lighting.shadow && !tracking_poses && !shadows.draw(opaque, programs, *this)) lighting.shadow = false;
            shadow_draw_calls += draw_calls - draws_before;
            shadow_triangles += triangles - triangles_before;
            if (tracking_poses) {
                // Done after the shadow pass; this frame's poses become the ones to compare with
                // next time.
                drawn_poses.swap(next_drawn_poses);
                next_drawn_poses.clear();
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target.draw_framebuffer());
        glViewport(0, 0, target.width, target.height);
        Color clear(0.3f, 0.3f, 0.3f, 1.0f);
        if (transparent) clear = Color(0, 0, 0, 0);
        else if (env && env->background_mode == BackgroundMode::Color) clear = env->background_color;
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        // Clearing obeys the depth mask, so a mask left off by an earlier pass would keep the old
        // depth.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Without a camera the cleared picture is still resolved, so the target does not show an
        // older frame.
        if (!camera) {
            GlResources::resolve(target);
            return;
        }
        glActiveTexture(GL_TEXTURE0 + SHADOW_UNIT);
        // Bound once for the whole view; materials use the units above this one and leave it
        // alone.
        glBindTexture(GL_TEXTURE_2D, shadows.texture());
        glDepthFunc(GL_LEQUAL);

        draw_items(opaque);
        // Drawn after opaque items so that hidden sky is not shaded, and before blended ones so
        // that they mix with it.
        if (env && env->background_mode == BackgroundMode::Sky && !transparent) draw_sky(*env, *camera, size, flip);
        draw_items(blended);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        GlResources::resolve(target);
    }

    // Runs of plain draws of one surface with one material become one instanced draw (static
    // props that share a cached material then cost one call per mesh, merged or not).
    std::vector<GLuint> batch_buffers;
    // Buffers handed out so far this frame. It returns to 0 in draw_frame and not per view, so
    // batches within a frame never share a buffer, while later frames reuse them.
    std::size_t batch_buffers_used = 0;

    Material* plain_material() override { return default_material.get(); }

    // For draws made without going through issue, so that they still appear in the frame's counts.
    void count_draw(std::uint64_t drawn_triangles) override {
        ++draw_calls;
        triangles += drawn_triangles;
    }

    // Merges neighbours only, so the result depends on the sort: surfaces A A A B A become one
    // draw of three instances, then B, then A. Order is kept.
    void batch_same_surfaces(std::vector<DrawItem>& items) override {
        std::vector<DrawItem> out;
        out.reserve(items.size());
        std::vector<InstanceData> rows;
        for (std::size_t i = 0; i < items.size();) {
            std::size_t j = i + 1;
            const DrawItem& a = items[i];
            // An item that already has an instance buffer is left alone, and the shadow flags must
            // match because a merged item carries one value for all its members.
            while (j < items.size() && !a.instance_buffer && !items[j].instance_buffer && items[j].surface == a.surface &&
                   items[j].material == a.material && items[j].casts_shadow == a.casts_shadow && items[j].shadow_only == a.shadow_only)
                ++j;
            if (j - i < 2) {
                out.push_back(a);
                i = j;
                continue;
            }
            rows.clear();
            // Each pose moves into an instance row, with the same white that plain draws get as
            // their constant colour.
            for (std::size_t k = i; k < j; ++k) rows.push_back(instance_from(items[k].model, Color(1, 1, 1, 1)));
            if (batch_buffers_used == batch_buffers.size()) {
                GLuint b = 0;
                glGenBuffers(1, &b);
                batch_buffers.push_back(b);
            }
            const GLuint buffer = batch_buffers[batch_buffers_used++];
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rows.size() * sizeof(InstanceData)), rows.data(), GL_STREAM_DRAW);
            DrawItem merged = a;
            // The poses are in the rows now; keeping the first item's model would apply it to all
            // of them a second time.
            merged.model = Transform3D();
            merged.instance_buffer = buffer;
            merged.instance_count = static_cast<int>(j - i);
            out.push_back(merged);
            i = j;
        }
        items.swap(out);
    }

    void draw_canvas(const std::vector<Renderer::CanvasLayer>& layers, const RenderTarget& target);
};

// Passes pointers into the layers, which must stay in place until the canvas has drawn, and adds
// its counts to the frame's.
void GlRenderer::Impl::draw_canvas(const std::vector<Renderer::CanvasLayer>& layers, const RenderTarget& target) {
    if (layers.empty()) return;
    std::vector<const CanvasDrawList*> lists;
    lists.reserve(layers.size());
    for (const Renderer::CanvasLayer& layer : layers) lists.push_back(&layer.list);
    const GlCanvas::Drawn drawn = canvas.draw(programs, resources, lists, target);
    draw_calls += drawn.draw_calls;
    triangles += drawn.triangles;
}

// Returns null on failure and puts a short code in reason if the caller gave one. Building the
// standard and canvas programs here makes missing shaders show at start rather than in the first
// frame.
std::unique_ptr<GlRenderer> GlRenderer::create(std::unique_ptr<GlContext> context, int width, int height, std::string* reason) {
    // The context has to be made current before the version is asked for, since the query reads
    // the current one. Versions below 3.0 are turned down.
    if (!context || !context->make_current() || epoxy_gl_version() < 30) {
        if (reason) *reason = "no_context";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->context_ = std::move(context);
    r->impl_ = std::make_unique<Impl>();
    r->impl_->init();
    if (!r->impl_->programs.material_program("standard", false) || !r->impl_->programs.canvas_program()) {
        if (reason) *reason = "shaders_missing";
        return nullptr;
    }
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) r->adapter_ = name;
    r->resize(width, height);
    return r;
}

// GL objects are deleted while the context is current; the context itself goes later, with the
// members.
GlRenderer::~GlRenderer() {
    if (context_) context_->make_current();
    impl_.reset();
}

void GlRenderer::resize(int width, int height) {
    // A minimised window may report size 0, which becomes 1 here, as a target needs at least one
    // pixel. The new size takes effect when draw_frame next asks for the main target.
    width_ = std::clamp(width, 1, 16384);
    height_ = std::clamp(height, 1, 16384);
}

// Null when the context is not a window, as with an off-screen one.
Window* GlRenderer::window() { return dynamic_cast<Window*>(context_.get()); }

void GlRenderer::set_shadow_map_size(int size) {
    context_->make_current();
    impl_->shadows.resize(size);
}

void GlRenderer::release_gone() {
    // Gone resources are freed as soon as objects were freed (a round left for the menu) and at
    // least every second: a frame count alone would hold a finished round's textures and meshes
    // for minutes on a slow renderer or a menu that draws rarely.
    Impl& I = *impl_;
    const std::uint64_t now = clock::monotonic_usec();
    // Acts on a request from the previous call, before this call can make a new one.
    if (I.return_memory) {
        os::return_free_memory();
        I.return_memory = false;
    }
    // Sees a drop in the total only, say from 500 to 480. If as many objects were made as were
    // freed, the one-second limit catches it.
    const bool freed = Object::live_count() < I.live_at_sweep;
    I.freed_since_check = I.freed_since_check || freed;
    if (freed || now - I.swept_usec >= 1'000'000) {
        // Labels of dead nodes go first, because their entries hold textures that the sweep below
        // could otherwise not treat as gone.
        for (auto it = I.labels.begin(); it != I.labels.end();)
            it = Object::from_id(ObjectId{it->first}) ? std::next(it) : I.labels.erase(it);
        // A scene let go (a round left): its memory goes back to the system rather than staying
        // resident in the gaps between what lives on, which the next round fills unevenly.
        if (I.resources.sweep() >= RETURN_MEMORY_AFTER_FREEING) I.return_memory = true;
        else if (now - I.swept_usec >= 1'000'000 && I.freed_since_check) {
            // Asking the heap walks it too: an idle menu that freed nothing does not ask.
            os::return_free_memory(RETURN_FREE_MEMORY_ABOVE);
            I.freed_since_check = false;
        }
        // Early sweeps set this as well, so the second runs from the latest sweep of either kind.
        I.swept_usec = now;
    }
    // Counted after the labels are erased; otherwise their own objects would look like a fresh
    // drop on the next call.
    I.live_at_sweep = Object::live_count();
}

void GlRenderer::release_unused() {
    context_->make_current();
    release_gone();
}

// Runs a whole frame: context and counters, scene collection, sub-viewports, main view, canvas,
// copy to the window, then clean-up and statistics. While frames are held it discards the canvas
// and does just the clean-up.
void GlRenderer::draw_frame(Node* root) {
    if (frames_held()) {
        take_canvas();
        // A held frame (an unchanged menu) still lets go of what the last scene left.
        context_->make_current();
        release_gone();
        return;
    }
    const std::uint64_t start = clock::monotonic_usec();
    context_->make_current();
    // A window's size is followed each frame; an off-screen context keeps the size set through
    // resize.
    if (!context_->offscreen()) resize(context_->drawable_width(), context_->drawable_height());
    Impl& I = *impl_;
    I.resources.frame_drawn(start);
    I.draw_calls = 0;
    I.triangles = 0;
    I.shadow_draw_calls = 0;
    I.shadow_triangles = 0;
    I.shader_clock = clock_seconds();
    // Makes the batch buffers of the last frame available again; they are refilled as a whole on
    // use.
    I.batch_buffers_used = 0;
    const RenderScene scene = RenderScene::collect(root);
    I.interpolation = root && root->tree() ? root->tree()->find_service<RenderInterpolation>() : nullptr;
    const std::vector<CanvasLayer> layers = take_canvas();
    std::unordered_set<std::uint64_t> shown;
    // When just the picture matters, viewports that no canvas list shows are not worth rendering,
    // and this set says which ones are shown.
    if (picture_only()) {
        std::vector<const CanvasDrawList*> lists;
        for (const CanvasLayer& layer : layers) lists.push_back(&layer.list);
        shown = scene.shown_viewports(lists);
    }
    // Inner SubViewports come later in the list and render first, so outer views can show them.
    for (std::size_t v = scene.views.size(); v-- > 0;) {
        const RenderView& view = scene.views[v];
        // A view that is not due is left alone, and its target keeps the picture from before.
        if (!view.due) continue;
        if (view.viewport && picture_only() && !shown.count(view.viewport->instance_id().value)) continue;
        if (view.viewport) {
            const RenderTarget& t = I.resources.target(view.viewport->instance_id().value, view.viewport->width,
                                                       view.viewport->height, view.viewport->msaa);
            I.render_view(scene, view, t);
            if (view.viewport->read_back_pending()) {
                // render_view leaves the resolved colour in the target's own framebuffer.
                Image image(t.width, t.height);
                glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels().data());
                // A failed read stores nothing. The error flag also reports errors from earlier GL
                // calls, so one of those drops the picture too.
                if (glGetError() == GL_NO_ERROR) view.viewport->store_read_back(std::move(image));
            }
            view.viewport->rendered();
        } else if (!world_covered()) {
            I.render_view(scene, view, I.resources.target(MAIN_TARGET, width_, height_));
        }
    }
    const RenderTarget& main = I.resources.target(MAIN_TARGET, width_, height_);
    // Drawn after the world so that it lies on top, and into the same target so that captures
    // include it.
    I.draw_canvas(layers, main);
    if (!context_->offscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, main.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Flip back: the window's framebuffer holds its bottom row first.
        glBlitFramebuffer(0, 0, main.width, main.height, 0, context_->drawable_height(), context_->drawable_width(), 0,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        context_->swap_buffers();
    }
    // Index buffer bindings are stored in the bound vertex array, so leaving a mesh's array bound
    // would let later buffer work change it.
    glBindVertexArray(0);
    frame_ready_ = true;
    release_gone();
    // Microseconds become milliseconds, 16700 giving 16.7. The time includes the swap and the
    // clean-up above.
    record_frame(static_cast<double>(clock::monotonic_usec() - start) / 1000.0, I.draw_calls, I.triangles,
                 static_cast<int>(scene.instance_count()), I.shadow_draw_calls, I.shadow_triangles);
}

void GlRenderer::wait_idle() {
    context_->make_current();
    // Blocks until the GPU has completed everything submitted so far.
    glFinish();
}

std::size_t GlRenderer::gpu_texture_count() const { return impl_->resources.texture_count(); }
std::size_t GlRenderer::gpu_mesh_count() const { return impl_->resources.mesh_count(); }

// Reads the main target, not the window, so it works off-screen as well and gets the rows top
// first without a flip. Empty before the first drawn frame, if the target is gone, or on a GL
// error.
std::optional<Image> GlRenderer::capture_frame() {
    if (!frame_ready_) return std::nullopt;
    context_->make_current();
    const RenderTarget* t = impl_->resources.find_target(MAIN_TARGET);
    if (!t) return std::nullopt;
    Image image(t->width, t->height);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels().data());
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    return image;
}

}  // namespace velkstra::gl
