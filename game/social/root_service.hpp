// A service node that lives once under the scene root (the friends groups, the pilot social
// graph). `shared_root_service<T>(tree, pending_meta)` finds it, or makes it and adds it at the
// end of the frame (the root may be in the middle of a walk); until then the new node's id waits
// under the root's `pending_meta`, so a second call in the same frame answers the same node.
// The helpers below are the rest of such a service's life: entering the tree, the age gate's
// watch, the calls that waited for its start.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/account/access_gate.hpp"

namespace velkstra::game {

template <class T>
T* shared_root_service(SceneTree& tree, const char* pending_meta) {
    Node* root = tree.root();
    if (!root) return nullptr;
    if (auto* found = root->find_child_as<T>(T::NODE_NAME, false)) return found;
    if (root->has_meta(pending_meta)) {
        const Record id = root->get_meta(pending_meta);
        if (id.is_number_unsigned()) {
            auto* pending = Handle<T>(ObjectId{id.get<std::uint64_t>()}).get();
            if (pending && !pending->is_queued_for_deletion()) return pending;
        }
    }
    auto node = std::make_unique<T>();
    T* raw = node.get();
    root->set_meta(pending_meta, Record(raw->instance_id().value));
    auto holder = std::make_shared<std::unique_ptr<T>>(std::move(node));
    tree.call_deferred([root_id = Handle<Node>(root), holder] {
        if (Node* r = root_id.get(); r && *holder) r->add_child(std::move(*holder));
    });
    return raw;
}

// Once the node is the root's child, `shared_root_service` finds it there: its pending id goes.
inline void root_service_entered(Node& self, const char* pending_meta) {
    if (self.tree() && self.parent() == self.tree()->root()) self.tree()->root()->remove_meta(pending_meta);
}

// Calls `self.age_access_changed()` when the age gate changes, by id since the gate may outlive
// the node; answers the token for `unwatch_age_access`.
template <class T>
int watch_age_access(T& self) {
    return access_gate().watch([id = self.instance_id()] {
        if (auto* alive = Handle<T>(id).get()) alive->age_access_changed();
    });
}

inline void unwatch_age_access(int& token) {
    if (token >= 0) access_gate().unwatch(token);
    token = -1;
}

// Runs the calls that waited for the start, in their order; any they queue again stay queued.
inline void run_waiting_start(std::vector<std::function<void()>>& waiting) {
    auto calls = std::move(waiting);
    waiting.clear();
    for (auto& call : calls) call();
}

}  // namespace velkstra::game
