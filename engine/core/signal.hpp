// Signal<Args...>: a list of callbacks. A connection made with a receiver dies with it: the
// receiver's ObjectId is checked before every call, so emitting to a freed node is a no-op.
// Emission works on a copy of the list, so callbacks may connect, disconnect or free nodes.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"

namespace velkstra {

using ConnectionId = std::uint64_t;

template <typename... Args>
class Signal {
public:
    using Callback = std::function<void(Args...)>;

    // Connection owned by `receiver`: dropped once the receiver is gone.
    ConnectionId connect(const Object* receiver, Callback callback, bool one_shot = false) {
        auto c = std::make_shared<Connection>();
        c->id = ++last_id_;
        c->receiver = receiver ? receiver->instance_id() : ObjectId{};
        c->bound = receiver != nullptr;
        c->callback = std::move(callback);
        c->one_shot = one_shot;
        connections_.push_back(std::move(c));
        return last_id_;
    }
    // Unowned connection: lives until disconnected or the signal is destroyed.
    ConnectionId connect(Callback callback) { return connect(nullptr, std::move(callback)); }

    void disconnect(ConnectionId id) {
        for (auto& c : connections_)
            if (c->id == id) c->alive = false;
        prune();
    }
    void disconnect_all(const Object* receiver) {
        if (!receiver) return;
        for (auto& c : connections_)
            if (c->bound && c->receiver == receiver->instance_id()) c->alive = false;
        prune();
    }
    void clear() { connections_.clear(); }

    bool is_connected(ConnectionId id) const {
        return std::any_of(connections_.begin(), connections_.end(),
                           [&](const auto& c) { return c->id == id && c->alive && receiver_alive(*c); });
    }
    std::size_t connection_count() const {
        return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                      [&](const auto& c) { return c->alive && receiver_alive(*c); }));
    }

    void emit(Args... args) {
        const auto snapshot = connections_;
        for (const auto& c : snapshot) {
            if (!c->alive || !receiver_alive(*c)) continue;
            if (c->one_shot) c->alive = false;
            c->callback(args...);
        }
        prune();
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Connection {
        ConnectionId id = 0;
        ObjectId receiver;
        bool bound = false;
        bool alive = true;
        bool one_shot = false;
        Callback callback;
    };

    static bool receiver_alive(const Connection& c) { return !c.bound || Object::from_id(c.receiver) != nullptr; }
    void prune() {
        std::erase_if(connections_, [](const auto& c) { return !c->alive || !receiver_alive(*c); });
    }

    std::vector<std::shared_ptr<Connection>> connections_;
    ConnectionId last_id_ = 0;
};

}  // namespace velkstra
