#include "engine/core/node3d.hpp"

#include <atomic>
#include <vector>

namespace velkstra {

void Node3D::set_transform(const Transform3D& t) {
    local_ = t;
    invalidate();
}

Node3D* Node3D::parent_3d() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* n = spatial(p)) return n;
    return nullptr;
}

namespace {
std::atomic<std::uint64_t> last_global_version{0};
}  // namespace

void Node3D::refresh_global() const {
    const Node3D* p = top_level_ ? nullptr : parent_3d();
    global_ = p ? p->global_transform() * local_ : local_;
    global_dirty_ = false;
    global_version_ = last_global_version.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Node3D::set_global_transform(const Transform3D& t) {
    const Node3D* p = top_level_ ? nullptr : parent_3d();
    local_ = p ? p->global_transform().affine_inverse() * t : t;
    invalidate();
}

void Node3D::set_position(const Vector3& p) {
    local_.origin = p;
    invalidate();
}

void Node3D::set_global_position(const Vector3& p) {
    Transform3D g = global_transform();
    g.origin = p;
    set_global_transform(g);
}

void Node3D::set_basis(const Basis& b) {
    local_.basis = b;
    invalidate();
}

void Node3D::set_rotation(const Vector3& euler) {
    const Vector3 s = local_.basis.get_scale();
    local_.basis = Basis::from_euler(euler) * Basis::from_scale(s);
    invalidate();
}

void Node3D::set_scale(const Vector3& s) {
    local_.basis = local_.basis.orthonormalized() * Basis::from_scale(s);
    invalidate();
}

void Node3D::look_at(const Vector3& target, const Vector3& up) {
    set_global_transform(Transform3D::looking_at(global_position(), target, up));
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent_3d())
        if (!n->visible_) return false;
    return true;
}

namespace {
std::uint64_t g_visibility_epoch = 0;  // main thread only, like the tree
}  // namespace

std::uint64_t Node3D::visibility_epoch() { return g_visibility_epoch; }

void Node3D::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    ++g_visibility_epoch;
    visibility_changed.emit();
}

void Node3D::set_top_level(bool top_level) {
    if (top_level_ == top_level) return;
    const Transform3D g = global_transform();
    top_level_ = top_level;
    set_global_transform(g);
}

void Node3D::engine_enter_tree() { invalidate(); }

struct Node3D::MoveList {
    struct Entry {
        Node3D* node;
        std::size_t end;  // one past the last entry of this node's subtree
    };
    std::uint64_t shape = 0;  // structure version + 1 the entries were read at, 0 for none
    std::vector<Entry> entries;
    bool busy = false;

    // The order of the walk below: children last to first, each subtree before the next.
    void collect(Node* n) {
        const auto& kids = n->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            Node* c = it->get();
            if (Node3D* c3 = spatial(c)) {
                const std::size_t at = entries.size();
                entries.push_back({c3, 0});
                collect(c);
                entries[at].end = entries.size();
            } else {
                collect(c);
            }
        }
    }
};

Node3D::Node3D(std::string name) : Node(std::move(name)) { spatial_ = true; }

Node3D::~Node3D() = default;

void Node3D::invalidate() {
    global_dirty_ = true;
    global_transform_changed();
    if (children().empty()) return;
    const std::uint64_t shape = structure_version();
    if (!moves_ && walked_shape_ == shape + 1) moves_ = std::make_unique<MoveList>();
    // A move started from a hook while the list is read walks plainly.
    if (!moves_ || moves_->busy) {
        walked_shape_ = shape + 1;
        walk_subtree_moved();
        return;
    }
    MoveList& list = *moves_;
    if (list.shape != shape + 1) {
        list.entries.clear();
        list.collect(this);
        list.shape = shape + 1;
    }
    // top_level can change without a change of shape, so it is read here, as the walk does.
    list.busy = true;
    const std::size_t count = list.entries.size();
    for (std::size_t i = 0; i < count;) {
        const MoveList::Entry& e = list.entries[i];
        Node3D* n3 = e.node;
        if (n3->top_level_) {
            i = e.end;
            continue;
        }
        n3->global_dirty_ = true;
        n3->global_transform_changed();
        ++i;
    }
    list.busy = false;
}

void Node3D::walk_subtree_moved() {
    // Walk the subtree; plain Nodes in between pass the change through. The stack's storage is
    // kept for the next walk (a walk started from a hook takes a fresh one).
    thread_local std::vector<Node*> spare;
    std::vector<Node*> stack;
    stack.swap(spare);
    stack.clear();
    for (const auto& c : children()) stack.push_back(c.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* n3 = spatial(n)) {
            if (n3->top_level_) continue;
            n3->global_dirty_ = true;
            n3->global_transform_changed();
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    spare.swap(stack);
}

}  // namespace velkstra
