// The world's constraint solver against Bullet's own: two worlds alike but for the solver, cars
// piling up on a ground and on a trailer deck held by a joint, a moving kinematic plate among
// them; every body's pose and velocity and every contact's impulses equal to the bit, step after
// step, under the world's settings and under others.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/dynamics/contact_solver.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::contact_rows_handle;
using velkstra::physics_detail::ContactRowSolver;

namespace {

struct Settings {
    const char* name;
    int add_modes = 0;
    int drop_modes = 0;
    btScalar residual = 0.0f;  // 0: Bullet's default
    bool split_impulse = true;
    float restitution = 0.0f;
    float rolling = 0.0f;  // rolling friction of every other car: their manifolds keep Bullet's set-up
    bool anisotropic = false;
    bool anchors_and_soft = false;  // some cars hold friction anchors, others have soft contacts
    bool held_axes = false;         // two cars move or turn less along some axes (factors other than one)
};

// A car: a body box, a cabin hull and four wheels, one compound.
struct CarShape {
    btBoxShape chassis{btVector3(0.8f, 0.2f, 1.7f)};
    btConvexHullShape cabin;
    btCylinderShapeX wheel{btVector3(0.15f, 0.34f, 0.34f)};
    btCompoundShape compound{true};
    CarShape() {
        for (const float x : {-0.6f, 0.6f})
            for (const float y : {0.0f, 0.45f})
                for (const float z : {-0.9f, 0.7f}) cabin.addPoint(btVector3(x * (y > 0 ? 0.8f : 1.0f), y, z));
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 0)), &chassis);
        compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, -0.2f)), &cabin);
        for (const float x : {-0.9f, 0.9f})
            for (const float z : {-1.3f, 1.3f})
                compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(x, -0.05f, z)), &wheel);
    }
};

struct PileWorld {
    static constexpr int CARS = 7;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape ground_shape{btVector3(40, 1, 40)};
    btBoxShape deck_shape{btVector3(1.3f, 0.1f, 3.5f)};
    btBoxShape tractor_shape{btVector3(1.1f, 0.6f, 1.4f)};
    btBoxShape plate_shape{btVector3(1.5f, 0.1f, 1.5f)};
    CarShape car_shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btGeneric6DofSpring2Constraint> hitch;
    btRigidBody* plate = nullptr;

    PileWorld(bool ours, const Settings& s) {
        solver = ours ? std::make_unique<ContactRowSolver>() : std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        world->setGravity(btVector3(0, -9.8f, 0));
        btContactSolverInfo& info = world->getSolverInfo();
        info.m_solverMode = (info.m_solverMode | s.add_modes) & ~s.drop_modes;
        if (s.residual > 0) info.m_leastSquaresResidualThreshold = s.residual;
        info.m_splitImpulse = s.split_impulse;

        add(0, ground_shape, btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        btRigidBody* tractor = add(2500, tractor_shape, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.62f, -5.2f)));
        btRigidBody* deck = add(1200, deck_shape, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)));
        tractor->setLinearVelocity(btVector3(0, 0, 1.5f));
        // The deck rides on the tractor's hitch at its front and drags its back on the ground.
        hitch = std::make_unique<btGeneric6DofSpring2Constraint>(*tractor, *deck, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 1.5f)),
                                                                 btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -3.7f)));
        hitch->setAngularLowerLimit(btVector3(-0.3f, -0.6f, -0.1f));
        hitch->setAngularUpperLimit(btVector3(0.3f, 0.6f, 0.1f));
        world->addConstraint(hitch.get(), true);

        plate = add(0, plate_shape, btTransform(btQuaternion::getIdentity(), btVector3(4, 0.1f, 2)), true);

        for (int i = 0; i < CARS; ++i) {
            const float x = (i % 3 - 1) * 1.6f, z = (i % 2 ? 1.5f : -1.5f) + 0.3f * i;
            btRigidBody* car = add(900, car_shape.compound,
                                   btTransform(btQuaternion(btVector3(0.2f * i, 1, 0.1f).normalized(), 0.7f * i), btVector3(x, 2.0f + 1.1f * i, z)));
            car->setLinearVelocity(btVector3(0.6f * (i - 3), -1.0f, 0.4f * (2 - i)));
            car->setAngularVelocity(btVector3(0.5f, 1.2f * (i % 2 ? 1 : -1), -0.3f));
            car->setFriction(0.9f);
            car->setRestitution(s.restitution);
            if (i % 2) {
                car->setRollingFriction(s.rolling);
                car->setSpinningFriction(s.rolling);
            }
            if (s.anisotropic && i == 2) car->setAnisotropicFriction(btVector3(1, 1, 0.3f));
            if (s.anchors_and_soft && i % 3 == 0) car->setCollisionFlags(car->getCollisionFlags() | btCollisionObject::CF_HAS_FRICTION_ANCHOR);
            if (s.anchors_and_soft && i % 3 == 1) car->setContactStiffnessAndDamping(4e5f, 3e3f);
            if (s.held_axes && i == 3) car->setAngularFactor(btVector3(0.2f, 1, 0.5f));
            if (s.held_axes && i == 4) car->setLinearFactor(btVector3(1, 0.8f, 1));
        }
        bodies[0]->setRestitution(s.restitution);
    }

    btRigidBody* add(float mass, btCollisionShape& shape, const btTransform& at, bool kinematic = false) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = at;
        info.m_friction = 0.8f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        if (kinematic) {
            bodies.back()->setCollisionFlags((bodies.back()->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                             btCollisionObject::CF_KINEMATIC_OBJECT);
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        }
        world->addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    void step(int n) {
        // The plate slides to and fro under the pile.
        btTransform t = plate->getWorldTransform();
        t.setOrigin(btVector3(4 - 0.01f * static_cast<float>(n % 200 < 100 ? n % 100 : 100 - n % 100), 0.1f, 2));
        plate->setWorldTransform(t);
        world->stepSimulation(1.0f / 60, 1, 1.0f / 60);
    }

    std::vector<float> state() const {
        std::vector<float> out;
        for (const auto& b : bodies) velkstra::physics_test::append_body_state(out, *b);
        out.push_back(hitch->getAppliedImpulse());
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& cp = manifold->getContactPoint(p);
                out.insert(out.end(), {cp.m_appliedImpulse, cp.m_appliedImpulseLateral1, cp.m_appliedImpulseLateral2,
                                       cp.m_lateralFrictionDir1.x(), cp.m_lateralFrictionDir1.y(), cp.m_lateralFrictionDir1.z()});
            }
        }
        return out;
    }

    // Manifolds with points between two moving bodies: the pile is a pile.
    int moving_pairs() const {
        int n = 0;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            n += manifold->getNumContacts() > 0 && !manifold->getBody0()->isStaticOrKinematicObject() &&
                 !manifold->getBody1()->isStaticOrKinematicObject();
        }
        return n;
    }
};

const Settings CASES[] = {
    {"TheWorldsSettings", SOLVER_USE_2_FRICTION_DIRECTIONS, 0, 1e-3f},
    {"BulletsDefaults"},
    {"NoWarmStartNorSplitImpulse", SOLVER_USE_2_FRICTION_DIRECTIONS, SOLVER_USE_WARMSTARTING, 1e-3f, false},
    {"BouncyCars", SOLVER_USE_2_FRICTION_DIRECTIONS, 0, 1e-3f, true, 0.4f},
    {"RollingAndAnisotropicFriction", SOLVER_USE_2_FRICTION_DIRECTIONS, 0, 1e-3f, true, 0.0f, 0.05f, true},
    {.name = "FrictionAnchorsAndSoftContacts", .add_modes = SOLVER_USE_2_FRICTION_DIRECTIONS, .residual = 1e-3f, .anchors_and_soft = true},
    {.name = "HeldAxes", .add_modes = SOLVER_USE_2_FRICTION_DIRECTIONS, .residual = 1e-3f, .held_axes = true},
    // A mode the solver leaves to Bullet entirely.
    {"RandomOrder", SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_RANDMIZE_ORDER, 0, 1e-3f},
};

void PrintTo(const Settings& s, std::ostream* os) { *os << s.name; }

class ContactSolver : public testing::TestWithParam<Settings> {};

}  // namespace

TEST_P(ContactSolver, MovesEveryBodyAsBulletsSolverDoes) {
    const Settings& s = GetParam();
    PileWorld ours(true, s), bullets(false, s);
    int piled_steps = 0;
    for (int n = 0; n < 400; ++n) {
        ours.step(n);
        bullets.step(n);
        const std::vector<float> a = ours.state(), b = bullets.state();
        ASSERT_EQ(velkstra::physics_test::first_parting(a, b), "") << "step " << n;
        piled_steps += ours.moving_pairs() >= 4;
    }
    // Cars did land on each other and on the deck, rather than the test passing in the air.
    EXPECT_GT(piled_steps, 200);
    EXPECT_EQ(contact_rows_handle(ours.world->getSolverInfo()), (s.add_modes & SOLVER_RANDMIZE_ORDER) == 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ContactSolver, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Settings>& i) { return std::string(i.param.name); });

// The body-frame gyroscopic term the solver adds itself against Bullet's own, to the bit: bodies of
// several inertias (one with an axis of no inverse inertia) at turns that take each branch of the
// rotation's extraction (about each axis by up to a half turn), spinning slowly, fast, about one
// axis or not at all (signed zeros too).
TEST(SolverGyroscopicTerm, IsBulletsToTheBit) {
    using velkstra::physics_detail::gyroscopic_body_impulse;
    btBoxShape flat(btVector3(0.9f, 0.25f, 2.1f)), cube(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (btBoxShape* shape : {&flat, &cube}) {
        btVector3 inertia;
        shape->calculateLocalInertia(900, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(900, nullptr, shape, inertia)));
    }
    bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(20, nullptr, &flat, btVector3(3, 0, 7))));
    const btVector3 spins[] = {{0, 0, 0}, {-0.f, 0, -0.f}, {0, 2.5f, 0}, {0.3f, -1.2f, 0.05f}, {-14, 9, 31}, {1e-6f, -3e-7f, 2e-6f}, {420, -77, 3}};
    const btVector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0.2f}, {-0.3f, 0.8f, 0.5f}};
    int compared = 0;
    for (const auto& body : bodies)
        for (const btVector3& axis : axes)
            for (const float angle : {0.0f, 0.4f, 1.9f, 2.9f, 3.14159f, -2.5f})
                for (const btVector3& spin : spins) {
                    body->setWorldTransform(btTransform(btQuaternion(axis.normalized(), angle), btVector3(1, 2, 3)));
                    body->updateInertiaTensor();
                    body->setAngularVelocity(spin);
                    const btVector3 ours = gyroscopic_body_impulse(*body, 1.0f / 60), bullets = body->computeGyroscopicImpulseImplicit_Body(1.0f / 60);
                    ASSERT_EQ(std::memcmp(&ours[0], &bullets[0], 3 * sizeof(float)), 0)
                        << "spin " << spin.x() << " " << spin.y() << " " << spin.z() << " about " << axis.x() << " " << axis.y() << " " << axis.z()
                        << " by " << angle << ": " << ours.x() << " " << ours.y() << " " << ours.z() << " against " << bullets.x() << " "
                        << bullets.y() << " " << bullets.z();
                    ++compared;
                }
    EXPECT_EQ(compared, 3 * 5 * 6 * 7);
}
