/*
 * Keeps a map from id to live object: constructing an Object enters it and destroying it removes
 * it, so an id no longer in the map resolves to null. The census walks the same map and groups its
 * entries by dynamic type.
 */
#include "engine/core/object.hpp"

#include <unordered_map>

namespace velkstra {
namespace {

std::unordered_map<std::uint64_t, Object*>& registry() {
    static std::unordered_map<std::uint64_t, Object*> objects;
    return objects;
}

// Starts at 1 because an id of 0 means no object.
std::uint64_t next_id = 1;

}  // namespace

Object::Object() : id_{next_id++} { registry().emplace(id_.value, this); }

// Runs after the derived destructors, so the id still resolves during them.
Object::~Object() { registry().erase(id_.value); }

Object* Object::from_id(ObjectId id) {
    if (!id.is_valid()) return nullptr;
    auto& objects = registry();
    const auto it = objects.find(id.value);
    return it == objects.end() ? nullptr : it->second;
}

std::size_t Object::live_count() { return registry().size(); }

}  // namespace velkstra

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/object_census.hpp"

namespace velkstra::object_census {

std::map<std::string, std::size_t> by_type() {
    std::map<const std::type_info*, std::size_t> counted;
    // Counting by type_info first means demangling once per type, not once per object.
    for (const auto& [id, object] : registry()) ++counted[&typeid(*object)];
    std::map<std::string, std::size_t> out;
    for (const auto& [type, n] : counted) {
        int status = 0;
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        out[status == 0 && name ? std::string(name) : std::string(type->name())] += n;
        std::free(name);
    }
    return out;
}

}  // namespace velkstra::object_census
