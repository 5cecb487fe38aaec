// Every engine object that others may refer to weakly has an ObjectId: a 64-bit instance id,
// never reused in a process. Handle<T> resolves an id to the live object or to null once it is
// gone, so a stale reference is a null check instead of a dangling pointer.
// The registry is main-thread only, like the scene tree.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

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

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(T* object) : id_(object ? object->instance_id() : ObjectId{}) {}  // NOLINT: implicit by design
    explicit Handle(ObjectId id) : id_(id) {}

    T* get() const { return dynamic_cast<T*>(Object::from_id(id_)); }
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
