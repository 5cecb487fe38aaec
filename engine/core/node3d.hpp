// Node3D: a node with a local transform in its nearest Node3D ancestor's frame (or the world when
// it has none, or when it is top-level). The global transform is cached and recomputed lazily;
// a change marks the whole subtree dirty and tells each Node3D through global_transform_changed().
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/node.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra {

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D");
    ~Node3D() override;

    const Transform3D& transform() const { return local_; }
    void set_transform(const Transform3D& t);
    // Inline, so a caller that reads a part of it (a position, an axis) copies only that part.
    Transform3D global_transform() const {
        if (global_dirty_) refresh_global();
        return global_;
    }
    void set_global_transform(const Transform3D& t);
    // Changes each time the global transform is worked out afresh, and only then; drawn from one
    // counter for all nodes and never 0. What is derived from a node's global transform can be kept
    // for the number it was derived at: while the number holds, so does the transform.
    std::uint64_t global_version() const {
        if (global_dirty_) refresh_global();
        return global_version_;
    }

    Vector3 position() const { return local_.origin; }
    void set_position(const Vector3& p);
    Vector3 global_position() const {
        if (global_dirty_) refresh_global();
        return global_.origin;
    }
    void set_global_position(const Vector3& p);
    Basis basis() const { return local_.basis; }
    void set_basis(const Basis& b);
    // Euler angles (x pitch, y yaw, z roll) of the local basis, applied Y * X * Z.
    Vector3 rotation() const { return local_.basis.get_euler(); }
    void set_rotation(const Vector3& euler);
    Vector3 scale() const { return local_.basis.get_scale(); }
    void set_scale(const Vector3& s);

    void translate(const Vector3& offset) { set_position(local_.origin + offset); }
    void rotate_y(float angle) { set_basis(Basis(Vector3::up(), angle) * local_.basis); }
    void look_at(const Vector3& target, const Vector3& up = Vector3::up());

    bool is_visible() const { return visible_; }
    // True when this node and every Node3D ancestor are visible.
    bool is_visible_in_tree() const;
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Changes whenever any Node3D is shown or hidden, so what a walk that skips hidden branches
    // found can be kept until then (with the tree's shape).
    static std::uint64_t visibility_epoch();

    bool is_top_level() const { return top_level_; }
    void set_top_level(bool top_level);

    // Nearest Node3D ancestor, or null.
    Node3D* parent_3d() const;

    // Local point to global and back.
    Vector3 to_global(const Vector3& local) const { return global_transform().xform(local); }
    Vector3 to_local(const Vector3& global) const { return global_transform().affine_inverse().xform(global); }

    Signal<> visibility_changed;

protected:
    // The global transform changed (own change or an ancestor's). Bodies and visuals sync here.
    virtual void global_transform_changed() {}
    void engine_enter_tree() override;

private:
    struct MoveList;
    void invalidate();
    void walk_subtree_moved();
    void refresh_global() const;
    static Node3D* spatial(Node* n) { return n->spatial_ ? static_cast<Node3D*>(n) : nullptr; }

    Transform3D local_;
    mutable Transform3D global_;
    mutable std::uint64_t global_version_ = 0;
    mutable bool global_dirty_ = true;
    bool visible_ = true;
    bool top_level_ = false;
    // A node moved again and again (a car, the trailer) keeps its subtree's Node3Ds in walk
    // order until the subtree changes shape; made on the second move at one shape so the many
    // nodes placed once keep nothing.
    std::unique_ptr<MoveList> moves_;
    std::uint64_t walked_shape_ = 0;  // structure version + 1 of the last plain walk, 0 for none
};

}  // namespace velkstra
