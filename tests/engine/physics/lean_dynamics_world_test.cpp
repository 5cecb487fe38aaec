// The world's pass over the bounding boxes against Bullet's own: two worlds alike but for it, with
// still scenery that is now and then moved (with and without its box refreshed at once), taken
// out and put back, and boxes rolling among it; the broadphase's pairs in their order, every
// proxy's box and stage, and every body's pose equal at each step.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/detail/lean_dynamics_world.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::LeanDynamicsWorld;

namespace {

struct SceneryWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape slab{btVector3(2, 0.2f, 2)};
    btBoxShape crate{btVector3(0.4f, 0.4f, 0.4f)};
    btCompoundShape kerb{true};
    std::vector<std::unique_ptr<btRigidBody>> still, moving;

    explicit SceneryWorld(bool ours) {
        world = ours ? std::make_unique<LeanDynamicsWorld>(&dispatcher, &broadphase, &solver, &config)
                     : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.8f, 0));
        kerb.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 0)), &crate);
        kerb.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(1, 0, 0)), &slab);
        // A floor of slabs, a little tilted so the crates slide across it, and kerbs.
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 6; ++k)
                still.emplace_back(add(0, (i + k) % 5 ? static_cast<btCollisionShape*>(&slab) : &kerb,
                                    btTransform(btQuaternion(btVector3(1, 0, 0.3f).normalized(), 0.05f), btVector3(4.0f * i - 10, -0.1f * k, 4.0f * k - 10))));
        for (int i = 0; i < 8; ++i) {
            btRigidBody* b = add(30, &crate, btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * i), btVector3(-9.0f + 2.5f * i, 1.5f + 0.7f * i, -8.0f + 2.0f * i)));
            b->setLinearVelocity(btVector3(2.0f, 0, 1.5f));
            moving.emplace_back(b);
        }
    }

    btRigidBody* add(float mass, btCollisionShape* shape, const btTransform& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = at;
        auto* body = new btRigidBody(info);
        world->addRigidBody(body);
        return body;
    }

    void step(int n) {
        btRigidBody& lifted = *still[static_cast<std::size_t>(7 + n % 11)];
        if (n % 37 == 5) {
            // Moved with its box refreshed at once, as the world's own moves are.
            btTransform t = lifted.getWorldTransform();
            t.getOrigin() += btVector3(0, 0.02f, 0);
            lifted.setWorldTransform(t);
            world->updateSingleAabb(&lifted);
        }
        if (n % 53 == 9) {
            // Moved with the box left to the step.
            btTransform t = lifted.getWorldTransform();
            t.getOrigin() -= btVector3(0.03f, 0, 0);
            lifted.setWorldTransform(t);
        }
        if (n % 61 == 20) {
            // Taken out and put back: a new proxy in the same place of the list.
            world->removeRigidBody(&lifted);
            world->addRigidBody(&lifted);
        }
        world->stepSimulation(1.0f / 60, 1, 1.0f / 60);
    }

    std::vector<float> state() {
        std::vector<float> out;
        for (int i = 0; i < world->getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world->getCollisionObjectArray()[i];
            const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
            const btTransform& t = o->getWorldTransform();
            for (const btVector3& v : {t.getOrigin(), t.getBasis()[0], t.getBasis()[1], proxy->m_aabbMin, proxy->m_aabbMax})
                out.insert(out.end(), {v.x(), v.y(), v.z()});
            out.push_back(static_cast<float>(proxy->stage));
        }
        btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            out.insert(out.end(), {static_cast<float>(pairs[i].m_pProxy0->getUid()), static_cast<float>(pairs[i].m_pProxy1->getUid())});
        return out;
    }

    ~SceneryWorld() {
        for (auto& b : moving) world->removeRigidBody(b.get());
        for (auto& b : still) world->removeRigidBody(b.get());
    }
};

}  // namespace

TEST(LeanDynamicsWorld, LeavesTheBroadphaseAsBulletsPassDoes) {
    SceneryWorld ours(true), bullets(false);
    int kept = 0;
    for (int n = 0; n < 360; ++n) {
        ours.step(n);
        bullets.step(n);
        const std::vector<float> a = ours.state(), b = bullets.state();
        ASSERT_EQ(velkstra::physics_test::first_parting(a, b), "") << "step " << n;
        kept += static_cast<LeanDynamicsWorld&>(*ours.world).kept_last_pass();
    }
    // Most still boxes were kept, and the crates did meet the scenery.
    EXPECT_GT(kept, 300 * 30);
    EXPECT_GT(ours.dispatcher.getNumManifolds(), 4);
}

namespace {

// Rows of crates that settle and fall asleep, some chained by hinges, a kinematic sweeper that
// wakes them as it passes: many islands, awake and asleep, in several batches of the solver. A
// still sensor (no contact response) lies across some rows: its manifolds join no island. Some
// crates sweep their motion (a continuous-collision threshold), one of them thrown off the yard.
struct CrateYard {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape ground_shape{btVector3(60, 1, 60)};
    btBoxShape crate{btVector3(0.4f, 0.4f, 0.4f)};
    btBoxShape blade{btVector3(0.3f, 0.6f, 6)};
    btBoxShape strip{btVector3(12, 0.3f, 1.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btHingeConstraint>> hinges;
    btRigidBody* sweeper = nullptr;

    explicit CrateYard(bool ours) {
        world = ours ? std::make_unique<LeanDynamicsWorld>(&dispatcher, &broadphase, &solver, &config)
                     : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.8f, 0));
        world->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        // Early ends of the iterations: a batch of islands converges as one, so batches must match.
        world->getSolverInfo().m_leastSquaresResidualThreshold = 1e-3f;
        add(0, ground_shape, btVector3(0, -1, 0));
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 8; ++k) {
                btRigidBody* b = add(20, crate, btVector3(2.0f * i - 11, 0.5f + 0.9f * (k % 2), 2.5f * k - 9 + 0.4f * (k % 2)));
                b->setLinearVelocity(btVector3(0.1f * (i % 3), 0, -0.1f * (k % 2)));
                if (k % 2 && i % 3 == 0) {
                    // Stacked on the crate below by a hinge.
                    btRigidBody& below = *bodies[bodies.size() - 2];
                    hinges.push_back(std::make_unique<btHingeConstraint>(below, *b, btVector3(0, 0.45f, 0), btVector3(0, -0.45f, 0),
                                                                         btVector3(1, 0, 0), btVector3(1, 0, 0)));
                    world->addConstraint(hinges.back().get(), true);
                }
            }
        for (const int swept : {3, 40, 77}) {
            btRigidBody& crate_body = *bodies[static_cast<std::size_t>(1 + swept)];
            crate_body.setCcdMotionThreshold(0.02f);
            crate_body.setCcdSweptSphereRadius(0.3f);
            if (swept == 40) crate_body.setLinearVelocity(btVector3(0, 4, -30));  // off the yard's edge
        }
        btRigidBody* sensor = add(0, strip, btVector3(0, 0.5f, -4));
        sensor->setCollisionFlags(sensor->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        sweeper = add(0, blade, btVector3(-16, 0.5f, 0));
        sweeper->setCollisionFlags((sweeper->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        sweeper->setActivationState(DISABLE_DEACTIVATION);
    }

    btRigidBody* add(float mass, btCollisionShape& shape, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    void step(int n) {
        // The sweeper waits while the yard falls asleep, then crosses it.
        if (n >= 220) {
            btTransform t = sweeper->getWorldTransform();
            t.getOrigin() += btVector3(0.12f, 0, 0);
            sweeper->setWorldTransform(t);
        }
        world->stepSimulation(1.0f / 60, 1, 1.0f / 60);
    }

    std::vector<float> state() const {
        std::vector<float> out;
        for (const auto& b : bodies) {
            const btTransform& t = b->getWorldTransform();
            for (const btVector3& v : {t.getOrigin(), t.getBasis()[0], t.getBasis()[1], b->getLinearVelocity(), b->getAngularVelocity()})
                out.insert(out.end(), {v.x(), v.y(), v.z()});
            out.insert(out.end(), {static_cast<float>(b->getActivationState()), b->getDeactivationTime()});
        }
        for (const auto& h : hinges) out.push_back(h->getAppliedImpulse());
        return out;
    }

    int sleeping() const {
        int n = 0;
        for (const auto& b : bodies) n += b->getActivationState() == ISLAND_SLEEPING && !b->isStaticOrKinematicObject();
        return n;
    }
};

}  // namespace

TEST(LeanDynamicsWorld, SolvesIslandsAsBulletsWorldDoes) {
    CrateYard ours(true), bullets(false);
    int most_asleep = 0, woken_after = 0;
    for (int n = 0; n < 420; ++n) {
        ours.step(n);
        bullets.step(n);
        const std::vector<float> a = ours.state(), b = bullets.state();
        ASSERT_EQ(velkstra::physics_test::first_parting(a, b), "") << "step " << n;
        if (n < 220) most_asleep = std::max(most_asleep, ours.sleeping());
        if (n == 419) woken_after = 96 - ours.sleeping();
    }
    // The yard did fall asleep, in more islands than one batch holds, and the sweeper woke some.
    EXPECT_GT(most_asleep, 60);
    EXPECT_GT(woken_after, 10);
    EXPECT_GT(ours.dispatcher.getNumManifolds(), 128);
    int sensed = 0;
    for (int m = 0; m < ours.dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = ours.dispatcher.getManifoldByIndexInternal(m);
        sensed += !manifold->getBody0()->hasContactResponse() || !manifold->getBody1()->hasContactResponse();
    }
    EXPECT_GT(sensed, 4);
}
