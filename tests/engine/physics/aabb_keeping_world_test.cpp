// The world's pass over the bounding boxes against Bullet's own: two worlds alike but for it, with
// still scenery that is now and then moved (with and without its box refreshed at once), taken
// out and put back, and boxes rolling among it; the broadphase's pairs in their order, every
// proxy's box and stage, and every body's pose equal at each step.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/detail/aabb_keeping_world.hpp"

using velkstra::physics_detail::AabbKeepingWorld;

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
        world = ours ? std::make_unique<AabbKeepingWorld>(&dispatcher, &broadphase, &solver, &config)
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

TEST(AabbKeepingWorld, LeavesTheBroadphaseAsBulletsPassDoes) {
    SceneryWorld ours(true), bullets(false);
    int kept = 0;
    for (int n = 0; n < 360; ++n) {
        ours.step(n);
        bullets.step(n);
        const std::vector<float> a = ours.state(), b = bullets.state();
        ASSERT_EQ(a.size(), b.size()) << "step " << n;
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(float)), 0) << "step " << n << " value " << i << ": " << a[i] << " against " << b[i];
        kept += static_cast<AabbKeepingWorld&>(*ours.world).kept_last_pass();
    }
    // Most still boxes were kept, and the crates did meet the scenery.
    EXPECT_GT(kept, 300 * 30);
    EXPECT_GT(ours.dispatcher.getNumManifolds(), 4);
}
