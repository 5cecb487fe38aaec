// A face's contact points handed to the pair's manifold: whatever the points and the bodies, the
// manifold ends as Bullet's own `addContactPoint` leaves it, and the callbacks see the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "engine/physics/fast_path/collision/soup_manifold.hpp"

using velkstra::physics_detail::SoupManifoldPoints;

namespace {

// What the world's callbacks were handed, in order.
std::vector<std::string>* heard = nullptr;

std::string bits_of(const btVector3& v) {
    unsigned int b[3];
    std::memcpy(b, &v, sizeof b);
    return std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]);
}

bool on_added(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
              const btCollisionObjectWrapper* w1, int part1, int index1) {
    if (heard)
        heard->push_back("added " + std::to_string(part0) + "/" + std::to_string(index0) + " " +
                         std::to_string(part1) + "/" + std::to_string(index1) + " " + bits_of(cp.m_localPointA) +
                         (w0->getCollisionObject() < w1->getCollisionObject() ? " <" : " >"));
    // As the world's own callback does, it rewrites the point.
    cp.m_index0 = part0 + 100;
    cp.m_combinedFriction *= 0.5f;
    return true;
}

void on_started(btPersistentManifold* const& manifold) {
    if (heard) heard->push_back("started " + std::to_string(manifold->getNumContacts()));
}

btScalar friction_of(const btCollisionObject* a, const btCollisionObject* b) {
    return a->getFriction() * 0.75f + b->getFriction();
}

// Every field a manifold point carries, as bits.
std::string point_bits(const btManifoldPoint& p) {
    std::string s = bits_of(p.m_localPointA) + " " + bits_of(p.m_localPointB) + " " + bits_of(p.m_positionWorldOnA) +
                    " " + bits_of(p.m_positionWorldOnB) + " " + bits_of(p.m_normalWorldOnB) + " " +
                    bits_of(p.m_lateralFrictionDir1) + " " + bits_of(p.m_lateralFrictionDir2);
    const float floats[] = {p.m_distance1,        p.m_combinedFriction,       p.m_combinedRollingFriction,
                            p.m_combinedSpinningFriction, p.m_combinedRestitution, p.m_appliedImpulse,
                            p.m_prevRHS,          p.m_appliedImpulseLateral1, p.m_appliedImpulseLateral2,
                            p.m_contactMotion1,   p.m_contactMotion2,         p.m_contactCFM,
                            p.m_contactERP,       p.m_frictionCFM};
    for (const float f : floats) {
        unsigned int b;
        std::memcpy(&b, &f, sizeof b);
        s += " " + std::to_string(b);
    }
    const int ints[] = {p.m_partId0, p.m_partId1, p.m_index0, p.m_index1, p.m_contactPointFlags, p.m_lifeTime};
    for (const int i : ints) s += " " + std::to_string(i);
    return s + (p.m_userPersistentData ? " kept" : " none");
}

std::vector<std::string> manifold_bits(const btPersistentManifold& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.getNumContacts(); ++i) out.push_back(point_bits(m.getContactPoint(i)));
    return out;
}

// A result whose own addContactPoint does more than Bullet's.
struct CountingResult : btManifoldResult {
    using btManifoldResult::btManifoldResult;
    int added = 0;
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
        ++added;
        btManifoldResult::addContactPoint(normal, point, depth);
    }
};

}  // namespace

// Batches of points, each batch one face's (one normal), on a part over a triangle: added one at
// a time by Bullet and by the batch, into two manifolds that start alike. Points beyond the
// breaking threshold, near kept ones (replaced, their impulses kept) and more than four (sorted
// out), for the bodies either way round, with the bodies asking for their own callbacks, soft
// contacts or friction anchors: the two manifolds agree to the bit, and the callbacks hear the same.
TEST(SoupManifoldPoints, AddEveryPointAsBulletsResultDoes) {
    struct Case {
        const char* name;
        bool swapped;  // the manifold's first body is the triangle's
        int part_flags, ground_flags;
        bool callbacks;
    };
    const Case cases[] = {
        {"plain", false, 0, 0, false},
        {"the bodies the other way round", true, 0, 0, false},
        {"with the world's callbacks", false, btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, 0, true},
        {"callbacks, the other way round", true, 0, btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, true},
        {"soft contacts", false, btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING, 0, false},
        {"friction anchors", false, 0, btCollisionObject::CF_HAS_FRICTION_ANCHOR, false},
    };
    for (const Case& c : cases) {
        btBoxShape part_shape(btVector3(0.4f, 0.2f, 0.6f));
        btTriangleShape face(btVector3(-5, 0, -5), btVector3(5, 0.2f, -5), btVector3(0, -0.1f, 6));
        btCollisionObject part, ground;
        part.setCollisionShape(&part_shape);
        ground.setCollisionShape(&face);
        btQuaternion turn(btVector3(0.1f, 1, 0.05f).normalized(), 0.7f);
        part.setWorldTransform(btTransform(turn, btVector3(1.25f, 0.31f, -0.5f)));
        ground.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.2f), btVector3(0.5f, -0.01f, 0.25f)));
        part.setFriction(0.9f);
        part.setRestitution(0.1f);
        part.setRollingFriction(0.02f);
        ground.setFriction(0.6f);
        ground.setSpinningFriction(0.01f);
        part.setCollisionFlags(part.getCollisionFlags() | c.part_flags);
        ground.setCollisionFlags(ground.getCollisionFlags() | c.ground_flags);
        if (c.part_flags & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) part.setContactStiffnessAndDamping(3e4f, 80);

        const btCollisionObjectWrapper part_wrap(nullptr, &part_shape, &part, part.getWorldTransform(), -1, 4);
        const btCollisionObjectWrapper face_wrap(nullptr, &face, &ground, ground.getWorldTransform(), 0, 57);
        const btCollisionObject* first = c.swapped ? &ground : &part;
        const btCollisionObject* second = c.swapped ? &part : &ground;
        btPersistentManifold bullets_manifold(first, second, 0, 0.04f, 0.04f);
        btPersistentManifold our_manifold(first, second, 0, 0.04f, 0.04f);
        btManifoldResult bullets(&part_wrap, &face_wrap), ours(&part_wrap, &face_wrap);
        for (btManifoldResult* r : {&bullets, &ours}) {
            r->setShapeIdentifiersA(-1, 4);
            r->setShapeIdentifiersB(0, 57);
        }
        bullets.setPersistentManifold(&bullets_manifold);
        ours.setPersistentManifold(&our_manifold);

        const auto saved_added = gContactAddedCallback;
        const auto saved_started = gContactStartedCallback;
        const auto saved_friction = gCalculateCombinedFrictionCallback;
        if (c.callbacks) {
            gContactAddedCallback = on_added;
            gContactStartedCallback = on_started;
            gCalculateCombinedFrictionCallback = friction_of;
        }
        std::vector<std::string> bullets_heard, our_heard;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> spread(-0.6f, 0.6f), deep(-0.06f, 0.06f);
        for (int batch = 0; batch < 40; ++batch) {
            const btVector3 normal = btVector3(spread(random) * 0.2f, 1, spread(random) * 0.2f).normalized();
            const int count = 1 + batch % 5;
            std::vector<std::pair<btVector3, btScalar>> points;
            for (int k = 0; k < count; ++k) {
                // Every third batch lands on the points kept so far, to replace them.
                const btVector3 at = batch % 3 == 2 && bullets_manifold.getNumContacts() > k
                                         ? bullets_manifold.getContactPoint(k).m_positionWorldOnB +
                                               btVector3(0.001f, 0, -0.002f)
                                         : btVector3(1.25f + spread(random), 0.1f, -0.5f + spread(random));
                points.emplace_back(at, deep(random));
            }
            heard = &bullets_heard;
            for (const auto& [at, depth] : points) bullets.addContactPoint(normal, at, depth);
            heard = &our_heard;
            SoupManifoldPoints batch_points(ours, normal);
            for (const auto& [at, depth] : points) batch_points.add(at, depth);
            heard = nullptr;
            ASSERT_EQ(manifold_bits(our_manifold), manifold_bits(bullets_manifold)) << c.name << ", batch " << batch;
            // The solver's impulses on kept points, which a replaced point keeps.
            for (int i = 0; i < bullets_manifold.getNumContacts(); ++i) {
                bullets_manifold.getContactPoint(i).m_appliedImpulse = 0.5f + i;
                our_manifold.getContactPoint(i).m_appliedImpulse = 0.5f + i;
            }
            // Now and then the points are dropped, as the world does when the bodies part.
            if (batch % 11 == 10) {
                bullets_manifold.clearManifold();
                our_manifold.clearManifold();
            }
        }
        gContactAddedCallback = saved_added;
        gContactStartedCallback = saved_started;
        gCalculateCombinedFrictionCallback = saved_friction;
        EXPECT_EQ(our_heard, bullets_heard) << c.name;
        if (c.callbacks) {
            EXPECT_FALSE(bullets_heard.empty()) << c.name;
        }
    }
}

// A result of a class of its own gets every point through its own call.
TEST(SoupManifoldPoints, HandAResultOfItsOwnClassEveryPoint) {
    btBoxShape shape(btVector3(1, 1, 1));
    btCollisionObject a, b;
    a.setCollisionShape(&shape);
    b.setCollisionShape(&shape);
    const btCollisionObjectWrapper wa(nullptr, &shape, &a, a.getWorldTransform(), -1, -1);
    const btCollisionObjectWrapper wb(nullptr, &shape, &b, b.getWorldTransform(), -1, -1);
    btPersistentManifold manifold(&a, &b, 0, 0.04f, 0.04f);
    CountingResult result(&wa, &wb);
    result.setPersistentManifold(&manifold);
    SoupManifoldPoints points(result, btVector3(0, 1, 0));
    points.add(btVector3(0, 0, 0), -0.01f);
    points.add(btVector3(0.5f, 0, 0), -0.02f);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(manifold.getNumContacts(), 2);
}

namespace {
void on_ended(btPersistentManifold* const& manifold) {
    if (heard) heard->push_back("ended " + std::to_string(manifold->getNumContacts()));
}
}  // namespace

// The kept points followed through a part's wanderings over a face, refreshed by Bullet's result
// and by ours, in two manifolds that start alike: moved along the normal past the breaking
// threshold, slid across it past the same, or kept, for the bodies either way round, with points
// added again between refreshes. The manifolds agree to the bit (which points go, which takes a
// removed one's place, their depths and lifetimes), and the contact-ended callback hears the same.
TEST(SoupManifoldPoints, RefreshTheKeptPointsAsBulletsResultDoes) {
    using velkstra::physics_detail::refresh_manifold;
    for (const bool swapped : {false, true}) {
        btBoxShape part_shape(btVector3(0.4f, 0.2f, 0.6f));
        btTriangleShape face(btVector3(-5, 0, -5), btVector3(5, 0.2f, -5), btVector3(0, -0.1f, 6));
        btCollisionObject part, ground;
        part.setCollisionShape(&part_shape);
        ground.setCollisionShape(&face);
        ground.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.2f), btVector3(0.5f, -0.01f, 0.25f)));
        btTransform pose(btQuaternion(btVector3(0.1f, 1, 0.05f).normalized(), 0.7f), btVector3(1.25f, 0.31f, -0.5f));
        part.setWorldTransform(pose);
        const btCollisionObjectWrapper part_wrap(nullptr, &part_shape, &part, part.getWorldTransform(), -1, 4);
        const btCollisionObjectWrapper face_wrap(nullptr, &face, &ground, ground.getWorldTransform(), 0, 57);
        const btCollisionObject* first = swapped ? &ground : &part;
        const btCollisionObject* second = swapped ? &part : &ground;
        btPersistentManifold bullets_manifold(first, second, 0, 0.04f, 0.04f);
        btPersistentManifold our_manifold(first, second, 0, 0.04f, 0.04f);
        btManifoldResult bullets(&part_wrap, &face_wrap), ours(&part_wrap, &face_wrap);
        bullets.setPersistentManifold(&bullets_manifold);
        ours.setPersistentManifold(&our_manifold);

        const auto saved_ended = gContactEndedCallback;
        gContactEndedCallback = on_ended;
        std::vector<std::string> bullets_heard, our_heard;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-0.6f, 0.6f), deep(-0.03f, 0.03f), nudge(-1, 1);
        int removed = 0;
        for (int step = 0; step < 300; ++step) {
            // A few new points now and then, the same into both.
            if (step % 4 == 0)
                for (int k = 0; k < 1 + step % 3; ++k) {
                    const btVector3 normal = btVector3(spread(random) * 0.1f, 1, spread(random) * 0.1f).normalized();
                    const btVector3 at(pose.getOrigin().x() + spread(random), 0.1f, pose.getOrigin().z() + spread(random));
                    const btScalar depth = deep(random);
                    bullets.addContactPoint(normal, at, depth);
                    ours.addContactPoint(normal, at, depth);
                }
            // Mostly a small drift; now and then a lift or a slide past the breaking threshold.
            btVector3 move(nudge(random) * 0.004f, nudge(random) * 0.004f, nudge(random) * 0.004f);
            if (step % 7 == 3) move += btVector3(0, 0.03f + 0.02f * nudge(random), 0);
            if (step % 9 == 5) move += btVector3(0.05f * nudge(random), 0, 0.05f);
            pose.setOrigin(pose.getOrigin() + move);
            pose.setRotation(pose.getRotation() * btQuaternion(btVector3(0, 1, 0), 0.01f * nudge(random)));
            part.setWorldTransform(pose);
            const int before = bullets_manifold.getNumContacts();
            heard = &bullets_heard;
            bullets.refreshContactPoints();
            heard = &our_heard;
            refresh_manifold(ours);
            heard = nullptr;
            removed += before - bullets_manifold.getNumContacts();
            ASSERT_EQ(manifold_bits(our_manifold), manifold_bits(bullets_manifold)) << (swapped ? "swapped, " : "") << "step " << step;
        }
        gContactEndedCallback = saved_ended;
        EXPECT_EQ(our_heard, bullets_heard);
        // The walk did drop points, and emptied the manifold now and then.
        EXPECT_GT(removed, 20);
        EXPECT_FALSE(bullets_heard.empty());
    }
}
