// Bodies of several parts against each other (cars piling up on each other and on a moving
// trailer with a deck of triangles): the world's own tests of compound pairs and of the convex
// pairs of their parts move them bit for bit as Bullet's own do, step after step, through parts
// moved within a body, a part taken off, a body leaving the world, a body without its tree of
// parts, and closest-point queries between two piled bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/fast_path.hpp"
#include "engine/physics/shape3d.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::WorldImpl;

namespace {
using velkstra::physics_test::BumpySheet;

// A car-like body: a rounded hull (the world's own kind), a floor box, a roof bar, four wheels.
struct CarParts {
    std::shared_ptr<velkstra::Shape3D> hull_shape;
    btBoxShape floor{btVector3(0.8f, 0.12f, 1.7f)};
    btCapsuleShape bar{0.07f, 1.2f};
    btCylinderShapeX wheel{btVector3(0.16f, 0.36f, 0.36f)};
    btCompoundShape compound{true};

    CarParts() {
        std::vector<velkstra::Vector3> points;
        for (const float y : {0.0f, 0.3f, 0.55f})
            for (int i = 0; i < 16; ++i) {
                const float a = static_cast<float>(i) * 0.3927f, shrink = y > 0.5f ? 0.7f : 1.0f;
                points.emplace_back(0.8f * shrink * std::cos(a), y, 1.6f * shrink * std::sin(a));
            }
        hull_shape = velkstra::ConvexPolygonShape3D::make(points);
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f, 0)), hull_shape->built()->shape.get());
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.05f, 0)), &floor);
        compound.addChildShape(btTransform(btQuaternion(btVector3(0, 0, 1), 1.5708f), btVector3(0, 0.85f, -0.3f)), &bar);
        for (const float x : {-0.9f, 0.9f})
            for (const float z : {-1.3f, 1.3f})
                compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(x, 0, z)), &wheel);
    }
};

// A trailer: a bed of triangles between two side boards, on a chassis box.
struct TrailerParts {
    BumpySheet deck{6, 0.6f, 0.04f};
    btBoxShape chassis{btVector3(1.9f, 0.2f, 1.9f)};
    btBoxShape board{btVector3(0.1f, 0.4f, 1.9f)};
    btCompoundShape compound{true};

    TrailerParts() {
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.25f, 0)), &chassis);
        compound.addChildShape(btTransform::getIdentity(), deck.shape.get());
        for (const float x : {-1.95f, 1.95f})
            compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(x, 0.35f, 0)), &board);
    }
};

// A crate of two boxes in a compound made without its tree of parts.
struct CrateParts {
    btBoxShape box{btVector3(0.4f, 0.4f, 0.4f)};
    btCompoundShape compound{false};

    CrateParts() {
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.4f, 0, 0)), &box);
        compound.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.5f), btVector3(0.4f, 0.1f, 0)), &box);
    }
};

constexpr int CARS = 5;

// Which of the world's own tests a pile world runs; the others are Bullet's.
enum Ours : unsigned { BULLETS = 0, COMPOUND_PAIRS = 1, CONVEX_PAIRS = 2 };

// Cars dropped in a pile onto a trailer that drives under them, on a bumpy ground; `queries_too`
// gives the world's compound pairs the closest-point queries as well.
struct PileWorld {
    BumpySheet ground{24, 1.0f, 0.25f};
    std::unique_ptr<WorldImpl> impl = std::make_unique<WorldImpl>(true);
    btCollisionDispatcher& dispatcher = impl->dispatcher;
    btDiscreteDynamicsWorld& world = impl->world;
    CarParts cars[CARS];
    TrailerParts trailer;
    CrateParts crate;
    std::unique_ptr<btCollisionObject> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;  // the cars, the crate, the trailer
    btDefaultMotionState trailer_motion;
    int step_count = 0;

    explicit PileWorld(unsigned ours, bool queries_too = false) {
        btCollisionConfiguration& config = impl->config;
        if (!(ours & COMPOUND_PAIRS))
            dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                                   config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE));
        // Our closest-point search (convex_distance_test) moves points by rounding; here the
        // pairs' other shortcuts are held to Bullet's every bit.
        impl->fast->own_convex_search(false);
        if (!(ours & CONVEX_PAIRS))
            for (const int x : {BOX_SHAPE_PROXYTYPE, CUSTOM_POLYHEDRAL_SHAPE_TYPE, CAPSULE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE})
                for (const int y : {BOX_SHAPE_PROXYTYPE, CUSTOM_POLYHEDRAL_SHAPE_TYPE, CAPSULE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE})
                    dispatcher.registerCollisionCreateFunc(x, y, config.getCollisionAlgorithmCreateFunc(x, y));
        if (queries_too)
            dispatcher.registerClosestPointsCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, impl->fast->compound_pairs.create_func());
        world.setGravity(btVector3(0, -9.8f, 0));
        floor = std::make_unique<btCollisionObject>();
        floor->setCollisionShape(ground.shape.get());
        world.addCollisionObject(floor.get());
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < CARS; ++i) {
            const btTransform pose(btQuaternion(btVector3(u(rng), 1, u(rng)).normalized(), 2.0f * u(rng)),
                                   btVector3(0.6f * u(rng), 1.6f + 1.3f * i, 0.8f * u(rng)));
            add(&cars[i].compound, 900, pose, btVector3(u(rng), 0, u(rng)), btVector3(u(rng), 2 * u(rng), u(rng)));
        }
        add(&crate.compound, 200, btTransform(btQuaternion::getIdentity(), btVector3(0.3f, 1.6f + 1.3f * CARS, 0)),
            btVector3(0, 0, 0), btVector3(0.5f, 0, 0.3f));
        trailer_motion.setWorldTransform(trailer_pose(0));
        btRigidBody::btRigidBodyConstructionInfo info(0, &trailer_motion, &trailer.compound);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
    ~PileWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(floor.get());
    }

    void add(btCompoundShape* shape, btScalar mass, const btTransform& pose, const btVector3& velocity, const btVector3& spin) {
        btVector3 inertia;
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setLinearVelocity(velocity);
        bodies.back()->setAngularVelocity(spin);
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }

    // The trailer comes in from the side under the falling cars and drives on, turning.
    static btTransform trailer_pose(int step) {
        const float t = static_cast<float>(step) / 60.0f;
        return btTransform(btQuaternion(btVector3(0, 1, 0), 0.25f * t), btVector3(-6.0f + 3.0f * t, 0.9f, 0.5f * t));
    }

    void step() {
        trailer_motion.setWorldTransform(trailer_pose(++step_count));
        world.stepSimulation(1.0f / 60, 1, 1.0f / 60);
    }

    // The bodies' poses and velocities, and every contact point in the dispatcher's order.
    std::vector<float> state() const {
        std::vector<float> out;
        for (const auto& b : bodies) velkstra::physics_test::append_body_state(out, *b);
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            out.push_back(static_cast<float>(manifold->getNumContacts()));
            for (int p = 0; p < manifold->getNumContacts(); ++p) out_point(out, manifold->getContactPoint(p));
        }
        return out;
    }

    static void out_point(std::vector<float>& out, const btManifoldPoint& point) {
        out.insert(out.end(), {point.getDistance(), point.m_positionWorldOnA.x(), point.m_positionWorldOnA.y(),
                               point.m_positionWorldOnA.z(), point.m_positionWorldOnB.x(), point.m_positionWorldOnB.y(),
                               point.m_positionWorldOnB.z(), point.m_normalWorldOnB.x(), point.m_normalWorldOnB.y(),
                               point.m_normalWorldOnB.z(), point.m_appliedImpulse, static_cast<float>(point.m_index0),
                               static_cast<float>(point.m_index1), static_cast<float>(point.m_partId0),
                               static_cast<float>(point.m_partId1), static_cast<float>(point.getLifeTime())});
    }

    // Manifolds with points between two bodies of parts (cars, the crate, the trailer).
    int compound_contacts() const {
        int touching = 0;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            touching += manifold->getNumContacts() > 0 && manifold->getBody0()->getCollisionShape()->isCompound() &&
                        manifold->getBody1()->getCollisionShape()->isCompound();
        }
        return touching;
    }

    // The points a closest-point query between two bodies reports, within `reach`.
    std::vector<float> closest(int first, int second, btScalar reach) {
        struct Points : btCollisionWorld::ContactResultCallback {
            std::vector<float> out;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int part0, int index0,
                                     const btCollisionObjectWrapper*, int part1, int index1) override {
                out_point(out, cp);
                out.insert(out.end(), {float(part0), float(index0), float(part1), float(index1)});
                return 0;
            }
        } points;
        points.m_closestDistanceThreshold = reach;
        world.contactPairTest(bodies[static_cast<std::size_t>(first)].get(), bodies[static_cast<std::size_t>(second)].get(), points);
        return points.out;
    }
};

// Whether two runs agree to the bit; the first step they part at is reported.
bool same(const std::vector<float>& a, const std::vector<float>& b, int step) {
    // An empty vector's data() may be null, which memcmp must not be given even for no bytes.
    const bool equal = a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
    EXPECT_TRUE(equal) << "step " << step << ": " << a.size() << " numbers against " << b.size();
    return equal;
}

}  // namespace

TEST(CompoundPair, PilesBodiesOfPartsAsBulletsOwnTestsDo) {
    for (const unsigned ours : {unsigned(COMPOUND_PAIRS), unsigned(CONVEX_PAIRS), unsigned(COMPOUND_PAIRS | CONVEX_PAIRS)}) {
        SCOPED_TRACE("our tests " + std::to_string(ours));
        auto mine = std::make_unique<PileWorld>(ours), bullets = std::make_unique<PileWorld>(BULLETS);
        int touching_steps = 0, most_pairs = 0;
        bool agreed = true;
        for (int step = 0; step < 420 && agreed; ++step) {
            for (PileWorld* w : {mine.get(), bullets.get()}) {
                // A part moved within its body: its tree changes under the pair's algorithms,
                // though the compound keeps its revision.
                if (step == 150)
                    w->cars[2].compound.updateChildTransform(
                        1, btTransform(btQuaternion(btVector3(1, 0, 0), 0.2f), btVector3(0, -0.05f, 0.2f)));
                // A part taken off: a new revision, whose pairs start afresh.
                if (step == 220) w->cars[1].compound.removeChildShapeByIndex(2);
                // A car leaves the pile: its pairs' algorithms and manifolds go with it.
                if (step == 300) w->world.removeRigidBody(w->bodies[3].get());
                w->step();
            }
            agreed = same(mine->state(), bullets->state(), step);
            const int pairs = mine->compound_contacts();
            touching_steps += pairs > 0;
            most_pairs = std::max(most_pairs, pairs);
        }
        if (!agreed) continue;
        // The pile did form: bodies of parts lay on each other for most of the run.
        EXPECT_GT(touching_steps, 250);
        EXPECT_GE(most_pairs, 4);
    }
}

TEST(CompoundPair, AnswersClosestPointQueriesAsBulletsOwnTestDoes) {
    auto mine = std::make_unique<PileWorld>(COMPOUND_PAIRS | CONVEX_PAIRS, true), bullets = std::make_unique<PileWorld>(BULLETS);
    int answered = 0;
    for (int step = 0; step < 240; ++step) {
        mine->step();
        bullets->step();
        if (step % 8) continue;
        bool agreed = true;
        for (const auto& [first, second] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{3, CARS + 1}, std::pair{CARS, 4}}) {
            const std::vector<float> a = mine->closest(first, second, 0.4f), b = bullets->closest(first, second, 0.4f);
            agreed = same(a, b, step) && agreed;
            answered += !a.empty();
        }
        // The queries leave the world as they found it.
        if (!same(mine->state(), bullets->state(), step) || !agreed) break;
    }
    EXPECT_GT(answered, 20);
}

// With our closest-point search on (soup contacts and part pairs alike) the pile forms as with
// Bullet's, and no body sinks into the ground or the deck. The two piles do not keep to one path:
// Bullet's search between hulls often stops short of the nearest points by a fraction of a
// millimetre, which ours does not, and a pile of tumbling bodies makes much of little.
TEST(CompoundPair, OurClosestPointSearchPilesTheBodiesToo) {
    auto mine = std::make_unique<PileWorld>(COMPOUND_PAIRS | CONVEX_PAIRS);
    mine->impl->fast->own_convex_search(true);
    int touching_steps = 0, most_pairs = 0;
    float lowest = 1e9f;
    // The trailer carries some bodies off the ground's edge, as with Bullet's; one that falls past
    // the edge may drift back under the ground, which is no sinking into it.
    std::vector<bool> off_the_edge(mine->bodies.size(), false);
    for (int step = 0; step < 420; ++step) {
        mine->step();
        const int pairs = mine->compound_contacts();
        touching_steps += pairs > 0;
        most_pairs = std::max(most_pairs, pairs);
        for (std::size_t i = 0; i < mine->bodies.size(); ++i) {
            const btVector3& at = mine->bodies[i]->getWorldTransform().getOrigin();
            if (!(std::fabs(at.x()) < 11.5f && std::fabs(at.z()) < 11.5f)) off_the_edge[i] = true;
            if (!off_the_edge[i]) lowest = std::min(lowest, at.y());
        }
    }
    EXPECT_GT(touching_steps, 250);
    EXPECT_GE(most_pairs, 4);
    // The ground's bumps reach 0.25 m below its plane; the centres of the bodies over it stay above.
    EXPECT_GT(lowest, -0.25f);
}
