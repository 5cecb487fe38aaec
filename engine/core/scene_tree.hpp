// SceneTree: the root node, the current scene, groups, global nodes, deferred calls and the main
// loop. One iteration: poll input -> frame `process` -> N fixed steps of 1/60 s
// (`physics_process`, then the tree services such as physics) -> deferred calls and frees ->
// render. Headless runs the same loop; tests call iteration() or step_physics() with their own
// deltas, which is the fake clock.
//
// Observers (diagnostics) follow the tree through two notifications: `node_added` for every node
// that enters the tree (parents before their children), and `frame_drawn` after each frame the
// drawer has drawn.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"

namespace velkstra {

class SceneTree;

// A per-tree engine service (physics world, renderer, audio...). Created on first use, destroyed
// after the node tree.
class TreeService {
public:
    virtual ~TreeService() = default;
    // After every node's physics_process of a fixed step (the physics world steps here).
    virtual void physics_step(double delta) {}
    // After the frame's process callbacks and fixed steps, before drawing.
    virtual void frame_end(double delta) {}
    // Order among services; lower runs first.
    virtual int service_priority() const { return 0; }
};

class SceneTree {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr double PHYSICS_DELTA = 1.0 / PHYSICS_TICKS_PER_SECOND;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return root_.get(); }

    // --- scenes ---
    Node* current_scene() const { return current_scene_.get(); }
    // Replaces the current scene at the end of the frame (the old one is freed then).
    void change_scene(std::unique_ptr<Node> scene);
    // Immediate variant for start-up and tests.
    Node* set_current_scene_now(std::unique_ptr<Node> scene);

    // --- global nodes (children of the root, found by name) ---
    Node* add_global(std::unique_ptr<Node> node);
    Node* global(std::string_view name) const;
    template <typename T>
    T* global_as(std::string_view name) const { return dynamic_cast<T*>(global(name)); }

    // --- groups ---
    std::vector<Node*> nodes_in_group(std::string_view group) const;
    void call_group(std::string_view group, const std::function<void(Node*)>& fn);
    Node* first_node_in_group(std::string_view group) const;

    // --- deferred work ---
    void call_deferred(std::function<void()> fn);
    // Skipped when `owner` is gone by then.
    void call_deferred(const Object* owner, std::function<void()> fn);

    // --- loop ---
    // One frame of `frame_delta` seconds; returns false once quit was requested.
    bool iteration(double frame_delta);
    // Runs exactly `steps` fixed steps (with a frame pass around them), for tests and servers.
    void step_physics(int steps);
    int max_physics_steps_per_frame() const { return max_steps_per_frame_; }
    void set_max_physics_steps_per_frame(int n) { max_steps_per_frame_ = n < 1 ? 1 : n; }
    bool is_physics_stepping() const { return in_physics_step_; }
    std::uint64_t physics_frames() const { return physics_frames_; }
    std::uint64_t process_frames() const { return process_frames_; }
    // Wall time the last fixed step took (every node's physics_process and the services), seconds
    // of the monotonic clock; 0 before the first step.
    double last_physics_step_seconds() const { return last_physics_step_seconds_; }
    // Fraction of a fixed step accumulated but not yet simulated (for render interpolation).
    double physics_interpolation_fraction() const { return accumulator_ / PHYSICS_DELTA; }

    void set_paused(bool paused) { paused_ = paused; }
    bool is_paused() const { return paused_; }

    void quit(int exit_code = 0) { quit_requested_ = true; exit_code_ = exit_code; }
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // Called at the start of every iteration (the window polls its events here).
    void set_input_poller(std::function<void()> poller) { input_poller_ = std::move(poller); }
    // Called at the end of every iteration (the renderer draws here).
    void set_frame_drawer(std::function<void(double)> drawer) { frame_drawer_ = std::move(drawer); }

    // Every node entering the tree, right after its own enter_tree (parents before children).
    Signal<Node*> node_added;
    // After each drawn frame (only where a frame drawer is installed).
    Signal<> frame_drawn;
    // The frames are drawn by a backend that makes pictures (off-screen views can be read back):
    // false without a renderer and where the renderer draws nothing (the null backend).
    bool draws_pictures() const { return draws_pictures_; }
    void set_draws_pictures(bool on) { draws_pictures_ = on; }
    // Nodes inside the tree now.
    std::size_t node_count() const { return node_count_; }

    // --- services ---
    template <typename T>
    T& service() {
        const std::type_index key(typeid(T));
        auto it = services_.find(key);
        if (it == services_.end()) {
            auto made = std::make_unique<T>(*this);
            T* raw = made.get();
            services_.emplace(key, std::move(made));
            rebuild_service_order();
            return *raw;
        }
        return static_cast<T&>(*it->second);
    }
    template <typename T>
    T* find_service() const {
        const auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Internal hooks used by Node.
    void mark_order_dirty() { order_dirty_ = true; }
    void queue_delete(Node* node);
    void group_add(const std::string& group, Node* node);
    void group_remove(const std::string& group, Node* node);
    void node_entered(Node* node) {
        ++node_count_;
        node_added.emit(node);
    }
    void node_exited() { --node_count_; }

    // Frees every queued node and runs deferred calls; the loop calls it at the end of a frame.
    void flush();

    // A node of the processing order, with the id it had when the order was built.
    struct OrderEntry {
        ObjectId id;
        Node* node;
    };

private:
    Node* still_there(const OrderEntry& entry) const;
    void rebuild_order();
    void rebuild_service_order();
    void run_process(double delta);
    void run_physics_step();

    std::unique_ptr<Node> root_;
    Handle<Node> current_scene_;
    std::unique_ptr<Node> pending_scene_;
    bool scene_change_pending_ = false;

    std::unordered_map<std::string, std::vector<ObjectId>> groups_;
    std::vector<std::pair<ObjectId, std::function<void()>>> deferred_;
    std::vector<ObjectId> delete_queue_;

    std::vector<OrderEntry> process_order_;
    std::vector<OrderEntry> physics_order_;
    bool order_dirty_ = true;

    std::unordered_map<std::type_index, std::unique_ptr<TreeService>> services_;
    std::vector<TreeService*> service_order_;

    std::function<void()> input_poller_;
    std::function<void(double)> frame_drawer_;

    double accumulator_ = 0.0;
    int max_steps_per_frame_ = 8;
    bool in_physics_step_ = false;
    bool paused_ = false;
    bool quit_requested_ = false;
    bool draws_pictures_ = false;
    int exit_code_ = 0;
    std::uint64_t physics_frames_ = 0;
    std::uint64_t process_frames_ = 0;
    double last_physics_step_seconds_ = 0.0;
    std::size_t node_count_ = 0;
};

}  // namespace velkstra
