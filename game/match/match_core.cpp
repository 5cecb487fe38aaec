/*
 * Frees what was retired before stepping the mode's rules, and looks up the tree's physics world
 * on first use after each tree entry.
 */
#include "game/match/match_core.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"

namespace velkstra::game {

MatchCore::MatchCore(std::string name) : Node3D(std::move(name)), retired_(*this) {
    set_physics_process(true);
}

MatchCore::~MatchCore() = default;

void MatchCore::physics_process(double delta) {
    retired_.flush();
    step_match(delta);
}

void MatchCore::engine_enter_tree() {
    // A new tree (or the same one again) is asked afresh.
    tree_physics_ = nullptr;
    // The cache is already cleared here, so a lookup during the base's entry work cannot return
    // the old world.
    Node3D::engine_enter_tree();
}

PhysicsWorld* MatchCore::tree_physics() const {
    SceneTree* t = tree();
    if (!t) return nullptr;
    if (!tree_physics_) tree_physics_ = &t->service<PhysicsWorld>();
    return tree_physics_;
}

}  // namespace velkstra::game
