// Batched rays of one caller meet a still soup through a window of its tree's leaves: every answer
// must be the one a ray cast alone (through Bullet's walk of the tree) gives, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/fast_path/collision/soup_ray_cache.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::PhysicsScene;

namespace {

float bump(float x, float z, float lift) { return lift + 0.25f * std::sin(1.3f * x) * std::cos(0.7f * z); }

// Small triangles over a bumpy field, facing up; `flip` turns them to face down.
std::vector<Vector3> bumpy_faces(float x0, float x1, float z0, float z1, float step, float lift, bool flip = false) {
    std::vector<Vector3> faces;
    for (float x = x0; x < x1 - 1e-4f; x += step)
        for (float z = z0; z < z1 - 1e-4f; z += step) {
            const Vector3 a{x, bump(x, z, lift), z}, b{x, bump(x, z + step, lift), z + step};
            const Vector3 c{x + step, bump(x + step, z, lift), z}, d{x + step, bump(x + step, z + step, lift), z + step};
            if (flip) {
                faces.insert(faces.end(), {a, c, b, c, d, b});
            } else {
                faces.insert(faces.end(), {a, b, c, c, b, d});
            }
        }
    return faces;
}

// A still ground of three soups, merged into one mesh: the bumpy field, a strip lying exactly on
// the field's faces (a ray there meets two faces at the same fraction, and the tree's order says
// which soup it names) and an awning facing down above part of the field.
StaticBody3D* add_ground(PhysicsScene& s, float lift = 0.0f) {
    auto body = std::make_unique<StaticBody3D>("Ground");
    body->emplace_child<CollisionShape3D>("Field", ConcavePolygonShape3D::make(bumpy_faces(-30, 30, -30, 30, 0.5f, lift)));
    body->emplace_child<CollisionShape3D>("Strip", ConcavePolygonShape3D::make(bumpy_faces(-2, 2, -30, 30, 0.5f, lift)));
    body->emplace_child<CollisionShape3D>("Awning",
                                          ConcavePolygonShape3D::make(bumpy_faces(4, 9, -30, 30, 0.5f, lift + 0.6f, true)));
    return s.add(std::move(body));
}

// A car's four wheel rays at `at` heading along +x, cast straight down, the first of them seeing
// soups from their front only, and now and then one slanting across several cells.
std::vector<RayQuery> wheel_rays(const Vector3& at, ObjectId car, bool slant) {
    std::vector<RayQuery> rays;
    for (float dx : {-1.05f, 1.05f})
        for (float dz : {-0.85f, 0.85f}) {
            RayQuery q;
            q.from = at + Vector3{dx, 1.0f, dz};
            q.to = q.from + Vector3{0, -1.9f, 0};
            q.exclude = {car};
            rays.push_back(q);
        }
    rays.front().hit_back_faces = false;
    if (slant) {
        RayQuery q = rays.back();
        q.to = q.from + Vector3{1.5f, -1.6f, 0.8f};
        rays.push_back(q);
    }
    return rays;
}

// Casts the batch together and each ray alone; returns how many rays hit.
int expect_as_alone(PhysicsWorld& world, const std::vector<RayQuery>& batch, std::vector<RayResult>* results = nullptr) {
    std::vector<RayResult> together(batch.size());
    world.intersect_rays(batch.data(), together.data(), batch.size());
    int hits = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        const RayResult alone = velkstra::test_support::lone_ray(world, batch[i]);
        EXPECT_EQ(together[i].hit, alone.hit);
        if (!alone.hit || !together[i].hit) continue;
        ++hits;
        velkstra::test_support::expect_same_hit(together[i], alone);
    }
    if (results) *results = together;
    return hits;
}

// What Bullet's own triangle ray test reports, with the fraction it starts from.
struct BulletTriangleRay : btTriangleRaycastCallback {
    BulletTriangleRay(const btVector3& from, const btVector3& to, unsigned int flags, btScalar nearest)
        : btTriangleRaycastCallback(from, to, flags) {
        m_hitFraction = nearest;
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        hit = true;
        hit_normal = normal;
        hit_fraction = fraction;
        return fraction;
    }
    bool hit = false;
    btVector3 hit_normal{0, 0, 0};
    btScalar hit_fraction = 0;
};

bool same_bits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
}

}  // namespace

// The windows' own triangle test answers as Bullet's, to the bit: over random faces and rays,
// rays aimed at corners and along edges (where the tolerance decides), rays lying in the face's
// plane or stopping on it, back faces, a nearer hit already known, and every flag it reads.
TEST(SoupRayWindows, TheTriangleTestAnswersAsBulletsToTheBit) {
    using physics_detail::ray_crosses_triangle;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f), weight(0.0f, 1.0f);
    const unsigned int flag_sets[] = {0u, btTriangleRaycastCallback::kF_FilterBackfaces,
                                      btTriangleRaycastCallback::kF_KeepUnflippedNormal,
                                      btTriangleRaycastCallback::kF_FilterBackfaces |
                                          btTriangleRaycastCallback::kF_KeepUnflippedNormal};
    const auto random_point = [&] { return btVector3(coordinate(random), coordinate(random), coordinate(random)); };
    int hits = 0, misses = 0, cases = 0;
    for (int n = 0; n < 6000; ++n) {
        btVector3 v[3] = {random_point(), random_point(), random_point()};
        const btVector3 across = (v[1] - v[0]).cross(v[2] - v[0]);
        if (across.length2() < 1e-6f) continue;
        // Where the ray crosses the face's plane: inside, on an edge, on a corner, or outside.
        btVector3 target;
        switch (n % 5) {
            case 0: target = v[n % 3]; break;
            case 1: target = v[0].lerp(v[1], weight(random)); break;
            case 2: {
                // Just outside an edge, by about the distance at which the tolerance lets it in.
                const btVector3 edge = v[1] - v[0];
                const btVector3 out = edge.cross(across).normalized();
                const float reach = 1e-4f * across.length() / edge.length();
                target = v[0].lerp(v[1], weight(random)) + out * (reach * (1.0f + 2e-6f * (weight(random) - 0.5f)));
                break;
            }
            default: {
                const float a = weight(random), b = weight(random) * (1.0f - a);
                target = v[0] + (v[1] - v[0]) * (a * 1.2f) + (v[2] - v[0]) * b;
            }
        }
        const btVector3 side = across.normalized() * (0.2f + 2.0f * weight(random));
        const btVector3 slant = random_point() * 0.3f;
        struct Ray {
            btVector3 from, to;
        };
        const Ray rays[] = {
            {target + side + slant, target - side - slant},          // from the front
            {target - side + slant, target + side - slant},          // from the back
            {target + side, target},                                 // stopping on the face
            {target + (v[1] - v[0]), target - (v[1] - v[0]) * 0.5f},  // in the face's plane
            {random_point(), random_point()},                        // anywhere
        };
        for (const Ray& ray : rays) {
            for (unsigned int flags : flag_sets) {
                for (btScalar nearest : {btScalar(1), btScalar(0.5)}) {
                    ++cases;
                    BulletTriangleRay bullet(ray.from, ray.to, flags, nearest);
                    btVector3 corners[3] = {v[0], v[1], v[2]};
                    bullet.processTriangle(corners, 0, 0);
                    btScalar fraction = -1;
                    btVector3 normal(0, 0, 0);
                    const bool ours = ray_crosses_triangle(v, ray.from, ray.to, flags, nearest, fraction, normal);
                    ASSERT_EQ(ours, bullet.hit) << "case " << cases;
                    if (!ours) {
                        ++misses;
                        continue;
                    }
                    ++hits;
                    ASSERT_EQ(std::memcmp(&fraction, &bullet.hit_fraction, sizeof(fraction)), 0) << "case " << cases;
                    ASSERT_TRUE(same_bits(normal, bullet.hit_normal)) << "case " << cases;
                }
            }
        }
    }
    // Both answers were met often, so the comparison covered both ways.
    EXPECT_GT(hits, cases / 8);
    EXPECT_GT(misses, cases / 8);
}

// What the rays work out in place of Bullet's own sums answers as they do, to the bit: a
// quantized box (clamped to the tree's bounds, or not), the least and greatest of two vectors
// (equal floats and zeros of both signs included), and the slab test worked out three axes at
// once, for rays along an axis, from a face, grazing one, through flat boxes and with a direction
// too slight to invert finely; and a ray from inside a box always passes.
TEST(SoupRayWindows, TheRaySetUpAnswersAsBulletsToTheBit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f), unit(0.0f, 1.0f);
    const auto random_point = [&] { return btVector3(coordinate(random), coordinate(random), coordinate(random)); };
    btQuantizedBvh tree;
    tree.setQuantizationValues(btVector3(-40, -5, -30), btVector3(35, 12, 50));
    for (int n = 0; n < 4000; ++n) {
        SCOPED_TRACE(n);
        btVector3 low = random_point(), high = random_point();
        if (n % 4 == 0) high = low;  // a vertical ray's box is flat
        unsigned short ours[6], bullets[6];
        physics_detail::quantized_box(tree, low, high, ours, ours + 3);
        tree.quantizeWithClamp(bullets, low, 0);
        tree.quantizeWithClamp(bullets + 3, high, 1);
        ASSERT_EQ(std::memcmp(ours, bullets, sizeof ours), 0);
    }
    const float values[] = {-0.0f, 0.0f, 1.5f, -1.5f, 3.0f};
    for (float a : values)
        for (float b : values) {
            const btVector3 u(a, b, -a), v(b, a, b);
            btVector3 least = u, most = u, bullet_least = u, bullet_most = u;
            physics_detail::lower_to(least, v);
            physics_detail::raise_to(most, v);
            bullet_least.setMin(v);
            bullet_most.setMax(v);
            EXPECT_TRUE(same_bits(least, bullet_least)) << a << " " << b;
            EXPECT_TRUE(same_bits(most, bullet_most)) << a << " " << b;
        }
    int passes = 0, fails = 0, inside = 0;
    for (int n = 0; n < 20000; ++n) {
        btVector3 bounds[2] = {random_point() * 0.1f, random_point() * 0.1f};
        const btVector3 low = bounds[0];
        bounds[0].setMin(bounds[1]);
        bounds[1].setMax(low);
        if (n % 7 == 0) bounds[1].setY(bounds[0].y());  // a flat box, as a road's face
        btVector3 from = random_point() * 0.15f, to = random_point() * 0.15f;
        switch (n % 6) {
            case 0: to = from + btVector3(0, -12, 0); break;                      // straight down
            case 1: from.setX(bounds[0].x()); to.setX(bounds[0].x()); break;      // along a face
            case 2: from = bounds[0].lerp(bounds[1], 0.5f); from.setZ(bounds[1].z()); break;  // from a face
            case 3: to = from + btVector3(1e-30f, -3, 0); break;                  // a slight slant
            case 4: from = bounds[0].lerp(bounds[1], unit(random)); break;        // from inside
            default: break;
        }
        if (from == to) continue;
        physics_detail::RayLine line;
        physics_detail::set_up_ray_line(from, to, line);
        btScalar enter = 1;
        const bool bullet = btRayAabb2(from, line.inverse, line.sign, bounds, enter, 0, line.lambda_max);
        ASSERT_EQ(physics_detail::ray_meets_ordered_box(line, bounds), bullet) << n;
        (bullet ? passes : fails) += 1;
        // From inside a box, the test passes unasked.
        if (line.lambda_max > 0 && physics_detail::strictly_inside(from, bounds[0], bounds[1])) {
            ASSERT_TRUE(bullet) << n;
            ++inside;
        }
    }
    EXPECT_GT(passes, 2000);
    EXPECT_GT(fails, 2000);
    EXPECT_GT(inside, 2000);
}

// A car driving over the ground, turning, jumping far and backing up: its batches leave their
// window again and again, and every ray still answers as alone, ties and back faces included;
// over a ground turned and tilted (the soup's frame not the world's) and over one as placed,
// where rays keep their set-up in the world unless an end has a zero coordinate.
TEST(SoupRayWindows, ABatchMovingThroughItsWindowsAnswersAsEachRayAlone) {
    struct Case {
        const char* name;
        Vector3 turn;
        int ties;  // fewer than this many hits naming the strip: the tie was hardly met
    };
    const Case cases[] = {{"turned and tilted", {0.03f, 0.4f, -0.02f}, 21}, {"as placed", {0, 0, 0}, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        add_ground(s)->set_rotation(c.turn);
        auto* car = s.add(std::make_unique<Node3D>("Car"));
        auto* other = s.add(std::make_unique<Node3D>("OtherCar"));
        s.steps(1);

        std::vector<Vector3> path;
        Vector3 at{-12, 0, -3};
        for (int k = 0; k < 90; ++k) {  // forwards, bending across the strip and under the awning
            at += Vector3{0.35f, 0, 0.008f * float(k % 30) - 0.12f};
            path.push_back(at);
        }
        path.push_back({1.05f, 0, 0.85f});  // a wheel's ray straight down through x = z = 0
        path.push_back({20, 0, 15});  // a jump far away
        for (int k = 0; k < 30; ++k) path.push_back(path.back() - Vector3{0.3f, 0, 0.05f});  // backing up
        std::size_t batches = 0, rays = 0;
        int hits = 0, strip_shapes = 0;
        std::vector<RayResult> results;
        for (std::size_t k = 0; k < path.size(); ++k) {
            SCOPED_TRACE(k);
            const auto batch = wheel_rays(path[k], car->instance_id(), k % 7 == 0);
            hits += expect_as_alone(s.world, batch, &results);
            for (const RayResult& h : results) strip_shapes += h.hit && h.shape == 1;
            // Another caller's batch in between keeps its own window.
            const auto others = wheel_rays(path[path.size() - 1 - k], other->instance_id(), false);
            hits += expect_as_alone(s.world, others);
            batches += 2;
            rays += batch.size() + others.size();
        }
        EXPECT_GT(hits, int(rays * 9 / 10));
        EXPECT_GE(strip_shapes, c.ties);  // the tie between the field and the strip was met
        // Every ray went through a window, and the windows were made anew as the cars left them,
        // but only now and then.
        const SoupRayWindowCounts counts = s.world.soup_ray_windows();
        EXPECT_EQ(counts.rays, rays);
        EXPECT_GT(counts.filled, 8u);
        EXPECT_LT(counts.filled, batches / 3);
    }
}

// A window never outlives the soup it was read from: the same body given a new soup, a new body
// in the old one's place, or the ground moved by code, and the next batch at the same spot answers
// for the ground as it now stands.
TEST(SoupRayWindows, AWindowFollowsTheSoupItWasReadFrom) {
    enum class Change { NewSoupSameBody, NewBody, MovedByCode };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"the same body gets another soup", Change::NewSoupSameBody},
        {"a new body takes the old one's place", Change::NewBody},
        {"the ground is moved by code", Change::MovedByCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        StaticBody3D* ground = add_ground(s);
        auto* car = s.add(std::make_unique<Node3D>("Car"));
        s.steps(1);
        const Vector3 spot{0.6f, 0, 0.3f};
        const auto batch = wheel_rays(spot, car->instance_id(), false);
        std::vector<RayResult> before;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(expect_as_alone(s.world, batch, &before), 4);
        ASSERT_EQ(s.world.soup_ray_windows().rays, 12u);

        switch (c.change) {
            case Change::NewSoupSameBody:
                static_cast<CollisionShape3D*>(ground->find_child("Field"))
                    ->set_shape(ConcavePolygonShape3D::make(bumpy_faces(-30, 30, -30, 30, 0.5f, 0.3f)));
                static_cast<CollisionShape3D*>(ground->find_child("Strip"))
                    ->set_shape(ConcavePolygonShape3D::make(bumpy_faces(-2, 2, -30, 30, 0.5f, 0.3f)));
                break;
            case Change::NewBody:
                s.scene->remove_child(ground);
                add_ground(s, 0.3f);
                break;
            case Change::MovedByCode:
                ground->set_position({0, 0.3f, 0});
                break;
        }
        std::vector<RayResult> after;
        EXPECT_EQ(expect_as_alone(s.world, batch, &after), 4);
        EXPECT_EQ(s.world.soup_ray_windows().rays, 16u);
        for (std::size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(after[i].position.y, before[i].position.y + 0.3f, 1e-4f);
        }
    }
}

// Batches that name no body they pass through (a truck's tires, which see everything) keep
// windows by where they are: two such callers far apart, asking by turns, each keep their own
// window instead of remaking one by turns, and every ray answers as alone.
TEST(SoupRayWindows, BatchesThatNameNoBodyKeepWindowsByWhereTheyAre) {
    PhysicsScene s;
    add_ground(s)->set_rotation({0.02f, -0.3f, 0.01f});
    s.steps(1);
    const auto nameless = [](const Vector3& at) {
        auto rays = wheel_rays(at, ObjectId{}, false);
        for (RayQuery& q : rays) q.exclude.clear();
        return rays;
    };
    std::size_t batches = 0, rays = 0;
    int hits = 0;
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const Vector3 a{-14.0f + 0.3f * float(k), 0, -8}, b{12.0f - 0.3f * float(k), 0, 9};
        for (const Vector3& at : {a, b}) {
            const auto batch = nameless(at);
            hits += expect_as_alone(s.world, batch);
            ++batches;
            rays += batch.size();
        }
    }
    EXPECT_GT(hits, int(rays * 9 / 10));
    const SoupRayWindowCounts counts = s.world.soup_ray_windows();
    EXPECT_EQ(counts.rays, rays);
    EXPECT_LT(counts.filled, batches / 4);
}
