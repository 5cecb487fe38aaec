// Node: the unit of the scene tree. A node owns its children (unique_ptr), has a name, a
// metadata Record and an ObjectId. Per-frame `process` and per-fixed-step `physics_process` are
// opt-in (set_process / set_physics_process) and run in priority order, then tree order.
//
// Lifetime rules: queue_free() frees at the end of the frame, never inside a physics step or a
// signal emission. A node leaving the tree is told (exit_tree) while it is still fully alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra {

class SceneTree;

// What happens to a node's processing while the tree is paused.
enum class ProcessMode { Inherit, Pausable, WhenPaused, Always, Disabled };

class Node : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // Metadata: string-keyed values other modules read by key (e.g. a car's `model`).
    bool has_meta(std::string_view key) const { return meta_.contains(key); }
    const Record& get_meta(std::string_view key) const;
    Record get_meta(std::string_view key, const Record& fallback) const;
    void set_meta(std::string_view key, Record value);
    void remove_meta(std::string_view key);
    const Record& meta() const { return meta_; }
    // Changes with every write that changes the metadata, so values parsed from it can be kept
    // until then.
    std::uint64_t meta_version() const { return meta_version_; }
    // Per key: a reader of a few keys keeps what it parsed while none of them changed, though
    // other keys did. Keys are named by meta_key_hash; keys whose hashes meet count as one.
    static std::size_t meta_key_hash(std::string_view key);
    // Whether any of these keys was written with a new value, or removed, after the metadata
    // had `version`. Keys are only tracked from a node's first such question on (most nodes are
    // never asked), so that first answer, and any about a version before it, is yes.
    bool meta_keys_changed_since(std::uint64_t version, const std::size_t* key_hashes, std::size_t count) const;

    // --- hierarchy ---
    Node* parent() const { return parent_; }
    Node* add_child(std::unique_ptr<Node> child);
    template <typename T>
    T* add(std::unique_ptr<T> child) {
        T* raw = child.get();
        add_child(std::unique_ptr<Node>(child.release()));
        return raw;
    }
    template <typename T, typename... A>
    T* emplace_child(A&&... args) {
        return add(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Detaches a child (exit_tree runs first when inside the tree); null if not a child.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int index);
    int child_count() const { return static_cast<int>(children_.size()); }
    Node* child(int index) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int index_in_parent() const;
    // "a/b/c" relative to this node; ".." climbs. Null when missing.
    Node* get_node(std::string_view path) const;
    template <typename T>
    T* get_node_as(std::string_view path) const { return dynamic_cast<T*>(get_node(path)); }
    Node* find_child(std::string_view name, bool recursive = true) const;
    template <typename T>
    T* find_child_as(std::string_view name, bool recursive = true) const {
        return dynamic_cast<T*>(find_child(name, recursive));
    }
    bool is_ancestor_of(const Node* other) const;
    std::string path() const;
    // Changes whenever a node joins, leaves or moves within this node's subtree, so what is
    // derived from the subtree's shape (a body's collider list) can be kept until it changes.
    std::uint64_t structure_version() const { return structure_version_; }

    // --- tree ---
    bool is_inside_tree() const { return tree_ != nullptr; }
    SceneTree* tree() const { return tree_; }
    bool is_ready() const { return ready_done_; }
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }

    // --- processing ---
    void set_process(bool enabled);
    void set_physics_process(bool enabled);
    bool is_processing() const { return processing_; }
    bool is_physics_processing() const { return physics_processing_; }
    void set_process_priority(int priority);
    void set_physics_process_priority(int priority);
    int process_priority() const { return process_priority_; }
    int physics_process_priority() const { return physics_priority_; }
    void set_process_mode(ProcessMode mode) { process_mode_ = mode; }
    ProcessMode process_mode() const { return process_mode_; }
    // Whether this node's processing runs given the tree's pause state.
    bool can_process() const;

    // --- groups ---
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return groups_; }

    // Signals, named like the events they report.
    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> ready_signal;

    // Dispatch of the per-frame and per-step callbacks (called by SceneTree).
    void run_process(double delta) { process(delta); }
    void run_physics_process(double delta) { physics_process(delta); }

protected:
    // Overridable hooks. enter_tree runs parent first; ready runs children first, once.
    virtual void enter_tree() {}
    virtual void exit_tree() {}
    virtual void ready() {}
    virtual void process(double delta) {}
    virtual void physics_process(double delta) {}

    // Engine-class hooks around enter_tree / exit_tree, so a subclass that overrides the public
    // hooks cannot break what the engine class needs (a body joining its physics world).
    virtual void engine_enter_tree() {}
    virtual void engine_exit_tree() {}

private:
    friend class SceneTree;
    friend class Node3D;
    void propagate_enter_tree(SceneTree* tree);
    // This node's subtree changed shape: it and every ancestor get a new structure version.
    void structure_changed();
    void propagate_ready();
    void propagate_exit_tree();

    std::string name_;
    Record meta_ = Record::object();
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    SceneTree* tree_ = nullptr;
    std::vector<std::string> groups_;
    int process_priority_ = 0;
    int physics_priority_ = 0;
    ProcessMode process_mode_ = ProcessMode::Inherit;
    bool processing_ = false;
    bool physics_processing_ = false;
    bool ready_done_ = false;
    bool queued_free_ = false;
    // Set by Node3D: transform walks ask it instead of casting every node they pass.
    bool spatial_ = false;
    std::uint64_t structure_version_ = 0;
    std::uint64_t meta_version_ = 0;
    // The version at which each key (by hash) last changed.
    struct MetaStamp {
        std::size_t key_hash;
        std::uint64_t version;
    };
    std::vector<MetaStamp> meta_stamps_;
    // Tracking keys since this version + 1 (0: not tracking).
    mutable std::uint64_t meta_stamped_from_ = 0;
    void stamp_meta(std::string_view key);
};

}  // namespace velkstra
