/*
 * Keeps a tree of owned nodes and tells the SceneTree when members, groups or processing order
 * change. Attaching links the child, raises the structure versions up to the root, and inside a
 * tree runs an enter pass and then a ready pass over the new subtree. Detaching runs the exit pass
 * first, while the links still stand. Metadata writes raise a separate version, with optional
 * stamps per key so that readers can keep parsed values.
 */
#include "engine/core/node.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/core/scene_tree.hpp"

namespace velkstra {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children go first, deepest first; none of them is in a tree by now (remove_child or the
    // tree's teardown ran exit_tree), so no notification runs on a half-destroyed object.
    while (!children_.empty()) children_.pop_back();
}

const Record& Node::get_meta(std::string_view key) const {
    // One shared null serves every missing key, so the returned reference never points at a
    // temporary. A stored null looks the same here; has_meta tells the two apart.
    static const Record null_record;
    const auto it = meta_.find(key);
    return it == meta_.end() ? null_record : *it;
}

Record Node::get_meta(std::string_view key, const Record& fallback) const {
    const auto it = meta_.find(key);
    return it == meta_.end() ? fallback : *it;
}

namespace {

// The same scalar, bit for bit (a float's sign of zero included): writing it changes nothing.
bool same_scalar(const Record& a, const Record& b) {
    // The type counts too: replacing integer 1 with float 1.0 is a change.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Record::value_t::boolean: return a.get<bool>() == b.get<bool>();
    case Record::value_t::number_integer: return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Record::value_t::number_unsigned: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Record::value_t::number_float: {
        const double x = a.get<double>(), y = b.get<double>();
        // Comparing bytes makes a NaN equal to the same NaN, so rewriting it is no change; ==
        // would report one every time.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Record::value_t::string: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    // Lists, maps and null count as changed on every write, which avoids a deep comparison at the
    // price of a new version even for equal content.
    default: return false;
    }
}

}  // namespace

void Node::set_meta(std::string_view key, Record value) {
    // Cars rewrite a few keys every step, mostly with the value they hold: no key string is
    // made for a key that exists, and an unchanged value leaves the version as it is.
    if (auto it = meta_.find(key); it != meta_.end()) {
        if (same_scalar(*it, value)) return;
        *it = std::move(value);
    } else {
        meta_[std::string(key)] = std::move(value);
    }
    ++meta_version_;
    stamp_meta(key);
}

void Node::remove_meta(std::string_view key) {
    if (meta_.erase(std::string(key)) > 0) {
        ++meta_version_;
        stamp_meta(key);
    }
}

std::size_t Node::meta_key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

void Node::stamp_meta(std::string_view key) {
    // Callers raise meta_version_ first, so the stamp below carries the version that the change
    // produced.
    if (meta_stamped_from_ == 0) return;
    const std::size_t hash = meta_key_hash(key);
    // One entry per key hash is updated in place, so the list grows with the number of distinct
    // keys changed, not with the number of writes.
    for (MetaStamp& s : meta_stamps_)
        if (s.key_hash == hash) {
            s.version = meta_version_;
            return;
        }
    meta_stamps_.push_back({hash, meta_version_});
}

bool Node::meta_keys_changed_since(std::uint64_t version, const std::size_t* key_hashes, std::size_t count) const {
    if (version >= meta_version_) return false;
    if (meta_stamped_from_ == 0) {
        // Tracking starts with the next write. Asked at version 7 about version 5, this stores 8
        // and answers yes. If a key then changes, it is stamped 8: a question about version 7 is
        // answered from the stamps, while one about version 6 is still yes because the write that
        // made 7 was not tracked.
        meta_stamped_from_ = meta_version_ + 1;
        return true;
    }
    if (version + 1 < meta_stamped_from_) return true;
    for (const MetaStamp& s : meta_stamps_) {
        if (s.version <= version) continue;
        for (std::size_t i = 0; i < count; ++i)
            if (key_hashes[i] == s.key_hash) return true;
    }
    return false;
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child || child.get() == this || child->parent_) return nullptr;
    Node* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    structure_changed();
    if (tree_) {
        // The whole subtree enters before any ready runs, so a ready hook finds its descendants
        // already in the tree.
        raw->propagate_enter_tree(tree_);
        raw->propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto find = [&] { return std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; }); };
    if (!child || find() == children_.end()) return nullptr;
    if (tree_) child->propagate_exit_tree();
    // Search again: exit_tree handlers may have reordered or removed children.
    const auto it = find();
    // A handler has already detached the child, so there is nothing left to hand over.
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    structure_changed();
    return owned;
}

void Node::move_child(Node* child, int index) {
    const auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    // The index counts positions after the child was taken out: moving A to 2 in A B C D gives B C
    // A D. Values outside the range go to the nearest end.
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    children_.insert(children_.begin() + index, std::move(owned));
    structure_changed();
    if (tree_) tree_->mark_order_dirty();
}

void Node::structure_changed() {
    // Descendants keep their versions, since the shape below them is the same.
    for (Node* n = this; n; n = n->parent_) ++n->structure_version_;
}

Node* Node::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int Node::index_in_parent() const {
    if (!parent_) return -1;
    for (int i = 0; i < parent_->child_count(); ++i)
        if (parent_->child(i) == this) return i;
    return -1;
}

Node* Node::get_node(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b", a leading slash still starts at this
        // node, and an empty path returns the node itself.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Climbing above the root gives null, which ends the loop and is returned.
            current = current->parent_;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : current->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    // Direct children win over deeper ones, but then each child's subtree is searched completely
    // before the next: a match at A/x/name is found before one at B/name.
    if (recursive)
        for (const auto& c : children_)
            if (Node* found = c->find_child(name, true)) return found;
    return nullptr;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

std::string Node::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

void Node::queue_free() {
    if (queued_free_) return;
    queued_free_ = true;
    // Outside a tree only the flag is set; propagate_enter_tree queues the node when it later
    // enters one.
    if (tree_)
        tree_->queue_delete(this);
}

void Node::set_process(bool enabled) {
    if (processing_ == enabled) return;
    processing_ = enabled;
    if (tree_) tree_->mark_order_dirty();
}

void Node::set_physics_process(bool enabled) {
    if (physics_processing_ == enabled) return;
    physics_processing_ = enabled;
    if (tree_) tree_->mark_order_dirty();
}

void Node::set_process_priority(int priority) {
    process_priority_ = priority;
    if (tree_) tree_->mark_order_dirty();
}

void Node::set_physics_process_priority(int priority) {
    physics_priority_ = priority;
    if (tree_) tree_->mark_order_dirty();
}

bool Node::can_process() const {
    if (!tree_) return false;
    ProcessMode mode = process_mode_;
    // The nearest ancestor with a mode of its own decides. If none up to the root has one, Inherit
    // remains and behaves like Pausable.
    for (const Node* p = parent_; mode == ProcessMode::Inherit && p; p = p->parent_) mode = p->process_mode_;
    switch (mode) {
        case ProcessMode::Disabled: return false;
        case ProcessMode::Always: return true;
        case ProcessMode::WhenPaused: return tree_->is_paused();
        case ProcessMode::Inherit:
        case ProcessMode::Pausable: return !tree_->is_paused();
    }
    return true;
}

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    // The node keeps its own list, so membership survives leaving the tree and is registered again
    // on entering.
    groups_.push_back(group);
    if (tree_) tree_->group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    const auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    groups_.erase(it);
    if (tree_) tree_->group_remove(group, this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void Node::propagate_enter_tree(SceneTree* tree) {
    tree_ = tree;
    // Groups are registered before the hooks run, so a group added inside enter_tree registers
    // itself and is not added twice.
    for (const auto& g : groups_) tree->group_add(g, this);
    tree->mark_order_dirty();
    if (queued_free_) tree->queue_delete(this);
    engine_enter_tree();
    enter_tree();
    tree_entered.emit();
    tree->node_entered(this);
    // Index loop: enter_tree of a child may add siblings.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_enter_tree(tree);
}

void Node::propagate_ready() {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
    if (!ready_done_ && tree_) {
        // Set before the call, so a nested ready pass cannot run the hook again. Leaving the tree
        // does not clear it, so a node that returns gets enter_tree again but not ready.
        ready_done_ = true;
        ready();
        ready_signal.emit();
    }
}

void Node::propagate_exit_tree() {
    for (std::size_t i = children_.size(); i-- > 0;)
        if (i < children_.size()) children_[i]->propagate_exit_tree();
    tree_exiting.emit();
    exit_tree();
    engine_exit_tree();
    if (tree_) {
        for (const auto& g : groups_) tree_->group_remove(g, this);
        tree_->mark_order_dirty();
        tree_->node_exited();
    }
    // Cleared last, so the exit hooks and signal above can still reach the tree.
    tree_ = nullptr;
}

}  // namespace velkstra
