// A service node that lives once under the scene root (the friends groups, the pilot social
// graph). `shared_root_service<T>(tree, pending_meta)` finds it, or makes it and adds it at the
// end of the frame (the root may be in the middle of a walk); until then the new node's id waits
// under the root's `pending_meta`, so a second call in the same frame answers the same node.
#pragma once

#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"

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

}  // namespace velkstra::game
