// node_cast<T>(node): dynamic_cast<T*> for nodes, answered from the node's dynamic type once per
// type. A dynamic_cast across the deep node hierarchy costs hundreds of instructions (type names
// compared as strings); tree walks that run every physics step cast every node they pass.
// T must be a Node subclass through single, non-virtual inheritance.
#pragma once

#include <typeinfo>
#include <unordered_map>

#include "engine/core/node.hpp"

namespace velkstra {

template <class T>
T* node_cast(Node* node) {
    if (!node) return nullptr;
    thread_local std::unordered_map<const std::type_info*, bool> is_t;
    const std::type_info* type = &typeid(*node);
    auto it = is_t.find(type);
    if (it == is_t.end()) it = is_t.emplace(type, dynamic_cast<T*>(node) != nullptr).first;
    return it->second ? static_cast<T*>(node) : nullptr;
}

template <class T>
const T* node_cast(const Node* node) {
    return node_cast<T>(const_cast<Node*>(node));
}

}  // namespace velkstra
