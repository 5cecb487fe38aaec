// Every engine object that others may refer to weakly has an ObjectId: a 64-bit instance id,
// never reused in a process. Handle<T> resolves an id to the live object or to null once it is
// gone, so a stale reference is a null check instead of a dangling pointer.
// The registry is main-thread only, like the scene tree.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <unordered_map>

namespace velkstra {

struct ObjectId {
    std::uint64_t value = 0;
    constexpr bool is_valid() const { return value != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr auto operator<=>(const ObjectId&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId instance_id() const { return id_; }

    // The live object with this id, or null.
    static Object* from_id(ObjectId id);
    static std::size_t live_count();

private:
    ObjectId id_;
};

namespace object_detail {

// dynamic_cast<T*> from an Object, answered from the object's dynamic type once per type: the
// cast compares type names along the hierarchy, and handles are resolved many times a step. The
// step from the Object base to T is fixed for a dynamic type (Object is never a repeated base).
template <typename T>
T* object_cast(Object* object) {
    if (!object) return nullptr;
    constexpr std::ptrdiff_t not_t = PTRDIFF_MIN;
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    thread_local const std::type_info* last_type = nullptr;
    thread_local std::ptrdiff_t last_offset = not_t;
    const std::type_info* type = &typeid(*object);
    if (type != last_type) {
        auto it = offsets.find(type);
        if (it == offsets.end()) {
            T* cast = dynamic_cast<T*>(object);
            const std::ptrdiff_t offset =
                cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(object) : not_t;
            it = offsets.emplace(type, offset).first;
        }
        last_type = type;
        last_offset = it->second;
    }
    if (last_offset == not_t) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + last_offset);
}

}  // namespace object_detail

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(T* object) : id_(object ? object->instance_id() : ObjectId{}) {}  // NOLINT: implicit by design
    explicit Handle(ObjectId id) : id_(id) {}

    T* get() const { return object_detail::object_cast<T>(Object::from_id(id_)); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

}  // namespace velkstra

template <>
struct std::hash<velkstra::ObjectId> {
    std::size_t operator()(const velkstra::ObjectId& id) const noexcept { return std::hash<std::uint64_t>()(id.value); }
};
