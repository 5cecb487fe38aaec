// RenderScene: what one frame draws, gathered by walking the node tree from the root. Both
// backends use it, so the null backend runs the same scene code as the GL one.
//
// Worlds: world 0 is the main world; each SubViewport with `own_world` opens a new world for the
// nodes below it. Views: view 0 is the main view (the main world's camera outside any
// SubViewport); then one view per SubViewport due for an update, with the camera below it.
// Hidden Node3D branches are skipped whole.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node3d.hpp"

namespace velkstra {

class Camera3D;
class CanvasDrawList;
class CPUParticles3D;
class DirectionalLight3D;
class Environment;
class Label3D;
class MeshInstance3D;
class MultiMeshInstance3D;
class OmniLight3D;
class SubViewport;

struct RenderWorld {
    std::vector<MeshInstance3D*> meshes;
    std::vector<MultiMeshInstance3D*> multimeshes;
    std::vector<CPUParticles3D*> particles;
    std::vector<Label3D*> labels;
    std::vector<DirectionalLight3D*> directional_lights;
    std::vector<OmniLight3D*> omni_lights;
    Environment* environment = nullptr;  // the first WorldEnvironment's
    // Visuals drawn interpolated: the tracked ancestor each one follows (RenderInterpolation).
    std::unordered_map<const Node*, const Node3D*> interpolation_roots;
};

struct RenderView {
    SubViewport* viewport = nullptr;  // null for the main view
    int world = 0;
    Camera3D* camera = nullptr;
    bool due = true;  // false for SubViewports that do not update this frame
    // Views-only walks: every shown camera of the view, in tree order.
    std::vector<Camera3D*> cameras;
};

struct RenderScene {
    std::vector<RenderWorld> worlds;
    std::vector<RenderView> views;
    // The visible geometry a views-only walk passed (it lists none of it).
    std::size_t geometry_seen = 0;

    static RenderScene collect(Node* root);
    // The views and their cameras only (worlds stay empty): for a renderer that draws nothing.
    static RenderScene collect_views(Node* root);
    // Picks again each view's camera (the first current one, else the first) and whether it is
    // due, from the nodes as they are now: a views-only scene stays right across frames while
    // the tree keeps its shape and no Node3D is shown or hidden.
    void resolve_views();
    std::size_t instance_count() const;
    // The SubViewports (by id) whose pictures the frame can show: the textures of `canvas` and
    // of the materials in every world. A view outside it draws nothing anyone sees this frame.
    std::unordered_set<std::uint64_t> shown_viewports(const std::vector<const CanvasDrawList*>& canvas) const;

private:
    static RenderScene collect(Node* root, bool views_only);
};

}  // namespace velkstra
