// node_cast<T>(node): dynamic_cast<T*> for nodes, answered from the node's dynamic type once per
// type. A dynamic_cast across the deep node hierarchy costs hundreds of instructions (type names
// compared as strings); tree walks that run every physics step cast every node they pass.
// The cast is the handles' own (`object_detail::object_cast`).
#pragma once

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"

namespace velkstra {

template <class T>
T* node_cast(Node* node) {
    return object_detail::object_cast<T>(node);
}

template <class T>
const T* node_cast(const Node* node) {
    return node_cast<T>(const_cast<Node*>(node));
}

}  // namespace velkstra
