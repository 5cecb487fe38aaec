#include "engine/render/render_scene.hpp"

#include "engine/render/camera_3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/render_interpolation.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/sub_viewport.hpp"

namespace velkstra {
namespace {

struct Walker {
    RenderScene& scene;
    // Per view: the first camera seen and the first current one.
    std::vector<Camera3D*> first_camera;
    std::vector<Camera3D*> current_camera;
    const RenderInterpolation* interpolation = nullptr;

    void walk(Node* node, int world, int view, const Node3D* follow = nullptr) {
        auto* n3 = dynamic_cast<Node3D*>(node);
        if (n3 && !n3->is_visible()) return;
        if (interpolation && n3 && interpolation->is_tracked(n3)) follow = n3;
        RenderWorld& w = scene.worlds[static_cast<std::size_t>(world)];
        if (follow && dynamic_cast<GeometryInstance3D*>(node)) w.interpolation_roots[node] = follow;
        if (auto* vp = dynamic_cast<SubViewport*>(node)) {
            const int new_view = static_cast<int>(scene.views.size());
            int new_world = world;
            if (vp->own_world) {
                new_world = static_cast<int>(scene.worlds.size());
                scene.worlds.emplace_back();
            }
            const bool due = vp->update_mode == SubViewport::UpdateMode::Always ||
                             vp->update_mode == SubViewport::UpdateMode::WhenVisible ||
                             vp->update_mode == SubViewport::UpdateMode::Once;
            scene.views.push_back({vp, new_world, nullptr, due});
            first_camera.push_back(nullptr);
            current_camera.push_back(nullptr);
            for (const auto& c : node->children()) walk(c.get(), new_world, new_view, follow);
            return;
        }
        if (auto* m = dynamic_cast<MeshInstance3D*>(node)) {
            w.meshes.push_back(m);
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(node)) {
            w.multimeshes.push_back(mm);
        } else if (auto* p = dynamic_cast<CPUParticles3D*>(node)) {
            w.particles.push_back(p);
        } else if (auto* l = dynamic_cast<Label3D*>(node)) {
            w.labels.push_back(l);
        } else if (auto* d = dynamic_cast<DirectionalLight3D*>(node)) {
            w.directional_lights.push_back(d);
        } else if (auto* o = dynamic_cast<OmniLight3D*>(node)) {
            w.omni_lights.push_back(o);
        } else if (auto* e = dynamic_cast<WorldEnvironment*>(node)) {
            if (!w.environment && e->environment) w.environment = e->environment.get();
        } else if (auto* cam = dynamic_cast<Camera3D*>(node)) {
            const auto v = static_cast<std::size_t>(view);
            if (!first_camera[v]) first_camera[v] = cam;
            if (!current_camera[v] && cam->is_current()) current_camera[v] = cam;
        }
        for (const auto& c : node->children()) walk(c.get(), world, view, follow);
    }
};

}  // namespace

RenderScene RenderScene::collect(Node* root) {
    RenderScene scene;
    scene.worlds.emplace_back();
    scene.views.push_back({nullptr, 0, nullptr, true});
    Walker walker{scene, {nullptr}, {nullptr}};
    if (root && root->tree()) walker.interpolation = root->tree()->find_service<RenderInterpolation>();
    if (root) walker.walk(root, 0, 0);
    for (std::size_t v = 0; v < scene.views.size(); ++v)
        scene.views[v].camera = walker.current_camera[v] ? walker.current_camera[v] : walker.first_camera[v];
    return scene;
}

std::size_t RenderScene::instance_count() const {
    std::size_t n = 0;
    for (const RenderWorld& w : worlds) n += w.meshes.size() + w.multimeshes.size() + w.particles.size() + w.labels.size();
    return n;
}

}  // namespace velkstra
