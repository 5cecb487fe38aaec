// Bodies of several parts against a triangle soup: the world's own compound test and Bullet's move
// them bit for bit alike, step after step, whichever of the pair comes first and when a part moves
// within its body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/fast_path.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::SoupContacts;

namespace {

using velkstra::physics_test::BumpySheet;

// A car-like body: a hull, a box, four wheels and a roof rack well above the ground, one compound.
struct Parts {
    btConvexHullShape hull;
    btBoxShape box{btVector3(0.8f, 0.2f, 1.6f)};
    btBoxShape rack{btVector3(0.5f, 0.05f, 0.7f)};
    btCylinderShapeX wheel{btVector3(0.15f, 0.35f, 0.35f)};
    btCompoundShape compound{true};

    Parts() {
        for (const float x : {-0.7f, 0.7f})
            for (const float y : {0.0f, 0.5f})
                for (const float z : {-1.2f, 1.0f}) hull.addPoint(btVector3(x * (y > 0 ? 0.8f : 1.0f), y, z));
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)), &hull);
        // Where its body is square and at x = -0, this part's pose holds a negative zero.
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.0f, -0.05f, -0.1f)), &box);
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.1f, -0.2f)), &rack);
        for (const float x : {-0.9f, 0.9f})
            for (const float z : {-1.3f, 1.3f})
                compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(x, 0, z)), &wheel);
    }
};

// A world of the ground and two such bodies, thrown at it with a spin; `bullets` gives the
// compound-soup pairs back to Bullet's own algorithm.
struct CompoundWorld {
    BumpySheet ground{24, 1.0f, 0.25f};
    btDefaultCollisionConfiguration config{SoupContacts::configuration()};
    btCollisionDispatcher dispatcher{&config};
    SoupContacts soups;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Parts parts[2];
    std::unique_ptr<btRigidBody> bodies[2];
    std::unique_ptr<btCollisionObject> floor;

    bool turned;

    // `turned`: the bodies start turned and spinning; otherwise square to the axes and still, so
    // that their parts' poses hold zeros (negative ones among them).
    CompoundWorld(bool bullets, const btTransform& floor_pose, bool turned) : turned(turned) {
        soups.install(dispatcher);
        if (bullets)
            for (const auto& [a, b] : {std::pair{COMPOUND_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE},
                                      std::pair{TRIANGLE_MESH_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE}})
                dispatcher.registerCollisionCreateFunc(a, b, config.getCollisionAlgorithmCreateFunc(a, b));
        world.setGravity(btVector3(0, -9.8f, 0));
        // One body before the ground and one after, so that both orders of the pair are met.
        add_body(0, btVector3(-3, 1.2f, -2), btVector3(4, 0, 3));
        floor = std::make_unique<btCollisionObject>();
        floor->setCollisionShape(ground.shape.get());
        floor->setWorldTransform(floor_pose);
        world.addCollisionObject(floor.get());
        add_body(1, btVector3(3, 1.5f, 2), btVector3(-3, -1, 5));
    }
    void add_body(int i, const btVector3& at, const btVector3& velocity) {
        btVector3 inertia;
        parts[i].compound.calculateLocalInertia(900, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(900, nullptr, &parts[i].compound, inertia);
        info.m_startWorldTransform =
            turned ? btTransform(btQuaternion(btVector3(0, 1, 0), 0.4f * (i + 1)), at)
                   : btTransform(btQuaternion::getIdentity(), btVector3(-0.0f, at.y(), at.z()));
        bodies[i] = std::make_unique<btRigidBody>(info);
        bodies[i]->setLinearVelocity(turned ? velocity : btVector3(0, velocity.y(), 0));
        bodies[i]->setAngularVelocity(turned ? btVector3(0.3f, 1.5f, -0.2f) : btVector3(0, 0, 0));
        bodies[i]->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies[i].get());
    }
    // The bodies' poses and velocities, and every contact point the step left.
    std::vector<float> state() const {
        std::vector<float> out;
        for (const auto& b : bodies) velkstra::physics_test::append_body_state(out, *b);
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                out.insert(out.end(), {point.getDistance(), point.m_positionWorldOnB.x(), point.m_positionWorldOnB.y(),
                                       point.m_positionWorldOnB.z(), static_cast<float>(point.m_index0),
                                       static_cast<float>(point.m_index1), static_cast<float>(point.m_partId1)});
            }
        }
        return out;
    }
};

}  // namespace

TEST(SoupCompound, MovesBodiesOfPartsOverASoupAsBulletsOwnTestDoes) {
    // A ground where it was built, and one placed and turned (its parts then meet it in its frame).
    // Bodies square to the axes dropped on the ground as built: poses with negative zeros.
    const struct {
        const char* name;
        btTransform floor;
        bool turned;
    } grounds[] = {
        {"ground as built", btTransform::getIdentity(), true},
        {"ground moved", btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.5f, -0.2f, 0.3f)), true},
        {"ground as built, bodies square", btTransform::getIdentity(), false},
    };
    for (const auto& g : grounds) {
        SCOPED_TRACE(g.name);
        CompoundWorld ours(false, g.floor, g.turned), bullets(true, g.floor, g.turned);
        int touching_steps = 0;
        for (int step = 0; step < 300; ++step) {
            // A part moved within its body: the compound changes under the pair's algorithm.
            if (step == 150)
                for (CompoundWorld* w : {&ours, &bullets})
                    w->parts[1].compound.updateChildTransform(
                        1, btTransform(btQuaternion(btVector3(1, 0, 0), 0.2f), btVector3(0, -0.05f, 0.2f)));
            ours.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
            bullets.world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
            const std::vector<float> a = ours.state(), b = bullets.state();
            ASSERT_EQ(a.size(), b.size()) << "step " << step;
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "step " << step;
            touching_steps += ours.dispatcher.getNumManifolds() > 0 && a.size() > 2 * 18;
        }
        // The bodies did land and roll on the ground, rather than the test passing in the air.
        EXPECT_GT(touching_steps, 200);
    }
}
