#include "engine/core/node3d.hpp"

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

Transform3D Node3D::global_transform() const {
    if (global_dirty_) {
        const Node3D* p = top_level_ ? nullptr : parent_3d();
        global_ = p ? p->global_transform() * local_ : local_;
        global_dirty_ = false;
    }
    return global_;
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

void Node3D::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    visibility_changed.emit();
}

void Node3D::set_top_level(bool top_level) {
    if (top_level_ == top_level) return;
    const Transform3D g = global_transform();
    top_level_ = top_level;
    set_global_transform(g);
}

void Node3D::engine_enter_tree() { invalidate(); }

void Node3D::invalidate() {
    global_dirty_ = true;
    global_transform_changed();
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
