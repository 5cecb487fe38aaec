/*
 * Turns the node tree into the flat lists a frame needs. collect() seeds the main world and view,
 * and Walker goes down the tree carrying a world index, a view index and the tracked node to
 * follow, adding each visible node to its world. A views-only walk lists cameras and counts
 * geometry instead, and resolve_views() can then choose cameras again without another walk. The
 * scene holds raw pointers and owns no node, so it must not outlive the nodes it lists.
 */
#include "engine/render/render_scene.hpp"

#include "engine/core/node_cast.hpp"

#include <variant>

#include "engine/render/camera_3d.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/render_interpolation.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/sub_viewport.hpp"

namespace velkstra {
namespace {

// State shared by the whole recursion. first_camera and current_camera are indexed like
// scene.views and must grow together with it.
struct Walker {
    RenderScene& scene;
    // Per view: the first camera seen and the first current one.
    std::vector<Camera3D*> first_camera;
    std::vector<Camera3D*> current_camera;
    const RenderInterpolation* interpolation = nullptr;
    // Only the views and their cameras: what a renderer that draws nothing still keeps.
    bool views_only = false;

    // Depth first, parent before children, so "first" below means first in tree order. For a root
    // holding a mesh and a SubViewport with its own world and a camera, the mesh goes to world 0
    // and the camera to view 1, whose world is 1.
    void walk(Node* node, int world, int view, const Node3D* follow = nullptr) {
        auto* n3 = node_cast<Node3D>(node);
        // Returns before the children are reached, so a hidden node also removes the cameras,
        // lights and SubViewports below it.
        if (n3 && !n3->is_visible()) return;
        // A tracked node replaces the one inherited from above, so the nearest tracked ancestor
        // wins, and a tracked visual follows itself.
        if (interpolation && n3 && interpolation->is_tracked(n3)) follow = n3;
        // This reference dies if scene.worlds grows, which the SubViewport branch and the
        // recursion can both cause, so w must not be used after either.
        RenderWorld& w = scene.worlds[static_cast<std::size_t>(world)];
        if (follow && !views_only && node_cast<GeometryInstance3D>(node)) w.interpolation_roots[node] = follow;
        if (auto* vp = node_cast<SubViewport>(node)) {
            // Taken before the push, so it is the index the new view will get.
            const int new_view = static_cast<int>(scene.views.size());
            int new_world = world;
            // Without own_world the view looks into the world around it, and its nodes are listed
            // there.
            if (vp->own_world) {
                new_world = static_cast<int>(scene.worlds.size());
                scene.worlds.emplace_back();
            }
            const bool due = vp->update_mode == SubViewport::UpdateMode::Always ||
                             vp->update_mode == SubViewport::UpdateMode::WhenVisible ||
                             vp->update_mode == SubViewport::UpdateMode::Once;
            scene.views.push_back({vp, new_world, nullptr, due, {}});
            // One slot per view, or the camera branch would index past the end for nodes below
            // this viewport.
            first_camera.push_back(nullptr);
            current_camera.push_back(nullptr);
            for (const auto& c : node->children()) walk(c.get(), new_world, new_view, follow);
            // The children were already walked with the new indices; going on would visit them
            // again under the outer view.
            return;
        }
        if (views_only) {
            if (node_cast<GeometryInstance3D>(node)) ++scene.geometry_seen;
            // Keeps every camera, not just the chosen one, because which one is current may change
            // while this scene is reused.
            if (auto* cam = node_cast<Camera3D>(node)) scene.views[static_cast<std::size_t>(view)].cameras.push_back(cam);
        } else if (auto* m = node_cast<MeshInstance3D>(node)) {
            w.meshes.push_back(m);
        } else if (auto* mm = node_cast<MultiMeshInstance3D>(node)) {
            w.multimeshes.push_back(mm);
        } else if (auto* p = node_cast<CPUParticles3D>(node)) {
            w.particles.push_back(p);
        } else if (auto* l = node_cast<Label3D>(node)) {
            w.labels.push_back(l);
        } else if (auto* d = node_cast<DirectionalLight3D>(node)) {
            w.directional_lights.push_back(d);
        } else if (auto* o = node_cast<OmniLight3D>(node)) {
            w.omni_lights.push_back(o);
        } else if (auto* e = node_cast<WorldEnvironment>(node)) {
            // The first node that really has an environment wins; one without leaves the place
            // open for a later node.
            if (!w.environment && e->environment) w.environment = e->environment.get();
        } else if (auto* cam = node_cast<Camera3D>(node)) {
            const auto v = static_cast<std::size_t>(view);
            // Remembered as the fallback for a view where no camera is current.
            if (!first_camera[v]) first_camera[v] = cam;
            if (!current_camera[v] && cam->is_current()) current_camera[v] = cam;
        }
        for (const auto& c : node->children()) walk(c.get(), world, view, follow);
    }
};

}  // namespace

RenderScene RenderScene::collect(Node* root) { return collect(root, false); }

RenderScene RenderScene::collect_views(Node* root) { return collect(root, true); }

RenderScene RenderScene::collect(Node* root, bool views_only) {
    RenderScene scene;
    // World 0 and view 0 must exist before the walk, which indexes both at once. The two
    // one-element lists given to Walker match this view.
    scene.worlds.emplace_back();
    scene.views.push_back({nullptr, 0, nullptr, true, {}});
    Walker walker{scene, {nullptr}, {nullptr}};
    walker.views_only = views_only;
    // Stays null without a tree or without the service, and then no visual gets an interpolation
    // root.
    if (root && root->tree() && !views_only) walker.interpolation = root->tree()->find_service<RenderInterpolation>();
    if (root) walker.walk(root, 0, 0);
    if (views_only) {
        scene.resolve_views();
        return scene;
    }
    // Runs after the whole walk, since a current camera may come later in the tree than the first
    // one.
    for (std::size_t v = 0; v < scene.views.size(); ++v)
        scene.views[v].camera = walker.current_camera[v] ? walker.current_camera[v] : walker.first_camera[v];
    return scene;
}

// Follows the raw pointers gathered by the walk. After a full collect() the camera lists are
// empty, so calling it on such a scene would clear every camera.
void RenderScene::resolve_views() {
    for (RenderView& view : views) {
        // Cleared first, so a view without cameras ends up with none and an old choice does not
        // linger.
        view.camera = nullptr;
        for (Camera3D* cam : view.cameras)
            if (cam->is_current()) {
                view.camera = cam;
                break;
            }
        if (!view.camera && !view.cameras.empty()) view.camera = view.cameras.front();
        // The main view has no viewport and keeps the due = true it was created with.
        if (view.viewport) {
            const auto mode = view.viewport->update_mode;
            view.due = mode == SubViewport::UpdateMode::Always || mode == SubViewport::UpdateMode::WhenVisible ||
                       mode == SubViewport::UpdateMode::Once;
        }
    }
}

// Works for both kinds of walk without counting twice: a full walk leaves geometry_seen at 0, and
// a views-only walk leaves the lists empty. Three meshes and two labels give 5 either way.
std::size_t RenderScene::instance_count() const {
    std::size_t n = 0;
    for (const RenderWorld& w : worlds) n += w.meshes.size() + w.multimeshes.size() + w.particles.size() + w.labels.size();
    return n + geometry_seen;
}

// Collects ids from the canvas commands first, then from the materials of every world, including
// worlds seen only through a SubViewport. Being a set, it holds an id once however many surfaces
// show it.
std::unordered_set<std::uint64_t> RenderScene::shown_viewports(const std::vector<const CanvasDrawList*>& canvas) const {
    std::unordered_set<std::uint64_t> ids;
    const auto note = [&ids](const Texture2D* t) {
        // An id of 0 means the texture is not a render target, so ordinary images add nothing.
        if (t && t->render_target_id) ids.insert(t->render_target_id);
    };
    // A null material fails both casts and is skipped. Shader parameters hold mixed types, so only
    // those holding a texture are looked at.
    const auto note_material = [&note](const Material* m) {
        if (const auto* s = dynamic_cast<const StandardMaterial3D*>(m)) {
            note(s->albedo_texture.get());
        } else if (const auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
            for (const auto& [name, value] : sm->parameters())
                if (const auto* t = std::get_if<TextureRef>(&value)) note(t->get());
        }
    };
    // Notes the override and the mesh's own materials alike, so the result may name a viewport the
    // override hides; that costs an extra update but does not miss one.
    const auto note_mesh = [&note_material](const Mesh* mesh, const MaterialRef& override_material) {
        if (override_material) note_material(override_material.get());
        if (!mesh) return;
        for (int s = 0; s < mesh->surface_count(); ++s) note_material(mesh->surface_get_material(s).get());
    };
    for (const CanvasDrawList* list : canvas)
        for (const CanvasCommand& c : list->commands()) note(c.texture.get());
    for (const RenderWorld& w : worlds) {
        for (const MeshInstance3D* mi : w.meshes) {
            // The surface count below is read from the mesh, so an instance without one is
            // skipped.
            if (!mi->mesh) continue;
            // Asks for the active material, so a mesh material hidden by an override does not
            // count here.
            for (int s = 0; s < mi->mesh->surface_count(); ++s) note_material(mi->get_active_material(s).get());
        }
        for (const MultiMeshInstance3D* mmi : w.multimeshes)
            if (mmi->multimesh) note_mesh(mmi->multimesh->mesh.get(), mmi->material_override);
        for (const CPUParticles3D* p : w.particles) note_mesh(p->mesh.get(), p->material_override);
    }
    return ids;
}

}  // namespace velkstra
