#include "engine/core/object.hpp"

#include <unordered_map>

namespace velkstra {
namespace {

std::unordered_map<std::uint64_t, Object*>& registry() {
    static std::unordered_map<std::uint64_t, Object*> objects;
    return objects;
}

std::uint64_t next_id = 1;

}  // namespace

Object::Object() : id_{next_id++} { registry().emplace(id_.value, this); }

Object::~Object() { registry().erase(id_.value); }

Object* Object::from_id(ObjectId id) {
    if (!id.is_valid()) return nullptr;
    auto& objects = registry();
    const auto it = objects.find(id.value);
    return it == objects.end() ? nullptr : it->second;
}

std::size_t Object::live_count() { return registry().size(); }

}  // namespace velkstra
