#include <gtest/gtest.h>

#include "engine/render/camera_3d.hpp"

using namespace velkstra;

TEST(Camera3D, ProjectionAndUnprojectionAgree) {
    Camera3D cam;
    cam.fov = 61.0f;
    cam.set_transform(Transform3D::looking_at({3, 2, 10}, {0, 1, 0}));
    const Vector2 size(1280, 720);
    struct Case {
        Vector2 screen;
        float depth;
    };
    for (const Case c : {Case{{640, 360}, 5}, Case{{0, 0}, 12}, Case{{1280, 720}, 1}, Case{{100, 600}, 40}}) {
        const Vector3 world = cam.project_position(c.screen, c.depth, size);
        const Vector2 back = cam.unproject_position(world, size);
        EXPECT_NEAR(back.x, c.screen.x, 0.05f);
        EXPECT_NEAR(back.y, c.screen.y, 0.05f);
        // The ray through the screen point passes through it too.
        const Vector3 on_ray = cam.project_ray_origin(c.screen) + cam.project_ray_normal(c.screen, size) * world.distance_to(cam.global_position());
        EXPECT_TRUE(on_ray.is_equal_approx(world, 1e-3f));
    }
    // The centre of the screen looks along the camera's −z; the top of the screen is up.
    EXPECT_TRUE(cam.project_ray_normal({640, 360}, size).is_equal_approx((Vector3(0, 1, 0) - Vector3(3, 2, 10)).normalized(), 1e-5f));
    EXPECT_LT(cam.unproject_position({0, 3, 0}, size).y, 360.0f);
}

TEST(Camera3D, BehindAndOffsets) {
    Camera3D cam;
    cam.near = 0.1f;
    cam.set_position({0, 0, 0});  // looking along −z
    struct Case {
        Vector3 point;
        bool behind;
    };
    for (const Case c : {Case{{0, 0, -5}, false}, Case{{0, 0, 5}, true}, Case{{3, 0, 0}, true}, Case{{0, 0, -0.05f}, true}})
        EXPECT_EQ(cam.is_position_behind(c.point), c.behind) << c.point.z;

    // Offsets slide the view, not the node: the point straight ahead moves left and down on screen.
    const Vector2 size(100, 100);
    cam.h_offset = 0.5f;
    cam.v_offset = 0.25f;
    EXPECT_TRUE(cam.global_position().is_equal_approx({0, 0, 0}));
    EXPECT_TRUE(cam.view_transform().origin.is_equal_approx({0.5f, 0.25f, 0}));
    const Vector2 p = cam.unproject_position({0, 0, -5}, size);
    EXPECT_LT(p.x, 50.0f);
    EXPECT_GT(p.y, 50.0f);
}
