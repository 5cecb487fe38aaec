// Signal<Args...>: a list of callbacks. A connection made with a receiver dies with it: the
// receiver's ObjectId is checked before every call, so emitting to a freed node is a no-op.
//
// Emission is safe against what the callbacks do: it walks a copy of the list, so they may
// connect, disconnect (a disconnected callback is not called later in the same emission), free
// receivers, or destroy the signal itself (its owner freed from inside the signal). The list
// lives in a shared block that the emission holds, so once a callback has destroyed the signal
// the emission calls nothing more and touches no storage of the dead signal.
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

    Signal() = default;
    // A copy has its own list holding the same callbacks.
    Signal(const Signal& other) {
        if (!other.state_) return;
        state_ = std::make_shared<State>();
        state_->last_id = other.state_->last_id;
        for (const auto& c : other.state_->connections) state_->connections.push_back(std::make_shared<Connection>(*c));
    }
    Signal(Signal&& other) noexcept : state_(std::move(other.state_)) {}
    Signal& operator=(const Signal& other) {
        if (this != &other) *this = Signal(other);
        return *this;
    }
    Signal& operator=(Signal&& other) noexcept {
        if (this != &other) {
            retire();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Signal() { retire(); }

    // Connection owned by `receiver`: dropped once the receiver is gone.
    ConnectionId connect(const Object* receiver, Callback callback, bool one_shot = false) {
        if (!state_) state_ = std::make_shared<State>();
        auto c = std::make_shared<Connection>();
        c->id = ++state_->last_id;
        c->receiver = receiver ? receiver->instance_id() : ObjectId{};
        c->bound = receiver != nullptr;
        c->callback = std::move(callback);
        c->one_shot = one_shot;
        state_->connections.push_back(std::move(c));
        return state_->last_id;
    }
    // Unowned connection: lives until disconnected or the signal is destroyed.
    ConnectionId connect(Callback callback) { return connect(nullptr, std::move(callback)); }

    void disconnect(ConnectionId id) {
        if (!state_) return;
        for (auto& c : state_->connections)
            if (c->id == id) c->alive = false;
        prune(*state_);
    }
    void disconnect_all(const Object* receiver) {
        if (!receiver || !state_) return;
        for (auto& c : state_->connections)
            if (c->bound && c->receiver == receiver->instance_id()) c->alive = false;
        prune(*state_);
    }
    void clear() {
        if (!state_) return;
        for (auto& c : state_->connections) c->alive = false;
        state_->connections.clear();
    }

    bool is_connected(ConnectionId id) const {
        return state_ && std::any_of(state_->connections.begin(), state_->connections.end(), [&](const auto& c) {
                   return c->id == id && c->alive && receiver_alive(*c);
               });
    }
    std::size_t connection_count() const {
        if (!state_) return 0;
        return static_cast<std::size_t>(std::count_if(state_->connections.begin(), state_->connections.end(),
                                                      [&](const auto& c) { return c->alive && receiver_alive(*c); }));
    }

    void emit(Args... args) {
        if (!state_) return;
        // Held for the whole emission: a callback may destroy this signal.
        const std::shared_ptr<State> state = state_;
        const auto snapshot = state->connections;
        for (const auto& c : snapshot) {
            if (state->destroyed) return;
            if (!c->alive || !receiver_alive(*c)) continue;
            if (c->one_shot) c->alive = false;
            c->callback(args...);
        }
        if (!state->destroyed) prune(*state);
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
    struct State {
        std::vector<std::shared_ptr<Connection>> connections;
        ConnectionId last_id = 0;
        bool destroyed = false;  // the signal is gone (or replaced): an emission under way stops
    };

    static bool receiver_alive(const Connection& c) { return !c.bound || Object::from_id(c.receiver) != nullptr; }
    static void prune(State& state) {
        std::erase_if(state.connections, [](const auto& c) { return !c->alive || !receiver_alive(*c); });
    }
    void retire() {
        if (!state_) return;
        state_->destroyed = true;
        for (auto& c : state_->connections) c->alive = false;
        state_.reset();
    }

    std::shared_ptr<State> state_;  // made at the first connection
};

}  // namespace velkstra
