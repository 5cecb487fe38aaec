// Builds the Bullet side of a body from its node: colliders, mass properties, mode, filters.
#include <cmath>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/generic6dof_joint3d.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra::physics_detail {
namespace {

struct Part {
    int index;
    std::shared_ptr<const BuiltShape> built;
    Transform3D local;  // in the node's frame
};

// Walks the body's shape nodes in index order and keeps those with something to collide. Skipped
// nodes leave gaps: of shapes 0, 1 and 2 with 1 disabled, the parts carry indices 0 and 2.
std::vector<Part> collect_parts(CollisionObject3D& node) {
    std::vector<Part> parts;
    const auto shapes = node.shape_nodes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        CollisionShape3D* shape = shapes[i];
        const Transform3D local = shape->transform_in_body();
        // Recorded before the tests below, so a disabled or empty shape has it too;
        // CollisionShape3D::global_transform_changed compares against it and could otherwise keep
        // asking for rebuilds over a shape that is left out.
        WorldAccess::set_built_transform(*shape, local);
        if (shape->is_disabled() || !shape->shape()) continue;
        auto built = shape->shape()->built();
        if (!built) continue;
        parts.push_back({static_cast<int>(i), std::move(built), local.orthonormalized()});
    }
    return parts;
}

// Principal moments about the centre of mass: the mass shared by bound volume, each shape's own
// moments turned into the body frame and moved by the parallel-axis rule; the diagonal is kept.
Vector3 inertia_of(const std::vector<Part>& parts, float mass, const Vector3& com) {
    float volume = 0.0f;
    int solids = 0;
    for (const Part& p : parts)
        if (!p.built->concave) {
            volume += p.built->volume;
            ++solids;
        }
    // Reached with no parts or with soups only, as neither counts towards the volume. A solid cube
    // of side 1 has m(1 + 1)/12 = m/6 about each axis, so 12 kg gives 2.
    if (solids == 0) return Vector3(1, 1, 1) * (mass / 6.0f);  // a 1 m cube
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& p : parts) {
        if (p.built->concave) continue;
        // Volumes 1 and 3 under a mass of 8 get 2 and 6. When the volumes add up to zero the mass
        // is split evenly, which avoids the division by zero.
        const float m = volume > 0.0f ? mass * p.built->volume / volume : mass / static_cast<float>(solids);
        btVector3 own(0, 0, 0);
        p.built->shape->calculateLocalInertia(m, own);
        const btMatrix3x3 r = to_bt(p.local.basis);
        btMatrix3x3 diag(own.x(), 0, 0, 0, own.y(), 0, 0, 0, own.z());
        tensor = tensor + r * diag * r.transpose();
        const btVector3 d = to_bt(p.local.origin - com);
        const float dd = d.dot(d);
        // Adds m(|d|²I − d·dᵀ) for the shape's distance from the centre of mass. With m = 3 and d
        // = (2, 0, 0) this is 0 about x and 12 about y and z.
        tensor = tensor + btMatrix3x3(m * (dd - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                                      -m * d.y() * d.x(), m * (dd - d.y() * d.y()), -m * d.y() * d.z(),
                                      -m * d.z() * d.x(), -m * d.z() * d.y(), m * (dd - d.z() * d.z()));
    }
    // Bullet reads a zero moment as infinite inertia and would lock that axis, so each moment is
    // kept at a millionth of the mass or more.
    const float floor = mass * 1e-6f;
    return {std::max(tensor[0][0], floor), std::max(tensor[1][1], floor), std::max(tensor[2][2], floor)};
}

// Beyond this many soups the tree's part numbers run out; such a body keeps its compound.
constexpr int MAX_MERGED_SOUPS = 1000;

// One mesh over every soup of `parts`, in the node's frame, one part per soup in shape order.
// A soup placed at the body's origin lends its own vertex and index arrays; one placed elsewhere
// gets its vertices moved into a copy.
std::unique_ptr<MergedSoup> merge_soups(const std::vector<Part>& parts) {
    // The mesh shape reads from `arrays`, which points into `moved` or into the parts' own
    // vertices. MergedSoup owns the first three together; the caller has to keep the parts alive.
    auto merged = std::make_unique<MergedSoup>();
    merged->arrays = std::make_unique<btTriangleIndexVertexArray>();
    for (const Part& p : parts) {
        if (!p.built->concave) continue;
        const auto* soup = static_cast<const btTriangleMeshShape*>(p.built->shape.get());
        const btStridingMeshInterface& source = *soup->getMeshInterface();
        for (int sub = 0; sub < source.getNumSubParts(); ++sub) {
            const unsigned char* vertices = nullptr;
            const unsigned char* indices = nullptr;
            int vertex_count = 0, vertex_stride = 0, index_stride = 0, faces = 0;
            PHY_ScalarType vertex_type = PHY_FLOAT, index_type = PHY_INTEGER;
            source.getLockedReadOnlyVertexIndexBase(&vertices, vertex_count, vertex_type, vertex_stride, &indices,
                                                    index_stride, faces, index_type, sub);
            const_cast<btStridingMeshInterface&>(source).unLockReadOnlyVertexBase(sub);
            btIndexedMesh mesh;
            mesh.m_numTriangles = faces;
            mesh.m_triangleIndexBase = indices;
            mesh.m_triangleIndexStride = index_stride;
            mesh.m_numVertices = vertex_count;
            mesh.m_vertexBase = vertices;
            mesh.m_vertexStride = vertex_stride;
            mesh.m_vertexType = vertex_type;
            if (!(p.local == Transform3D()) && vertex_type == PHY_FLOAT) {
                // Each copy has its own heap buffer, which stays put when `moved` grows, so base
                // pointers handed to earlier meshes remain valid. Four vertices take 12 floats.
                std::vector<float>& moved = merged->moved.emplace_back(static_cast<std::size_t>(vertex_count) * 3);
                for (int v = 0; v < vertex_count; ++v) {
                    const float* at = reinterpret_cast<const float*>(vertices + static_cast<std::size_t>(v) * vertex_stride);
                    const Vector3 q = p.local.xform(Vector3(at[0], at[1], at[2]));
                    moved[static_cast<std::size_t>(v) * 3] = q.x;
                    moved[static_cast<std::size_t>(v) * 3 + 1] = q.y;
                    moved[static_cast<std::size_t>(v) * 3 + 2] = q.z;
                }
                mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(moved.data());
                mesh.m_vertexStride = 3 * sizeof(float);
            }
            merged->arrays->addIndexedMesh(mesh, index_type);
            // These two lists grow in step with addIndexedMesh, so the part number Bullet reports
            // for a triangle indexes them directly; a soup with several sub-parts gets one entry
            // for each.
            merged->part_shape.push_back(p.index);
            merged->part_built.push_back(p.built.get());
        }
    }
    premake_soup_box(*merged->arrays);
    // The last argument tells Bullet not to build its tree here; give_soup_tree supplies it below,
    // once the key is complete.
    merged->shape = std::make_unique<btBvhTriangleMeshShape>(merged->arrays.get(), true, false);
    SoupKey key;
    for (const Part& p : parts)
        if (p.built->concave) add_to_merged_key(key, p.built->faces_key, p.local);
    merged->tree = give_soup_tree(*merged->shape, key);
    return merged;
}

}  // namespace

// Brings the Bullet body in line with its node. The btRigidBody is made once and reused, so its
// address and a simulated body's velocities survive. It leaves the world, gets its colliders,
// mass, flags and pose, and is added again, after which gravity and activation are set.
void rebuild_body(WorldImpl& w, BodyState& s, const Vector3& gravity) {
    CollisionObject3D& node = *s.node;
    const bool first = !s.body;
    if (first) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &s.empty);
        s.body = std::make_unique<btRigidBody>(info);
        s.body->setUserPointer(&s);
    }
    btRigidBody& body = *s.body;
    // A constraint refers to both its bodies, so the joints are released before the body goes. Out
    // of the world, shape and filters can change without the broadphase holding old data.
    if (s.in_world) {
        release_joints_of(w, &body);
        w.world.removeRigidBody(&body);
        s.in_world = false;
    }
    s.mode = node.physics_mode();
    s.build = ++w.body_builds;
    s.layer = node.collision_layer();
    s.mask = node.collision_mask();
    s.material = node.physics_material_override();
    auto* rigid = dynamic_cast<RigidBody3D*>(&node);

    // Colliders.
    std::vector<Part> parts = collect_parts(node);
    // From here until setCollisionShape the body still holds a pointer to its previous shape,
    // which these resets may free; nothing in between may use the body's shape.
    s.compound.reset();
    s.parts.clear();
    s.child_part.clear();
    s.child_shape.clear();
    s.concave_children.clear();
    s.single_shape = -1;
    s.single_part = nullptr;
    s.offset.setIdentity();
    // Bullet's body origin is the centre of mass, so a simulated body's frame is shifted there.
    // With the centre at (0, 1, 0), a collider at the node's origin ends up at (0, -1, 0) in the
    // compound.
    if (s.mode == CollisionObject3D::Mode::Rigid && rigid)
        s.offset.setOrigin(to_bt(rigid->center_of_mass()));
    btCollisionShape* root = &s.empty;
    s.merged.reset();
    s.merged_child = -1;
    int soups = 0;
    for (const Part& p : parts) soups += p.built->concave ? 1 : 0;
    const bool still = s.mode != CollisionObject3D::Mode::Rigid;
    if (parts.size() == 1 && parts[0].built->concave && still) {
        // A lone triangle soup needs no compound: Bullet's frame is the soup's placement.
        s.single_shape = parts[0].index;
        s.single_part = parts[0].built.get();
        s.offset = to_bt(parts[0].local);
        // The only place the internal-edge correction applies (see smooth_internal_edge).
        root = with_internal_edges(*parts[0].built).shape.get();
        s.parts.push_back(parts[0].built);
    } else if (still && soups >= 2 && soups <= MAX_MERGED_SOUPS) {
        s.merged = merge_soups(parts);
        for (const Part& p : parts)
            if (p.built->concave) s.parts.push_back(p.built);  // the merged mesh reads their vertices
        if (soups == static_cast<int>(parts.size())) {
            root = s.merged->shape.get();
        } else {
            // Merged soups count as one child: three parts with two soups among them need 3 - 2 +
            // 1 = 2 places.
            s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size() - soups + 1));
            s.child_part.clear();
            bool merged_added = false;
            for (const Part& p : parts) {
                if (p.built->concave) {
                    if (merged_added) continue;
                    merged_added = true;
                    // At the first soup's place among the children, so their order stays stable.
                    s.merged_child = s.compound->getNumChildShapes();
                    s.concave_children.push_back(s.merged_child);
                    s.compound->addChildShape(btTransform::getIdentity(), s.merged->shape.get());
                    // This child stands for several shapes, so it has no index or part of its own;
                    // merged->part_shape tells them apart by mesh part. Both lists must keep one
                    // entry per compound child.
                    s.child_shape.push_back(-1);
                    s.child_part.push_back(nullptr);
                    continue;
                }
                // No offset is applied in this branch because it is taken only by bodies that are
                // not simulated, whose offset is identity.
                s.compound->addChildShape(to_bt(p.local), p.built->shape.get());
                s.child_shape.push_back(p.index);
                s.child_part.push_back(p.built.get());
                s.parts.push_back(p.built);
            }
            root = s.compound.get();
        }
    } else if (!parts.empty()) {
        s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
        s.child_part.clear();
        const btTransform to_bullet = s.offset.inverse();
        for (const Part& p : parts) {
            if (p.built->concave) s.concave_children.push_back(s.compound->getNumChildShapes());
            s.compound->addChildShape(to_bullet * to_bt(p.local), with_tree(*p.built).shape.get());
            s.child_shape.push_back(p.index);
            s.child_part.push_back(p.built.get());
            s.parts.push_back(p.built);
        }
        root = s.compound.get();
    }
    body.setCollisionShape(root);

    // Mode and mass.
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    const btTransform pose = to_bt(node.global_transform().orthonormalized()) * s.offset;
    body.setMotionState(nullptr);
    body.setDamping(0.0f, 0.0f);  // damping is applied by the world, linearly in the step
    body.setCcdMotionThreshold(0.0f);
    if (s.mode == CollisionObject3D::Mode::Rigid && rigid) {
        s.inertia = inertia_of(parts, rigid->mass(), rigid->center_of_mass());
        body.setMassProps(rigid->mass(), to_bt(s.inertia));
        // Keeps addRigidBody from writing the world's gravity into the body, which gets its own
        // scaled gravity below.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setSleepingThresholds(0.1f, 0.14f);
        if (rigid->is_continuous_collision_detection()) {
            btVector3 lo;
            btVector3 hi;
            root->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 size = hi - lo;
            // Bounds of 1 × 0.2 × 0.5 m give a threshold of 0.1 and a sphere radius of 0.08, which
            // fits inside the thinnest side. The 1 cm minimum keeps the threshold above zero,
            // which would switch the sweep off.
            const float smallest = std::max(0.01f, std::min({size.x(), size.y(), size.z()}));
            body.setCcdMotionThreshold(smallest * 0.5f);
            body.setCcdSweptSphereRadius(smallest * 0.4f);
        }
    } else {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= s.mode == CollisionObject3D::Mode::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                               : btCollisionObject::CF_STATIC_OBJECT;
    }
    body.setCollisionFlags(flags);  // after setMassProps, which marks massless bodies static
    body.updateInertiaTensor();
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    if (s.mode == CollisionObject3D::Mode::Kinematic) {
        // setMotionState reads the pose from the motion state at once, so it has to be filled in
        // first.
        s.motion.pose = pose;
        body.setMotionState(&s.motion);
    }
    // A body that isn't simulated starts from rest. A simulated one takes the node's saved
    // velocities on its first build and afterwards keeps those the btRigidBody already has.
    if (s.mode != CollisionObject3D::Mode::Rigid) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else if (first && rigid) {
        body.setLinearVelocity(to_bt(WorldAccess::saved_linear_velocity(*rigid)));
        body.setAngularVelocity(to_bt(WorldAccess::saved_angular_velocity(*rigid)));
    }
    body.setInterpolationLinearVelocity(body.getLinearVelocity());
    body.setInterpolationAngularVelocity(body.getAngularVelocity());

    w.world.addRigidBody(&body, static_cast<int>(s.layer), static_cast<int>(s.mask));
    s.in_world = true;
    s.needs_rebuild = false;

    if (s.mode == CollisionObject3D::Mode::Rigid && rigid) {
        // setGravity turns the acceleration into a force through the mass, so it must follow
        // setMassProps. A scale of 0.5 halves the pull.
        body.setGravity(to_bt(gravity * rigid->gravity_scale()));
        if (!rigid->can_sleep()) {
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else if (WorldAccess::take_sleep_request(*rigid)) {
            body.forceActivationState(ISLAND_SLEEPING);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
    } else if (s.mode == CollisionObject3D::Mode::Kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    }
    w.joints_dirty = true;
}

// Drops the Bullet constraints that have this body on either side. The joint nodes stay in
// w.joints, and joints_dirty marks that the set of constraints has changed.
void release_joints_of(WorldImpl& w, const btRigidBody* body) {
    for (Generic6DOFJoint3D* j : w.joints) {
        auto& js = WorldAccess::joint_state(*j);
        if (!js || !js->constraint) continue;
        if (&js->constraint->getRigidBodyA() != body && &js->constraint->getRigidBodyB() != body) continue;
        w.world.removeConstraint(js->constraint.get());
        js->constraint.reset();
        w.joints_dirty = true;
    }
}

}  // namespace velkstra::physics_detail
