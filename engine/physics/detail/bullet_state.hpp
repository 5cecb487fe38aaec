// Private to engine/physics: the Bullet side of shapes, bodies, joints and the world. Only the
// physics module's .cpp files include this; no public header does.
#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/physics/body_contact.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/physics_material.hpp"
#include "engine/physics/physics_query.hpp"

namespace velkstra {
class CollisionShape3D;
class RigidBody3D;
class Generic6DOFJoint3D;
}

namespace velkstra::physics_detail {

inline btVector3 to_bt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btMatrix3x3 to_bt(const Basis& b) {
    return btMatrix3x3(b.rows[0].x, b.rows[0].y, b.rows[0].z, b.rows[1].x, b.rows[1].y, b.rows[1].z, b.rows[2].x,
                       b.rows[2].y, b.rows[2].z);
}
inline Basis from_bt(const btMatrix3x3& m) {
    return Basis(from_bt(m.getRow(0)), from_bt(m.getRow(1)), from_bt(m.getRow(2)));
}
inline btTransform to_bt(const Transform3D& t) { return btTransform(to_bt(t.basis), to_bt(t.origin)); }
inline Transform3D from_bt(const btTransform& t) { return Transform3D(from_bt(t.getBasis()), from_bt(t.getOrigin())); }

// A Bullet shape built from a Shape3D resource, with the storage it points into.
// A triangle soup's faces in short: equal keys, equal faces (a 128-bit mix of every coordinate).
struct SoupKey {
    std::uint64_t first = 0, second = 0;
    std::size_t triangles = 0;
    bool backface_collision = false;
    bool operator==(const SoupKey& o) const {
        return first == o.first && second == o.second && triangles == o.triangles &&
               backface_collision == o.backface_collision;
    }
};

struct BuiltShape {
    std::unique_ptr<btTriangleMesh> mesh;  // triangle soups only; outlives the shape over it
    std::unique_ptr<btCollisionShape> shape;
    // Triangle soups only: which triangle edges are shared, so contacts on an internal edge take
    // the face normal (a car sliding over a flat mesh does not hop at every edge). Made on first
    // use by with_internal_edges: the correction applies only where the soup is a body's lone
    // collider, and a soup inside a compound never needs it.
    mutable std::unique_ptr<btTriangleInfoMap> edges;
    bool concave = false;
    bool backface_collision = true;
    float volume = 0.0f;  // of the local bounds; shares a body's mass among its shapes
    SoupKey faces_key;    // triangle soups only
};

// Gives a triangle soup its shared-edge table (once; a no-op for other shapes) and returns it.
const BuiltShape& with_internal_edges(const BuiltShape& built);
// Gives a triangle soup its own bounding-volume tree (once; a no-op for other shapes). A soup
// gets it only where it collides on its own: soups merged into their body's mesh never need it.
const BuiltShape& with_tree(const BuiltShape& built);

// The triangle soups of a body that never moves, joined into one mesh with one tree, one part per
// soup. Car parts then meet the ground in one walk per part instead of one per part and soup, and
// one contact manifold replaces several overlapping ones.
struct MergedSoup {
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::shared_ptr<btOptimizedBvh> tree;  // the mesh's tree, perhaps shared with an earlier match's
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::vector<std::vector<float>> moved;  // vertices of soups placed off the body's origin
    std::vector<int> part_shape;            // part -> shape index
    std::vector<const BuiltShape*> part_built;  // part -> its soup
    const BuiltShape* soup(int part) const {
        return part >= 0 && part < static_cast<int>(part_built.size()) ? part_built[static_cast<std::size_t>(part)] : nullptr;
    }
    int shape_of(int part) const {
        return part >= 0 && part < static_cast<int>(part_shape.size()) ? part_shape[static_cast<std::size_t>(part)] : -1;
    }
};

// Gives a merged mesh (built without a tree) the tree of its triangles: one kept from an earlier
// mesh with the very same triangles, or else a new one, kept for the next (soup_tree_cache.cpp).
// `key` names the triangles: the merged soups' keys and placements in order.
std::shared_ptr<btOptimizedBvh> give_soup_tree(btBvhTriangleMeshShape& shape, const SoupKey& key);
// Gives a triangle mesh, before a shape is made over it, the box the shape would otherwise find
// with six searches over every triangle: the same box, in one pass (soup_tree_cache.cpp). A mesh
// with a vertex too far for those searches keeps none, and its shape searches as before.
void premake_soup_box(const btTriangleIndexVertexArray& mesh);
// The quantised tree Bullet's btOptimizedBvh::build makes of `triangles` within that box, node for
// node, made several times faster (soup_tree_cache.cpp); null for a mesh without triangles.
std::shared_ptr<btOptimizedBvh> build_soup_tree(btStridingMeshInterface& triangles, const btVector3& aabb_min,
                                                const btVector3& aabb_max);
// The key of a mesh merged from soups, each with its placement, in this order.
void add_to_merged_key(SoupKey& merged, const SoupKey& soup, const Transform3D& placement);
// How many such trees the process has built, for the tests.
std::size_t soup_trees_built();

// Built triangle soups kept by their faces, so the next match on a track gets back the soup with
// its tree and shared-edge table instead of making them again (soup_tree_cache.cpp). A kept soup
// may serve several bodies and worlds at once; it never changes once made, but for the tree and
// edge table made on first use under `soup_lock`.
SoupKey soup_key(const std::vector<Vector3>& faces, bool backface_collision);
std::shared_ptr<BuiltShape> kept_soup(const SoupKey& key);
void keep_soup(const SoupKey& key, const std::shared_ptr<BuiltShape>& soup);
std::mutex& soup_lock();

// The pose a kinematic body is moved to; Bullet reads it at the step to derive the velocity.
class KinematicMotionState : public btMotionState {
public:
    void getWorldTransform(btTransform& out) const override { out = pose; }
    void setWorldTransform(const btTransform& in) override { pose = in; }
    btTransform pose = btTransform::getIdentity();
};

struct BodyState {
    CollisionObject3D* node = nullptr;  // null once the node let go of this state
    ObjectId owner;
    CollisionObject3D::Mode mode = CollisionObject3D::Mode::Static;
    std::unique_ptr<btRigidBody> body;
    KinematicMotionState motion;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;                                   // stands in while a body has no collider
    std::vector<std::shared_ptr<const BuiltShape>> parts;  // keeps the colliders' shapes alive
    std::vector<const BuiltShape*> child_part;            // compound child index -> its shape (null: merged)
    std::vector<int> child_shape;                         // compound child index -> shape index
    std::vector<int> concave_children;                    // compound child indices of triangle soups
    int single_shape = -1;                                // shape index when the root is not a compound
    const BuiltShape* single_part = nullptr;
    // Static and kinematic bodies with several soups: their merged mesh, which is the root when
    // the body has no other collider (merged_child -1) or else compound child `merged_child`.
    std::unique_ptr<MergedSoup> merged;
    int merged_child = -1;
    PhysicsMaterialRef material;
    // Bullet's frame of the body in the node's frame: the centre of mass of a rigid body, or the
    // placement of the lone triangle soup of a static body without a compound.
    btTransform offset = btTransform::getIdentity();
    Vector3 inertia{1, 1, 1};
    std::uint32_t layer = 1;
    std::uint32_t mask = 1;
    bool in_world = false;
    bool needs_rebuild = true;
    bool removed = false;  // left the world during a step; destroyed after it
    bool awake = false;    // simulated in the current step
    std::uint64_t build = 0;  // which (re)build of the world made the body's colliders; never reused
    // Kinematic only: the velocity this step's move implies, worked out before Bullet's own
    // estimate (whose small-angle rotation loses precision in single floats) and put in its place.
    btVector3 kinematic_linear{0, 0, 0};
    btVector3 kinematic_angular{0, 0, 0};
    // Still compounds met by the fast path's batches of rays: how many batches to let walk it
    // before asking again whether it lies apart from a batch, and how many the last such pause
    // was (it doubles while the parts keep being near, as an arena's floor always is).
    std::uint16_t rays_apart_wait = 0;
    std::uint16_t rays_apart_pause = 0;

    // Shape index of a hit reported by compound child `child` (or of the root shape when -1).
    int shape_of_child(int child) const {
        if (!compound) return single_shape;
        return child >= 0 && child < static_cast<int>(child_shape.size()) ? child_shape[static_cast<std::size_t>(child)] : -1;
    }
    // Whether compound child `child` (-1: the root) is the merged mesh, whose hits name their soup
    // by the part of the triangle.
    bool is_merged(int child) const { return merged && (compound ? child >= 0 && child == merged_child : true); }
};

inline BodyState* state_of(const btCollisionObject* object) {
    return object ? static_cast<BodyState*>(object->getUserPointer()) : nullptr;
}

struct JointState {
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool frames_known = false;
    Transform3D frame_a;  // joint frame in body A's node frame
    Transform3D frame_b;  // in body B's node frame (or the world)
    bool removed = false;
};

// Pair filter: the layer/mask rule, and no contacts between two bodies that never move.
struct LayerFilter : public btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

class FastPath;

// Whether worlds made from now on take the fast path (fast_path/): on unless turned off.
bool fast_path_default();

struct WorldImpl {
    // `fast_path`: with the fast path's replacements of Bullet's inner loops (fast_path/), or on
    // Bullet's own collision algorithms, solver, world and ray walk.
    explicit WorldImpl(bool fast_path = fast_path_default());
    ~WorldImpl();
    btDefaultCollisionConfiguration config;
    // The fast path's algorithms, solver and world, null on stock Bullet. It outlives the
    // dispatcher and the world that call into it.
    std::unique_ptr<FastPath> fast;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    btDiscreteDynamicsWorld& world;  // *dynamics
    LayerFilter filter;

    std::vector<BodyState*> bodies;  // in join order; states are owned by their nodes
    std::vector<BodyState*> step_order;  // physics_step's list of the bodies that may move
    // Whether step_order is out of date: a body joined or left, or was rebuilt (which may change
    // its mode). Kept between steps so that a step reads the states of bodies that never move
    // (most of a track) only when the list changes.
    bool step_order_dirty = true;
    std::vector<std::unique_ptr<BodyState>> graveyard;  // left during a step
    std::vector<Generic6DOFJoint3D*> joints;
    std::vector<std::unique_ptr<JointState>> joint_graveyard;
    bool joints_dirty = false;
    bool bodies_dirty = false;  // some body waits for a rebuild
    std::uint64_t body_builds = 0;  // bodies (re)built so far
    // The query of intersect_ray's point-to-point form, kept so that its exclusion list reuses
    // its storage instead of being allocated for every ray.
    RayQuery point_ray;

    // Bullet's updateSingleAabb for a body moved by its node (the fast world's own on the fast path).
    void update_box(btCollisionObject& object);
};

// Shape index of the collider a contact or query wrapper stands for (-1 when unknown).
int shape_index_of(const btCollisionObjectWrapper* wrapper);
// Whether a query with these settings may touch the object.
bool query_accepts(const btCollisionObject* object, std::uint32_t mask, const std::vector<ObjectId>& exclude,
                   bool collide_with_bodies);
// (Re)builds the Bullet body of `state` from its node and puts it in the world.
void rebuild_body(WorldImpl& impl, BodyState& state, const Vector3& gravity);
// Drops every joint constraint that holds `body`; the joints are made again once possible.
void release_joints_of(WorldImpl& impl, const btRigidBody* body);
// Makes the constraints of joints whose bodies are all in the world.
void build_joints(WorldImpl& impl);

// The world's access to node internals (the nodes befriend this struct).
struct WorldAccess {
    static std::unique_ptr<BodyState>& state(CollisionObject3D& body) { return body.state_; }
    static void set_world(CollisionObject3D& body, PhysicsWorld* world) { body.world_ = world; }
    static void set_syncing(CollisionObject3D& body, bool on) { body.syncing_ = on; }
    static std::uint32_t layer(const CollisionObject3D& body) { return body.layer_; }
    static std::uint32_t mask(const CollisionObject3D& body) { return body.mask_; }
    static const PhysicsMaterialRef& material(const CollisionObject3D& body) { return body.material_; }
    static void integrate_forces(RigidBody3D& body, double step);
    static std::vector<BodyContact>& contacts(RigidBody3D& body);
    static void save_velocity(RigidBody3D& body, const Vector3& linear, const Vector3& angular);
    static Vector3 saved_linear_velocity(const RigidBody3D& body);
    static Vector3 saved_angular_velocity(const RigidBody3D& body);
    // A sleep asked for while the body had no engine object; cleared once honoured.
    static bool take_sleep_request(RigidBody3D& body);
    static WorldImpl& impl(PhysicsWorld& world);
    static void set_built_transform(CollisionShape3D& shape, const Transform3D& t);
    static std::unique_ptr<JointState>& joint_state(Generic6DOFJoint3D& joint);

    // World operations used by nodes.
    static void add_body(PhysicsWorld& world, CollisionObject3D& body);
    static void remove_body(PhysicsWorld& world, CollisionObject3D& body);
    static void push_transform(PhysicsWorld& world, CollisionObject3D& body);
    static void add_joint(PhysicsWorld& world, Generic6DOFJoint3D& joint);
    static void remove_joint(PhysicsWorld& world, Generic6DOFJoint3D& joint);
    static void joints_changed(PhysicsWorld& world);
    static void body_changed(PhysicsWorld& world);
};

}  // namespace velkstra::physics_detail
