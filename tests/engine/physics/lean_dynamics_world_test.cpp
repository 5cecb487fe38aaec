// The world's pass over the bounding boxes (and its refresh of one body's box) against Bullet's own:
// two worlds alike but for it, with still scenery that is now and then moved (with and without its
// box refreshed at once), taken out and put back; crates and bodies of parts rolling among it, one
// sent to sleep and woken, one thrown far in a step, a kinematic sweeper, a kinematic lift of parts
// that stands now and then (a part moved within it while it stands), a body grown too big to
// simulate. At each step the broadphase's whole state is equal: both trees node by node, the stage
// lists in order, its counters, the pairs in their order, every body's pose, and the pair filter's
// calls in order (which shows the trees walked in Bullet's order, each pair asked the same way
// round).
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/fast_path/dynamics/lean_dynamics_world.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::LeanDynamicsWorld;

namespace {

// Bullet's own pair rule, noting every question in order.
struct NotingFilter : btOverlapFilterCallback {
    mutable std::vector<float> asked;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        asked.insert(asked.end(), {static_cast<float>(a->getUid()), static_cast<float>(b->getUid())});
        return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 && (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
    }
};

// How the broadphase is set: Bullet's defaults, a velocity prediction (the leaves stretched along
// the motion), or the trees' walks left to the pass that finds the pairs.
struct BroadphaseSetting {
    const char* name;
    float prediction;
    bool deferred;
};

struct SceneryWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    NotingFilter filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape slab{btVector3(2, 0.2f, 2)};
    btBoxShape crate{btVector3(0.4f, 0.4f, 0.4f)};
    btBoxShape huge{btVector3(1e6f, 1, 1)};
    btCompoundShape kerb{true};
    btCompoundShape cart{true};
    btCompoundShape empty{true};
    btCompoundShape lift_parts{true};
    std::vector<std::unique_ptr<btRigidBody>> still, moving;
    btRigidBody* sweeper = nullptr;
    btRigidBody* lift = nullptr;  // kinematic, of parts: now moving, now standing
    std::unique_ptr<btRigidBody> giant;

    SceneryWorld(bool ours, const BroadphaseSetting& setting) {
        broadphase.setVelocityPrediction(setting.prediction);
        broadphase.m_deferedcollide = setting.deferred;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world = ours ? std::make_unique<LeanDynamicsWorld>(&dispatcher, &broadphase, &solver, &config)
                     : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.8f, 0));
        kerb.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 0)), &crate);
        kerb.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(1, 0, 0)), &slab);
        cart.addChildShape(btTransform(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(0, 0.2f, 0.5f)), &crate);
        cart.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.1f, -0.5f)), &crate);
        cart.setMargin(0.07f);
        // A floor of slabs, a little tilted so the crates slide across it, and kerbs.
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 6; ++k)
                still.emplace_back(add(0, (i + k) % 5 ? static_cast<btCollisionShape*>(&slab) : &kerb,
                                    btTransform(btQuaternion(btVector3(1, 0, 0.3f).normalized(), 0.05f), btVector3(4.0f * i - 10, -0.1f * k, 4.0f * k - 10))));
        for (int i = 0; i < 12; ++i) {
            btCollisionShape* shape = i % 3 == 1 ? &cart : i == 11 ? &empty : static_cast<btCollisionShape*>(&crate);
            btRigidBody* b = add(30, shape, btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * i), btVector3(-9.0f + 1.7f * i, 1.5f + 0.7f * i, -8.0f + 1.4f * i)));
            b->setLinearVelocity(btVector3(2.0f, 0, 1.5f));
            moving.emplace_back(b);
        }
        sweeper = add(0, &slab, btTransform(btQuaternion::getIdentity(), btVector3(-14, 0.5f, 0)));
        sweeper->setCollisionFlags((sweeper->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        sweeper->setActivationState(DISABLE_DEACTIVATION);
        lift_parts.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0)), &slab);
        lift_parts.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(1.5f, 0.5f, 0)), &crate);
        lift = add(0, &lift_parts, btTransform(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(6, 0.3f, -6)));
        lift->setCollisionFlags((lift->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        lift->setActivationState(DISABLE_DEACTIVATION);
    }

    btRigidBody* add(float mass, btCollisionShape* shape, const btTransform& at) {
        btVector3 inertia(1, 1, 1);
        if (mass > 0 && shape != &empty) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, mass > 0 ? inertia : btVector3(0, 0, 0));
        info.m_startWorldTransform = at;
        auto* body = new btRigidBody(info);
        world->addRigidBody(body);
        return body;
    }

    // A body's box refreshed at once: by the world's own refresh in ours, by Bullet's in Bullet's.
    void refresh(btCollisionObject& body) {
        if (auto* lean = dynamic_cast<LeanDynamicsWorld*>(world.get()))
            lean->update_box(body);
        else
            world->updateSingleAabb(&body);
    }

    void step(int n) {
        btRigidBody& lifted = *still[static_cast<std::size_t>(7 + n % 11)];
        if (n % 37 == 5) {
            // Moved with its box refreshed at once, as the world's own moves are.
            btTransform t = lifted.getWorldTransform();
            t.getOrigin() += btVector3(0, 0.02f, 0);
            lifted.setWorldTransform(t);
            refresh(lifted);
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
        // A crate asleep for a while: its leaf goes to the fixed tree, and comes back once woken.
        if (n == 40) moving[0]->forceActivationState(ISLAND_SLEEPING);
        if (n == 120) moving[0]->activate(true);
        // A cart thrown across the yard in one step: its box leaves its leaf altogether.
        if (n % 90 == 60) {
            btTransform t = moving[4]->getWorldTransform();
            t.getOrigin() += btVector3(n % 180 ? 14.0f : -14.0f, 0, 3);
            moving[4]->setWorldTransform(t);
        }
        // The sweeper crosses the yard, its box refreshed before the step now and then.
        btTransform t = sweeper->getWorldTransform();
        t.getOrigin() += btVector3(0.09f, 0, 0.01f);
        sweeper->setWorldTransform(t);
        if (n % 4 == 0) refresh(*sweeper);
        // The lift moves for a while and stands for a while, its box refreshed before the step
        // every other step; standing, one of its parts is moved within it.
        if (n % 40 < 20) {
            btTransform at = lift->getWorldTransform();
            at.getOrigin() += btVector3(-0.05f, 0.01f * static_cast<float>(n % 3), 0.04f);
            lift->setWorldTransform(at);
        }
        if (n % 2 == 0) refresh(*lift);
        if (n % 40 == 30) lift_parts.updateChildTransform(1, btTransform(btQuaternion::getIdentity(), btVector3(1.5f, 0.5f + 0.01f * static_cast<float>(n / 40), 0)));
        // A body too big for the broadphase to keep: Bullet takes it out of the simulation.
        if (n == 200) {
            btRigidBody::btRigidBodyConstructionInfo info(5, nullptr, &huge, btVector3(1, 1, 1));
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(0, 30, 0));
            giant = std::make_unique<btRigidBody>(info);
            world->addRigidBody(giant.get());
        }
        world->stepSimulation(1.0f / 60, 1, 1.0f / 60);
    }

    static void add_tree(std::vector<float>& out, const btDbvtNode* node) {
        if (!node) return;
        for (const btVector3& v : {node->volume.Mins(), node->volume.Maxs()}) out.insert(out.end(), {v.x(), v.y(), v.z()});
        if (node->isinternal()) {
            add_tree(out, node->childs[0]);
            add_tree(out, node->childs[1]);
        } else {
            out.push_back(static_cast<float>(static_cast<const btDbvtProxy*>(node->data)->getUid()));
        }
    }

    std::vector<float> state() {
        std::vector<float> out;
        for (int i = 0; i < world->getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = world->getCollisionObjectArray()[i];
            const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
            const btTransform& t = o->getWorldTransform();
            for (const btVector3& v : {t.getOrigin(), t.getBasis()[0], t.getBasis()[1], proxy->m_aabbMin, proxy->m_aabbMax})
                out.insert(out.end(), {v.x(), v.y(), v.z()});
            out.insert(out.end(), {static_cast<float>(proxy->stage), static_cast<float>(o->getActivationState())});
        }
        btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            out.insert(out.end(), {static_cast<float>(pairs[i].m_pProxy0->getUid()), static_cast<float>(pairs[i].m_pProxy1->getUid())});
        for (const btDbvt& set : broadphase.m_sets) {
            add_tree(out, set.m_root);
            out.push_back(static_cast<float>(set.m_leaves));
        }
        for (const btDbvtProxy* list : broadphase.m_stageRoots) {
            for (const btDbvtProxy* p = list; p; p = p->links[1]) out.push_back(static_cast<float>(p->getUid()));
            out.push_back(-1);
        }
        out.insert(out.end(), {static_cast<float>(broadphase.m_stageCurrent), static_cast<float>(broadphase.m_newpairs),
                               static_cast<float>(broadphase.m_fixedleft), static_cast<float>(broadphase.m_updates_call),
                               static_cast<float>(broadphase.m_updates_done), broadphase.m_updates_ratio,
                               static_cast<float>(broadphase.m_cid), static_cast<float>(broadphase.m_needcleanup)});
        out.insert(out.end(), filter.asked.begin(), filter.asked.end());
        filter.asked.clear();
        return out;
    }

    ~SceneryWorld() {
        if (giant) world->removeRigidBody(giant.get());
        for (auto& b : moving) world->removeRigidBody(b.get());
        for (auto& b : still) world->removeRigidBody(b.get());
        world->removeRigidBody(sweeper);
        delete sweeper;
        world->removeRigidBody(lift);
        delete lift;
    }
};

}  // namespace

TEST(LeanDynamicsWorld, LeavesTheBroadphaseAsBulletsPassDoes) {
    for (const BroadphaseSetting& setting : {BroadphaseSetting{"Bullet's defaults", 0, false}, BroadphaseSetting{"prediction", 0.4f, false},
                                             BroadphaseSetting{"deferred walks", 0, true}}) {
        SCOPED_TRACE(setting.name);
        SceneryWorld ours(true, setting), bullets(false, setting);
        int kept = 0, fixed_leaves = 0, asleep_steps = 0;
        bool agreed = true;
        for (int n = 0; n < 360 && agreed; ++n) {
            ours.step(n);
            bullets.step(n);
            const std::vector<float> a = ours.state(), b = bullets.state();
            const std::string parting = velkstra::physics_test::first_parting(a, b);
            EXPECT_EQ(parting, "") << "step " << n;
            agreed = parting.empty();
            kept += static_cast<LeanDynamicsWorld&>(*ours.world).kept_last_pass();
            fixed_leaves = std::max(fixed_leaves, ours.broadphase.m_sets[btDbvtBroadphase::FIXED_SET].m_leaves);
            asleep_steps += ours.moving[0]->getActivationState() == ISLAND_SLEEPING;
        }
        if (!agreed) continue;
        // Most still boxes were kept, the sleeper's leaf did go to the fixed tree, the giant was
        // taken out, and the crates did meet the scenery.
        EXPECT_GT(kept, 300 * 30);
        EXPECT_GT(asleep_steps, 60);
        EXPECT_GE(fixed_leaves, 1);
        EXPECT_EQ(ours.giant->getActivationState(), DISABLE_SIMULATION);
        EXPECT_GT(ours.dispatcher.getNumManifolds(), 4);
    }
}

// The pass's own box of a compound is Bullet's to the bit, at any pose, for an empty compound too.
TEST(LeanDynamicsWorld, WorksACompoundsBoxOutAsBulletDoes) {
    btBoxShape box(btVector3(0.4f, 0.3f, 1.2f));
    btCylinderShapeX wheel(btVector3(0.2f, 0.35f, 0.35f));
    btCompoundShape car(true), empty(true);
    car.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.2f), btVector3(0.1f, 0.4f, -0.3f)), &box);
    car.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.9f, 0, 1.3f)), &wheel);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (btCompoundShape* shape : {&car, &empty})
        for (const float margin : {0.04f, 0.0f, 0.3f}) {
            shape->setMargin(margin);
            for (int i = 0; i < 500; ++i) {
                // Far and near, turned any way, with exact zeros (of either sign) in the turn.
                const float reach = i % 3 == 0 ? 3000.0f : 20.0f;
                btTransform pose(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                                 btVector3(reach * u(rng), reach * u(rng), reach * u(rng)));
                if (i % 5 == 0) pose.setBasis(btMatrix3x3(0, -0.0f, 1, 0, 1, 0, -1, 0, -0.0f));
                btVector3 low, high, own_low, own_high;
                shape->getAabb(pose, low, high);
                LeanDynamicsWorld::compound_box(*shape, pose, own_low, own_high);
                ASSERT_EQ(std::memcmp(&low, &own_low, sizeof(float) * 3), 0) << i;
                ASSERT_EQ(std::memcmp(&high, &own_high, sizeof(float) * 3), 0) << i;
            }
        }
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
