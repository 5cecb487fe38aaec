/*
 * Keeps two poses per tracked node, keyed by instance id, and blends them for drawing.
 * physics_step shifts current into previous and records the new pose; between steps,
 * interpolated() reads the pair and correction() turns the result into a matrix for the visuals
 * below the node.
 */
#include "engine/render/render_interpolation.hpp"

#include <algorithm>

namespace velkstra {

void RenderInterpolation::track(Node3D* node) {
    if (!node) return;
    const Transform3D now = node->global_transform();
    // Both poses start equal, so the node does not slide in from elsewhere. Tracking it again
    // restarts it the same way.
    entries_[node->instance_id()] = Entry{Handle<Node3D>(node), now, now};
}

void RenderInterpolation::untrack(const Node3D* node) {
    if (node) entries_.erase(node->instance_id());
}

bool RenderInterpolation::is_tracked(const Node3D* node) const { return node && entries_.count(node->instance_id()) > 0; }

void RenderInterpolation::reset(const Node3D* node) {
    if (!node) return;
    const auto it = entries_.find(node->instance_id());
    if (it == entries_.end()) return;
    it->second.previous = it->second.current = node->global_transform();
}

Transform3D RenderInterpolation::interpolated(const Node3D* node) const {
    if (!node) return {};
    const auto it = entries_.find(node->instance_id());
    if (it == entries_.end()) return node->global_transform();
    const Entry& e = it->second;
    // The node may have been moved outside a step (a teleport without reset): its latest pose
    // wins over an interpolation that would end elsewhere.
    if (!node->global_transform().is_equal_approx(e.current, 1e-5f)) return node->global_transform();
    // 0 gives the previous pose, 1 the current one, and 0.25 a quarter of the way between them.
    const float t = static_cast<float>(std::clamp(tree_.physics_interpolation_fraction(), 0.0, 1.0));
    return e.previous.interpolate_with(e.current, t);
}

Transform3D RenderInterpolation::correction(const Node3D* root) const {
    if (!root) return {};
    // Undoes the root's real pose, then applies the drawn one, so it must multiply a visual's
    // global transform from the left.
    return interpolated(root) * root->global_transform().affine_inverse();
}

void RenderInterpolation::physics_step(double) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The handle gives null once the node is gone, so entries nobody untracked are dropped
        // here.
        Node3D* node = it->second.node.get();
        if (!node) {
            it = entries_.erase(it);
            continue;
        }
        // Must come before the new pose is stored, or both would be equal and nothing would be
        // blended.
        it->second.previous = it->second.current;
        it->second.current = node->global_transform();
        ++it;
    }
}

}  // namespace velkstra
