#include "game/match/retired_objects.hpp"

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra::game {

void RetiredObjects::retire(Node* node) {
    if (!node) return;
    Node* parent = node->parent();
    if (!parent) return;
    std::unique_ptr<Node> owned = parent->remove_child(node);
    if (!owned) return;
    nodes_.push_back(std::move(owned));
    queue_flush();
}

void RetiredObjects::queue_flush() {
    if (queued_ || !owner_.tree()) return;
    queued_ = true;
    owner_.tree()->call_deferred(&owner_, [this] { flush(); });
}

void RetiredObjects::flush() {
    // Never inside a physics step: the world may still hold a retired body's engine object.
    if (owner_.tree() && owner_.tree()->is_physics_stepping()) return;
    queued_ = false;
    nodes_.clear();
    kept_.clear();
}

}  // namespace velkstra::game
