#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/fast_path.hpp"
#include "engine/physics/generic6dof_joint3d.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra {

using namespace physics_detail;

namespace physics_detail {
namespace {

// Material combination (see physics_material.hpp): a rough material counts its friction as
// negative, an absorbent one its bounce.
float signed_friction(const btCollisionObject* object) {
    const BodyState* s = state_of(object);
    const PhysicsMaterial* m = s ? s->material.get() : nullptr;
    if (!m) return 1.0f;
    return m->rough ? -m->friction : m->friction;
}

float signed_bounce(const btCollisionObject* object) {
    const BodyState* s = state_of(object);
    const PhysicsMaterial* m = s ? s->material.get() : nullptr;
    if (!m) return 0.0f;
    return m->absorbent ? -m->bounce : m->bounce;
}

btScalar combine_friction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::abs(std::min(signed_friction(a), signed_friction(b)));
}

btScalar combine_bounce(const btCollisionObject* a, const btCollisionObject* b) {
    return std::clamp(signed_bounce(a) + signed_bounce(b), 0.0f, 1.0f);
}

// Every new or refreshed contact point: replace Bullet's part/triangle numbers by our stable
// shape indices, so the rows after the step can name the colliders.
// A contact on a triangle of a body whose collider is one triangle soup takes the face normal
// where it lies on an edge shared with a neighbour (Bullet's internal-edge correction).
void smooth_internal_edge(btManifoldPoint& cp, const btCollisionObjectWrapper* triangle,
                          const btCollisionObjectWrapper* other, int part, int index) {
    if (!triangle || triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return;
    const btCollisionShape* root = triangle->getCollisionObject()->getCollisionShape();
    if (!root || root->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return;
    // A merged mesh has no shared-edge table and is left as the soups were inside their compound.
    if (!static_cast<const btBvhTriangleMeshShape*>(root)->getTriangleInfoMap()) return;
    btAdjustInternalEdgeContacts(cp, triangle, other, part, index);
}

bool on_contact_added(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                      const btCollisionObjectWrapper* w1, int part1, int index1) {
    smooth_internal_edge(cp, w1, w0, part1, index1);
    smooth_internal_edge(cp, w0, w1, part0, index0);
    cp.m_index0 = shape_index_of(w0);
    cp.m_index1 = shape_index_of(w1);
    return true;
}

// Velocity that carries `from` to `to` in `dt`, with the rotation angle taken from atan2 so that
// the small turns of one step keep their precision.
void kinematic_velocity(const btTransform& from, const btTransform& to, float dt, btVector3& linear, btVector3& angular) {
    linear = (to.getOrigin() - from.getOrigin()) / dt;
    btQuaternion d = to.getRotation() * from.getRotation().inverse();
    d.normalize();
    if (d.w() < 0) d = -d;
    const double x = d.x(), y = d.y(), z = d.z(), w = d.w();
    const double s = std::sqrt(x * x + y * y + z * z);
    if (s < 1e-12) {
        angular.setValue(0, 0, 0);
        return;
    }
    const double rate = 2.0 * std::atan2(s, w) / s / dt;
    angular.setValue(static_cast<float>(x * rate), static_cast<float>(y * rate), static_cast<float>(z * rate));
}

// Runs inside each Bullet step, after Bullet derived the kinematic velocities itself.
void before_tick(btDynamicsWorld* world, btScalar) {
    auto* impl = static_cast<WorldImpl*>(world->getWorldUserInfo());
    for (BodyState* s : impl->bodies) {
        if (s->mode != CollisionObject3D::Mode::Kinematic || !s->in_world) continue;
        s->body->setLinearVelocity(s->kinematic_linear);
        s->body->setAngularVelocity(s->kinematic_angular);
        s->body->setInterpolationLinearVelocity(s->kinematic_linear);
        s->body->setInterpolationAngularVelocity(s->kinematic_angular);
    }
}

void install_callbacks() {
    static const bool installed = [] {
        gContactAddedCallback = on_contact_added;
        gCalculateCombinedFrictionCallback = combine_friction;
        gCalculateCombinedRestitutionCallback = combine_bounce;
        // A body at rest falls asleep after half a second.
        gDeactivationTime = 0.5f;
        return true;
    }();
    (void)installed;
}

}  // namespace

int shape_index_of(const btCollisionObjectWrapper* wrapper) {
    if (!wrapper) return -1;
    const BodyState* s = state_of(wrapper->getCollisionObject());
    if (!s) return -1;
    // A triangle of the merged mesh names its soup by its part.
    auto merged_part = [&]() {
        return wrapper->getCollisionShape() && wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE
                   ? s->merged->shape_of(wrapper->m_partId)
                   : -1;
    };
    if (!s->compound) return s->merged ? merged_part() : s->single_shape;
    // The wrapper just below the root stands for the compound's child.
    const btCollisionObjectWrapper* child = nullptr;
    for (const btCollisionObjectWrapper* w = wrapper; w->m_parent; w = w->m_parent) child = w;
    if (!child) return -1;
    return s->is_merged(child->m_index) ? merged_part() : s->shape_of_child(child->m_index);
}

bool query_accepts(const btCollisionObject* object, std::uint32_t mask, const std::vector<ObjectId>& exclude,
                   bool collide_with_bodies) {
    const BodyState* s = state_of(object);
    if (!s || s->removed || !s->in_world || !collide_with_bodies) return false;
    if ((s->layer & mask) == 0) return false;
    return std::find(exclude.begin(), exclude.end(), s->owner) == exclude.end();
}

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (oa && ob && oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject()) return false;
    const auto la = static_cast<std::uint32_t>(a->m_collisionFilterGroup);
    const auto ma = static_cast<std::uint32_t>(a->m_collisionFilterMask);
    const auto lb = static_cast<std::uint32_t>(b->m_collisionFilterGroup);
    const auto mb = static_cast<std::uint32_t>(b->m_collisionFilterMask);
    return (ma & lb) != 0 || (mb & la) != 0;
}

namespace {
// Read when a world is made, never while it steps.
std::atomic<bool> fast_path_for_new_worlds{true};
}  // namespace

bool fast_path_default() { return fast_path_for_new_worlds.load(std::memory_order_relaxed); }

WorldImpl::WorldImpl(bool fast_path)
    : config(fast_path ? FastPath::configuration() : btDefaultCollisionConstructionInfo()),
      fast(fast_path ? std::make_unique<FastPath>() : nullptr),
      solver(fast ? fast->make_solver() : std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics(fast ? fast->make_world(&dispatcher, &broadphase, solver.get(), &config)
                    : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config)),
      world(*dynamics) {
    install_callbacks();
    if (fast) fast->install(dispatcher, config);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Friction along two tangents, so a resting body resists sliding in every direction.
    world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // The solver stops iterating once a pass changes the velocities along its rows by less than
    // about 3 cm/s in all (the sum of their squares); the next step starts from these impulses.
    world.getSolverInfo().m_leastSquaresResidualThreshold = 1e-3f;
    world.setInternalTickCallback(before_tick, this, true);
}

WorldImpl::~WorldImpl() {
    for (Generic6DOFJoint3D* j : joints) {
        auto& js = WorldAccess::joint_state(*j);
        if (js && js->constraint) world.removeConstraint(js->constraint.get());
    }
    for (auto& js : joint_graveyard)
        if (js->constraint) world.removeConstraint(js->constraint.get());
    for (BodyState* s : bodies)
        if (s->in_world) world.removeRigidBody(s->body.get());
    for (auto& s : graveyard)
        if (s->in_world) world.removeRigidBody(s->body.get());
}

void WorldImpl::update_box(btCollisionObject& object) {
    if (fast) fast->update_box(object);
    else world.updateSingleAabb(&object);
}

}  // namespace physics_detail

// --- node access ---

void WorldAccess::integrate_forces(RigidBody3D& body, double step) { body.integrate_forces(step); }
std::vector<BodyContact>& WorldAccess::contacts(RigidBody3D& body) { return body.contacts_; }
void WorldAccess::save_velocity(RigidBody3D& body, const Vector3& linear, const Vector3& angular) {
    body.linear_velocity_ = linear;
    body.angular_velocity_ = angular;
}
Vector3 WorldAccess::saved_linear_velocity(const RigidBody3D& body) { return body.linear_velocity_; }
Vector3 WorldAccess::saved_angular_velocity(const RigidBody3D& body) { return body.angular_velocity_; }
bool WorldAccess::take_sleep_request(RigidBody3D& body) {
    const bool asked = body.sleeping_;
    body.sleeping_ = false;
    return asked;
}
WorldImpl& WorldAccess::impl(PhysicsWorld& world) { return *world.impl_; }
std::unique_ptr<JointState>& WorldAccess::joint_state(Generic6DOFJoint3D& joint) { return joint.state_; }
void WorldAccess::set_built_transform(CollisionShape3D& shape, const Transform3D& t) { shape.built_transform_ = t; }

void WorldAccess::add_body(PhysicsWorld& world, CollisionObject3D& body) {
    auto& slot = state(body);
    if (slot) return;
    auto s = std::make_unique<BodyState>();
    s->node = &body;
    s->owner = body.instance_id();
    s->mode = body.physics_mode();
    s->material = body.material_;
    world.impl_->bodies.push_back(s.get());
    world.impl_->bodies_dirty = true;
    world.impl_->step_order_dirty = true;
    slot = std::move(s);
    body.world_ = &world;
}

void WorldAccess::remove_body(PhysicsWorld& world, CollisionObject3D& body) {
    auto& slot = state(body);
    body.world_ = nullptr;
    if (!slot) return;
    WorldImpl& w = *world.impl_;
    BodyState* s = slot.get();
    if (auto* rb = dynamic_cast<RigidBody3D*>(&body); rb && s->body)
        save_velocity(*rb, from_bt(s->body->getLinearVelocity()), from_bt(s->body->getAngularVelocity()));
    std::erase(w.bodies, s);
    w.step_order_dirty = true;
    s->node = nullptr;
    if (world.is_stepping()) {
        // Bullet keeps the object until the step is over.
        s->removed = true;
        w.graveyard.push_back(std::move(slot));
        return;
    }
    if (s->body) release_joints_of(w, s->body.get());
    if (s->in_world) w.world.removeRigidBody(s->body.get());
    slot.reset();
}

void WorldAccess::push_transform(PhysicsWorld& world, CollisionObject3D& body) {
    BodyState* s = state(body).get();
    if (!s || !s->body || !s->in_world || s->needs_rebuild) return;  // a rebuild reads the node's pose anyway
    const btTransform t = to_bt(body.global_transform().orthonormalized()) * s->offset;
    btRigidBody& rb = *s->body;
    switch (s->mode) {
        case CollisionObject3D::Mode::Kinematic:
            // The pose at the last step stays as the interpolation pose: the step derives the
            // body's velocity from the move.
            s->motion.pose = t;
            rb.setWorldTransform(t);
            break;
        case CollisionObject3D::Mode::Static:
            rb.setWorldTransform(t);
            rb.setInterpolationWorldTransform(t);
            break;
        case CollisionObject3D::Mode::Rigid:
            rb.setWorldTransform(t);
            rb.setInterpolationWorldTransform(t);
            rb.activate(true);
            break;
    }
    world.impl_->update_box(rb);
}

void WorldAccess::add_joint(PhysicsWorld& world, Generic6DOFJoint3D& joint) {
    auto& joints = world.impl_->joints;
    if (std::find(joints.begin(), joints.end(), &joint) == joints.end()) joints.push_back(&joint);
    world.impl_->joints_dirty = true;
}

void WorldAccess::remove_joint(PhysicsWorld& world, Generic6DOFJoint3D& joint) {
    WorldImpl& w = *world.impl_;
    std::erase(w.joints, &joint);
    auto& js = joint_state(joint);
    if (!js || !js->constraint) return;
    if (world.is_stepping()) {
        auto dead = std::make_unique<JointState>();
        dead->constraint = std::move(js->constraint);
        w.joint_graveyard.push_back(std::move(dead));
    } else {
        w.world.removeConstraint(js->constraint.get());
        js->constraint.reset();
    }
}

void WorldAccess::joints_changed(PhysicsWorld& world) { world.impl_->joints_dirty = true; }
void WorldAccess::body_changed(PhysicsWorld& world) { world.impl_->bodies_dirty = true; }

// --- the world ---

void PhysicsWorld::set_fast_path_default(bool on) { fast_path_for_new_worlds.store(on, std::memory_order_relaxed); }
bool PhysicsWorld::fast_path_default() { return physics_detail::fast_path_default(); }

PhysicsWorld::PhysicsWorld(SceneTree& tree) : tree_(tree), impl_(std::make_unique<WorldImpl>(fast_path_default())) {
    impl_->world.setGravity(to_bt(gravity_));
}

bool PhysicsWorld::fast_path() const { return impl_->fast != nullptr; }

PhysicsWorld::~PhysicsWorld() {
    // Nodes normally left before the tree's services go; any that did not lose their world.
    for (BodyState* s : impl_->bodies)
        if (s->node) WorldAccess::set_world(*s->node, nullptr);
}

int PhysicsWorld::body_count() const { return static_cast<int>(impl_->bodies.size()); }

void PhysicsWorld::set_gravity(const Vector3& gravity) {
    if (!gravity.is_finite()) return;
    gravity_ = gravity;
    impl_->world.setGravity(to_bt(gravity));
    for (BodyState* s : impl_->bodies) {
        if (!s->body || s->mode != CollisionObject3D::Mode::Rigid) continue;
        const float scale = static_cast<RigidBody3D*>(s->node)->gravity_scale();
        s->body->setGravity(to_bt(gravity * scale));
        s->body->activate(true);
    }
}

void PhysicsWorld::flush_changes() {
    if (stepping_) return;
    WorldImpl& w = *impl_;
    if (w.bodies_dirty) {
        w.bodies_dirty = false;
        for (BodyState* s : w.bodies)
            if (s->needs_rebuild && s->node) {
                rebuild_body(w, *s, gravity_);
                w.step_order_dirty = true;
            }
    }
    if (w.joints_dirty) build_joints(w);
}

void PhysicsWorld::physics_step(double delta) {
    if (skip_step_) {
        skip_step_ = false;
        ++skipped_steps_;
        return;
    }
    flush_changes();
    WorldImpl& w = *impl_;
    const float dt = static_cast<float>(delta);
    if (!(dt > 0.0f)) return;
    stepping_ = true;

    // Bodies may leave during the hooks; their states stay alive (graveyard) until the end. The
    // loops below pass over bodies that never move, so only the others are kept, in join order;
    // the list is made again only when a body joins, leaves or is rebuilt, and a still body,
    // never simulated, is marked so then.
    std::vector<BodyState*>& order = w.step_order;
    if (w.step_order_dirty) {
        w.step_order_dirty = false;
        order.clear();
        for (BodyState* s : w.bodies) {
            if (s->mode != CollisionObject3D::Mode::Static) order.push_back(s);
            else s->awake = false;
        }
    }
    auto simulated = [](const BodyState* s) {
        return !s->removed && s->node && s->in_world && s->mode == CollisionObject3D::Mode::Rigid;
    };
    for (BodyState* s : order) s->awake = simulated(s) && s->body->isActive();

    for (BodyState* s : order)
        if (s->awake && !s->removed && s->node) WorldAccess::integrate_forces(*static_cast<RigidBody3D*>(s->node), delta);

    for (BodyState* s : order) {
        if (!s->awake || s->removed || !s->node) continue;
        const auto* rb = static_cast<RigidBody3D*>(s->node);
        const float linear = std::max(0.0f, 1.0f - dt * rb->linear_damp());
        const float angular = std::max(0.0f, 1.0f - dt * rb->angular_damp());
        s->body->setLinearVelocity(s->body->getLinearVelocity() * linear);
        s->body->setAngularVelocity(s->body->getAngularVelocity() * angular);
    }

    for (BodyState* s : order)
        if (!s->removed && s->in_world && s->mode == CollisionObject3D::Mode::Kinematic)
            kinematic_velocity(s->body->getInterpolationWorldTransform(), s->motion.pose, dt, s->kinematic_linear,
                               s->kinematic_angular);

    w.world.stepSimulation(dt, 0, dt);
    ++steps_;

    // Poses back into the nodes, without feeding them back.
    for (BodyState* s : order) {
        if (s->removed || !s->node || !s->in_world || s->mode != CollisionObject3D::Mode::Rigid) continue;
        if (!s->awake && !s->body->isActive()) continue;
        CollisionObject3D& node = *s->node;
        WorldAccess::set_syncing(node, true);
        node.set_global_transform(from_bt(s->body->getWorldTransform() * s->offset.inverse()));
        WorldAccess::set_syncing(node, false);
    }

    // Contact rows of the awake bodies that report them.
    auto reporting = [](BodyState* s) -> RigidBody3D* {
        if (!s || !s->awake || s->removed || !s->node) return nullptr;
        auto* rb = static_cast<RigidBody3D*>(s->node);
        return rb->is_contact_monitor_enabled() ? rb : nullptr;
    };
    for (BodyState* s : order)
        if (RigidBody3D* rb = reporting(s)) WorldAccess::contacts(*rb).clear();
    const int manifolds = w.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        BodyState* a = state_of(m->getBody0());
        BodyState* b = state_of(m->getBody1());
        RigidBody3D* ra = reporting(a);
        RigidBody3D* rbb = reporting(b);
        if (!ra && !rbb) continue;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            // Impulse received by body A; B receives the opposite.
            const btVector3 impulse = cp.m_normalWorldOnB * cp.m_appliedImpulse +
                                      cp.m_lateralFrictionDir1 * cp.m_appliedImpulseLateral1 +
                                      cp.m_lateralFrictionDir2 * cp.m_appliedImpulseLateral2;
            auto add = [&](RigidBody3D* self, BodyState* other, const btCollisionObject* other_object, bool self_is_a) {
                auto& rows = WorldAccess::contacts(*self);
                if (static_cast<int>(rows.size()) >= self->max_contacts_reported()) return;
                BodyContact row;
                row.other = Handle<CollisionObject3D>(other ? other->owner : ObjectId{});
                const float sign = self_is_a ? 1.0f : -1.0f;
                row.impulse = from_bt(impulse) * sign;
                row.normal = from_bt(cp.m_normalWorldOnB) * sign;
                row.self_point = from_bt(self_is_a ? cp.m_positionWorldOnA : cp.m_positionWorldOnB);
                row.point = from_bt(self_is_a ? cp.m_positionWorldOnB : cp.m_positionWorldOnA);
                row.distance = cp.getDistance();
                row.shape = self_is_a ? cp.m_index0 : cp.m_index1;
                row.other_shape = self_is_a ? cp.m_index1 : cp.m_index0;
                if (const btRigidBody* o = btRigidBody::upcast(other_object)) {
                    row.other_linear_velocity = from_bt(o->getLinearVelocity());
                    row.other_angular_velocity = from_bt(o->getAngularVelocity());
                }
                rows.push_back(row);
            };
            if (ra) add(ra, b, m->getBody1(), true);
            if (rbb) add(rbb, a, m->getBody0(), false);
        }
    }

    stepping_ = false;

    // What left during the step goes now: joints first, then the bodies they held.
    for (auto& js : w.joint_graveyard)
        if (js->constraint) w.world.removeConstraint(js->constraint.get());
    w.joint_graveyard.clear();
    for (auto& s : w.graveyard) {
        if (s->body) release_joints_of(w, s->body.get());
        if (s->in_world) w.world.removeRigidBody(s->body.get());
    }
    w.graveyard.clear();
}

}  // namespace velkstra
