/*
 * Drives the frame loop over cached node lists sorted by priority, and holds back deferred calls,
 * frees and scene changes until flush. iteration turns a variable frame time into fixed steps
 * through an accumulator, while step_physics pairs each fixed step with one process pass. Groups,
 * queues and order entries keep object ids, so a node freed in the meantime is found missing by
 * lookup. Both loops flush after the services' frame_end, so queued work sees a finished frame.
 */
#include "engine/core/scene_tree.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"

namespace velkstra {
namespace {

// Depth-first order of the nodes that have the given flag, stably sorted by priority.
void collect(Node* node, bool physics, std::vector<std::pair<int, Node*>>& out) {
    // Only the processing flag decides membership here; can_process is asked when the node's turn
    // comes, so its answer may change without a rebuild.
    if (physics ? node->is_physics_processing() : node->is_processing())
        out.emplace_back(physics ? node->physics_process_priority() : node->process_priority(), node);
    for (const auto& c : node->children()) collect(c.get(), physics, out);
}

std::vector<SceneTree::OrderEntry> ordered(Node* root, bool physics) {
    std::vector<std::pair<int, Node*>> found;
    collect(root, physics, found);
    // Stability keeps tree order among equals: priorities 0, -1, 0 in tree order run as second,
    // first, third.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SceneTree::OrderEntry> entries;
    entries.reserve(found.size());
    for (const auto& [priority, node] : found) entries.push_back({node->instance_id(), node});
    return entries;
}

}  // namespace

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) { root_->propagate_enter_tree(this); }

SceneTree::~SceneTree() {
    // Work still queued runs now, while the nodes and services it may use exist.
    flush();
    // Exit notifications run while every node is still whole, then the tree is destroyed
    // before the services it may still refer to.
    root_->propagate_exit_tree();
    root_.reset();
    pending_scene_.reset();
    services_.clear();
}

void SceneTree::change_scene(std::unique_ptr<Node> scene) {
    // A later call in the same frame replaces the earlier scene, which is destroyed unused. The
    // separate flag lets a null scene count as a request too: it removes the current scene.
    pending_scene_ = std::move(scene);
    scene_change_pending_ = true;
}

Node* SceneTree::set_current_scene_now(std::unique_ptr<Node> scene) {
    if (Node* old = current_scene_.get()) {
        if (old->parent()) old->parent()->remove_child(old);  // destroyed here
    }
    current_scene_.reset();
    if (!scene) return nullptr;
    Node* raw = root_->add_child(std::move(scene));
    current_scene_ = Handle<Node>(raw);
    return raw;
}

Node* SceneTree::add_global(std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    Node* raw = node.get();
    root_->add_child(std::move(node));
    // Globals sit before the current scene, as autoloads do.
    if (Node* scene = current_scene_.get()) root_->move_child(raw, scene->index_in_parent());
    return raw;
}

Node* SceneTree::global(std::string_view name) const {
    for (const auto& c : root_->children())
        if (c->name() == name && c.get() != current_scene_.get()) return c.get();
    return nullptr;
}

std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) const {
    std::vector<Node*> out;
    const auto it = groups_.find(std::string(group));
    if (it == groups_.end()) return out;
    // Members come back in the order they joined the group. Ids of freed nodes, and nodes outside
    // the tree, are passed over.
    for (const ObjectId id : it->second)
        if (auto* node = dynamic_cast<Node*>(Object::from_id(id)); node && node->is_inside_tree()) out.push_back(node);
    return out;
}

void SceneTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) {
    for (Node* n : nodes_in_group(group)) {
        if (Object::from_id(n->instance_id()) == n) fn(n);  // a call may free a later member
    }
}

Node* SceneTree::first_node_in_group(std::string_view group) const {
    const auto nodes = nodes_in_group(group);
    return nodes.empty() ? nullptr : nodes.front();
}

void SceneTree::call_deferred(std::function<void()> fn) { deferred_.emplace_back(ObjectId{}, std::move(fn)); }

void SceneTree::call_deferred(const Object* owner, std::function<void()> fn) {
    deferred_.emplace_back(owner ? owner->instance_id() : ObjectId{}, std::move(fn));
}

// Storing the id makes a second request for the same node harmless: once the first has freed it,
// the lookup in flush gives null.
void SceneTree::queue_delete(Node* node) { delete_queue_.push_back(node->instance_id()); }

void SceneTree::group_add(const std::string& group, Node* node) {
    auto& members = groups_[group];
    if (std::find(members.begin(), members.end(), node->instance_id()) == members.end())
        members.push_back(node->instance_id());
}

void SceneTree::group_remove(const std::string& group, Node* node) {
    const auto it = groups_.find(group);
    if (it == groups_.end()) return;
    std::erase(it->second, node->instance_id());
}

void SceneTree::rebuild_order() {
    process_order_ = ordered(root_.get(), false);
    physics_order_ = ordered(root_.get(), true);
    order_dirty_ = false;
}

void SceneTree::rebuild_service_order() {
    service_order_.clear();
    // The map has no defined order, so services of equal priority run in no promised order; give
    // them different priorities where it matters.
    for (auto& [key, s] : services_) service_order_.push_back(s.get());
    std::stable_sort(service_order_.begin(), service_order_.end(),
                     [](const TreeService* a, const TreeService* b) { return a->service_priority() < b->service_priority(); });
}

Node* SceneTree::still_there(const OrderEntry& entry) const {
    // Until the tree changes, every node of the order is alive and in the tree where it was
    // found (leaving the tree or a processing flag changing marks the order dirty); after a change
    // within the pass, each later node is looked up by its id before it runs.
    if (!order_dirty_) return entry.node;
    return Object::from_id(entry.id) == entry.node ? entry.node : nullptr;
}

void SceneTree::run_process(double delta) {
    if (order_dirty_) rebuild_order();
    // Indexed, not iterated: a pass nested in this one may rebuild the order.
    for (std::size_t i = 0; i < process_order_.size(); ++i) {
        // A change during the pass does not rebuild the list: nodes added now wait for a later
        // pass, and removed ones are skipped.
        Node* node = still_there(process_order_[i]);
        if (node && node->is_inside_tree() && node->is_processing() && node->can_process()) node->run_process(delta);
    }
    ++process_frames_;
}

void SceneTree::run_physics_step() {
    const std::uint64_t started = clock::monotonic_usec();
    if (order_dirty_) rebuild_order();
    in_physics_step_ = true;
    for (std::size_t i = 0; i < physics_order_.size(); ++i) {
        Node* node = still_there(physics_order_[i]);
        if (node && node->is_inside_tree() && node->is_physics_processing() && node->can_process())
            node->run_physics_process(PHYSICS_DELTA);
    }
    // Pausing stops the services outright, whereas nodes are still visited and can_process decides
    // for each.
    if (!paused_) {
        // A copy, because a service created during a step rebuilds service_order_ and would
        // invalidate the iteration.
        const auto services = service_order_;
        for (TreeService* s : services) s->physics_step(PHYSICS_DELTA);
    }
    in_physics_step_ = false;
    ++physics_frames_;
    const std::uint64_t ended = clock::monotonic_usec();
    // The comparison keeps the unsigned subtraction from wrapping to a huge value.
    last_physics_step_seconds_ = ended > started ? static_cast<double>(ended - started) / 1e6 : 0.0;
}

void SceneTree::flush() {
    // Deferred calls may queue more deferred calls or frees; run until quiet (bounded).
    for (int round = 0; round < 64 && (!deferred_.empty() || !delete_queue_.empty() || scene_change_pending_); ++round) {
        // The list is taken out first, so calls queued by these calls land in a fresh one and run
        // next round. An unowned call carries an invalid id and always runs; an owned one needs
        // its owner alive.
        auto calls = std::move(deferred_);
        deferred_.clear();
        for (auto& [owner, fn] : calls)
            if (!owner.is_valid() || Object::from_id(owner)) fn();

        auto doomed = std::move(delete_queue_);
        delete_queue_.clear();
        for (const ObjectId id : doomed) {
            auto* node = static_cast<Node*>(Object::from_id(id));
            // The node may have gone with a parent freed earlier in this list. The root is never
            // freed here.
            if (!node || node == root_.get()) continue;
            if (Node* parent = node->parent()) {
                std::unique_ptr<Node> owned = parent->remove_child(node);
                owned.reset();
            }
        }

        if (scene_change_pending_) {
            // Lowered before the swap, so a change_scene made while scenes are exchanged is kept
            // for the next round.
            scene_change_pending_ = false;
            set_current_scene_now(std::move(pending_scene_));
        }
    }
}

bool SceneTree::iteration(double frame_delta) {
    // Written as a negation so that NaN becomes 0 as well as negative values.
    if (!(frame_delta >= 0.0)) frame_delta = 0.0;
    if (input_poller_) input_poller_();
    run_process(frame_delta);
    accumulator_ += frame_delta;
    int steps = 0;
    // The small tolerance lets a sum that rounding left just short of 1/60 still count as a step.
    // A delta of 0.05 gives three steps; the tiny negative remainder this may leave is set to 0
    // below.
    while (accumulator_ + 1e-9 >= PHYSICS_DELTA && steps < max_steps_per_frame_) {
        accumulator_ -= PHYSICS_DELTA;
        run_physics_step();
        ++steps;
    }
    // A long stall drops the backlog instead of spiralling.
    if (steps == max_steps_per_frame_ && accumulator_ > PHYSICS_DELTA) accumulator_ = 0.0;
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    for (TreeService* s : std::vector<TreeService*>(service_order_)) s->frame_end(frame_delta);
    flush();
    if (frame_drawer_) {
        frame_drawer_(frame_delta);
        frame_drawn.emit();
    }
    return !quit_requested_;
}

// Leaves accumulator_ alone and calls no frame drawer. A quit request ends it before the next
// step.
void SceneTree::step_physics(int steps) {
    for (int i = 0; i < steps && !quit_requested_; ++i) {
        if (input_poller_) input_poller_();
        run_process(PHYSICS_DELTA);
        run_physics_step();
        for (TreeService* s : std::vector<TreeService*>(service_order_)) s->frame_end(PHYSICS_DELTA);
        flush();
    }
}

}  // namespace velkstra
