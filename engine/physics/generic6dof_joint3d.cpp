/*
 * The joint node stores its settings, and its setters end in changed(), which gives up the current
 * Bullet constraint and reports to the world. build_joints then walks the world's registered
 * joints and makes a constraint for those that lack one and whose bodies are live. The frames
 * measured at the first build stay in the joint's state, so changing limits or springs keeps the
 * original rest placement; only a change of body has them measured again.
 */
#include "engine/physics/generic6dof_joint3d.hpp"

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/physics_world.hpp"

namespace velkstra {

using namespace physics_detail;

Generic6DOFJoint3D::Generic6DOFJoint3D(std::string name) : Node3D(std::move(name)) {}

// Defaulted here because destroying the unique_ptr needs JointState complete, and the header only
// declares it.
Generic6DOFJoint3D::~Generic6DOFJoint3D() = default;

void Generic6DOFJoint3D::set_body_a(CollisionObject3D* body) {
    body_a_ = body ? body->instance_id() : ObjectId{};
    // The stored frames were measured against the previous body; keeping them would pull the new
    // one into the old one's relative placement.
    if (state_) state_->frames_known = false;
    changed();
}

void Generic6DOFJoint3D::set_body_b(CollisionObject3D* body) {
    body_b_ = body ? body->instance_id() : ObjectId{};
    if (state_) state_->frames_known = false;
    changed();
}

void Generic6DOFJoint3D::set_linear_axis(Axis axis, const AxisSettings& settings) {
    linear_[index(axis)] = settings;
    changed();
}

void Generic6DOFJoint3D::set_angular_axis(Axis axis, const AxisSettings& settings) {
    angular_[index(axis)] = settings;
    changed();
}

void Generic6DOFJoint3D::set_linear_limit(Axis axis, float lower, float upper) {
    // Works on a copy of the current settings, so the axis keeps its spring values.
    AxisSettings s = linear_[index(axis)];
    s.limit_enabled = true;
    s.lower = lower;
    s.upper = upper;
    set_linear_axis(axis, s);
}

void Generic6DOFJoint3D::set_angular_limit(Axis axis, float lower, float upper) {
    AxisSettings s = angular_[index(axis)];
    s.limit_enabled = true;
    s.lower = lower;
    s.upper = upper;
    set_angular_axis(axis, s);
}

void Generic6DOFJoint3D::set_exclude_nodes_from_collision(bool exclude) {
    exclude_collision_ = exclude;
    changed();
}

bool Generic6DOFJoint3D::is_active() const { return state_ && state_->constraint; }

void Generic6DOFJoint3D::engine_enter_tree() {
    Node3D::engine_enter_tree();
    world_ = &tree()->service<PhysicsWorld>();
    WorldAccess::add_joint(*world_, *this);
}

void Generic6DOFJoint3D::engine_exit_tree() {
    if (world_) WorldAccess::remove_joint(*world_, *this);
    world_ = nullptr;
}

// Settings changed: the constraint is made again (with the frames it had) before the next step.
void Generic6DOFJoint3D::changed() {
    // Outside a world the setters only store; build_joints reads the values when it makes the
    // constraint.
    if (!world_) return;
    WorldImpl& w = WorldAccess::impl(*world_);
    if (state_ && state_->constraint) {
        // During a step Bullet may still be using the raw pointer, so the constraint is kept alive
        // in the graveyard instead of being destroyed. The move leaves state_->constraint null,
        // which is what makes build_joints create a new one.
        if (world_->is_stepping()) {
            auto dead = std::make_unique<JointState>();
            dead->constraint = std::move(state_->constraint);
            w.joint_graveyard.push_back(std::move(dead));
        } else {
            // Bullet's world does not own the constraint, so it must let go of it before reset()
            // frees it.
            w.world.removeConstraint(state_->constraint.get());
            state_->constraint.reset();
        }
    }
    WorldAccess::joints_changed(*world_);
}

namespace physics_detail {
namespace {

BodyState* live_state(ObjectId id) {
    auto* body = dynamic_cast<CollisionObject3D*>(Object::from_id(id));
    if (!body) return nullptr;
    BodyState* s = WorldAccess::state(*body).get();
    return s && s->in_world && !s->removed ? s : nullptr;
}

void apply_axis(btGeneric6DofSpring2Constraint& c, int axis, const Generic6DOFJoint3D::AxisSettings& a) {
    if (a.limit_enabled) c.setLimit(axis, a.lower, a.upper);
    else c.setLimit(axis, 1.0f, -1.0f);  // lower above upper frees the axis
    c.enableSpring(axis, a.spring_enabled);
    if (a.spring_enabled) {
        c.setStiffness(axis, a.stiffness);
        c.setDamping(axis, a.damping);
        c.setEquilibriumPoint(axis, a.equilibrium);
    }
}

}  // namespace

void build_joints(WorldImpl& w) {
    w.joints_dirty = false;
    for (Generic6DOFJoint3D* j : w.joints) {
        auto& js = WorldAccess::joint_state(*j);
        if (!js) js = std::make_unique<JointState>();
        if (js->constraint) continue;
        BodyState* a = live_state(j->body_a());
        if (!a) continue;
        BodyState* b = nullptr;
        if (j->body_b().is_valid()) {
            b = live_state(j->body_b());
            // A body B that is set but not live makes the joint wait; it does not fall back to
            // tying A to the world. A joint of a body with itself is skipped too.
            if (!b || b == a) continue;
        }
        if (!js->frames_known) {
            // Both frames describe the same world placement. Without rotation, A at x = 2, B at x
            // = 5 and the joint at x = 3 give frame_a x = 1 and frame_b x = -2. Without B, frame_b
            // is the world placement itself.
            const Transform3D frame = j->global_transform().orthonormalized();
            js->frame_a = a->node->global_transform().orthonormalized().inverse() * frame;
            js->frame_b = b ? b->node->global_transform().orthonormalized().inverse() * frame : frame;
            js->frames_known = true;
        }
        // The frames are stored relative to the nodes and taken to the Bullet bodies' own space at
        // each build.
        const btTransform fa = a->offset.inverse() * to_bt(js->frame_a);
        const btTransform fb = b ? b->offset.inverse() * to_bt(js->frame_b) : to_bt(js->frame_b);
        btRigidBody& rb_b = b ? *b->body : btTypedConstraint::getFixedBody();
        js->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, rb_b, fa, fb, RO_XYZ);
        for (int axis = 0; axis < 3; ++axis) {
            apply_axis(*js->constraint, axis, j->linear_axis(static_cast<Axis>(axis)));
            // Bullet numbers the linear axes 0 to 2 and the angular ones 3 to 5, so angular axis 1
            // becomes 4.
            apply_axis(*js->constraint, axis + 3, j->angular_axis(static_cast<Axis>(axis)));
        }
        w.world.addConstraint(js->constraint.get(), j->exclude_nodes_from_collision());
        // A sleeping body would not respond to the new constraint.
        a->body->activate(true);
        if (b) b->body->activate(true);
    }
}

}  // namespace physics_detail
}  // namespace velkstra
