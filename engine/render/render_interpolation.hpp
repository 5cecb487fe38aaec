// RenderInterpolation: smooth drawing of bodies that move only in fixed steps. A tracked node's
// pose is remembered at the end of every fixed step; frames drawn between two steps show it
// interpolated between the last two poses by the tree's step fraction, and every visual below
// it follows. A teleport (respawn, rescue, round reset) calls `reset` so the jump is not smeared
// across a frame.
//
// The drawn pose trails the simulated one by at most one step; nothing here changes the nodes.
#pragma once

#include <unordered_map>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra {

class RenderInterpolation : public TreeService {
public:
    explicit RenderInterpolation(SceneTree& tree) : tree_(tree) {}

    void track(Node3D* node);
    void untrack(const Node3D* node);
    bool is_tracked(const Node3D* node) const;
    // Forget the previous pose: the node is drawn where it is now until the next step.
    void reset(const Node3D* node);

    // The pose to draw a tracked node at (its global transform when not tracked).
    Transform3D interpolated(const Node3D* node) const;
    // What to apply to the global transform of a visual below `root` to draw it interpolated.
    Transform3D correction(const Node3D* root) const;

    // Records the poses after the step's physics.
    void physics_step(double delta) override;
    int service_priority() const override { return 1000; }

private:
    struct Entry {
        Handle<Node3D> node;
        Transform3D previous;
        Transform3D current;
    };
    SceneTree& tree_;
    std::unordered_map<ObjectId, Entry> entries_;
};

}  // namespace velkstra
