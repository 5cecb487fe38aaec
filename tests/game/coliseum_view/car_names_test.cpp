// The floating car names of a crowded Coliseum round: they fade with distance from the camera and
// when a car passes right in front of it, a name gives way to a nearer one it would cover, at most
// a handful of rivals are named at once, and the followed car's name always shows. In a drawn
// 25-car round the names left on screen do not cover each other.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/camera_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum_view/label_sight.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

const Vector2 SCREEN(1280, 720);
const Vector2 NAME(4.5f, 1.0f);  // a name's size in metres

label_sight::Car at(float x, float z, bool alive = true) { return {Vector3(x, 0, z), NAME, alive}; }

TEST(CarNames, TheyFadeWithDistanceAndGiveWayToNearerOnes) {
    Camera3D camera;  // at the origin, looking along −z
    struct Case {
        const char* what;
        label_sight::Car car;
        float opacity;
    };
    const Case cases[] = {
        {"a rival at 10 m", at(0, -10), 1.0f},
        {"a rival half-way through the fade", at(0, -31), 0.5f},
        {"a far rival", at(0, -50), 0.0f},
        {"a rival passing the camera", at(0, -2), 0.0f},
        {"a rival coming into view close by", at(0, -7), 0.5f},
        {"a rival behind the camera", at(0, 8), 0.0f},
        {"an eliminated rival", at(0, -10, false), 0.0f},
        {"a rival whose name the screen's edge cuts", {Vector3(-28, 4, -20), NAME, true}, 0.0f},
    };
    for (const Case& c : cases) {
        // The followed car, off to the side so that it covers nothing.
        const std::vector<float> o = label_sight::opacities({at(-30, -20), c.car}, 0, camera, SCREEN);
        EXPECT_FLOAT_EQ(o[0], 1.0f) << c.what;
        EXPECT_NEAR(o[1], c.opacity, 0.01f) << c.what;
    }
    // One car's name over another's: the nearer one stays, also when it comes later in the list.
    const std::vector<float> stacked = label_sight::opacities({at(-30, -20), at(0.5f, -18), at(0, -12)}, 0, camera, SCREEN);
    EXPECT_EQ(stacked[1], 0.0f);
    EXPECT_EQ(stacked[2], 1.0f);
    // The followed car's name shows however close or far it is, and is never hidden by a rival's.
    const std::vector<float> followed = label_sight::opacities({at(0, -60), at(0, -11)}, 0, camera, SCREEN);
    EXPECT_EQ(followed[0], 1.0f);
}

TEST(CarNames, NoRivalNameDrawsTallerThanTheFollowedCars) {
    Camera3D camera;
    struct Case {
        const char* what;
        label_sight::Car rival;
        float scale;
    };
    const Case cases[] = {
        {"a rival nearer the camera", at(6, -10), 10.0f / 14.0f},
        {"a rival with a larger font at the same depth", {Vector3(6, 0, -14), NAME * 1.5f, true}, 1.0f / 1.5f},
        {"a rival farther away", at(6, -20), 1.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> scales;
        const std::vector<float> o = label_sight::opacities({at(-6, -14), c.rival}, 0, camera, SCREEN, &scales);
        EXPECT_EQ(o[1], 1.0f) << c.what << ": still named";
        EXPECT_FLOAT_EQ(scales[0], 1.0f) << c.what;
        EXPECT_NEAR(scales[1], c.scale, 0.01f) << c.what;
    }
    // Shrunk, a name the screen's edge would have cut at its full size fits and is named.
    std::vector<float> scales;
    const std::vector<float> edge = label_sight::opacities({at(0, -14), at(-7, -7.5f)}, 0, camera, SCREEN, &scales);
    EXPECT_LT(scales[1], 1.0f);
    EXPECT_GT(edge[1], 0.0f);
}

TEST(CarNames, AtMostAHandfulOfRivalsAreNamed) {
    Camera3D camera;
    std::vector<label_sight::Car> cars{at(0, -60)};
    // Rivals spread over the screen at 12 to 19 m, none covering another.
    for (int row = 0; row < 4; ++row)
        for (int col = -3; col <= 3; ++col) cars.push_back({Vector3(col * 4.0f, row * 2.5f - 3.0f, -12.0f - row * 2.0f), NAME, true});
    const std::vector<float> o = label_sight::opacities(cars, 0, camera, SCREEN);
    int named = 0;
    for (std::size_t i = 1; i < o.size(); ++i) named += o[i] > 0.0f;
    EXPECT_EQ(named, label_sight::MOST);
    // The nearest row is named first.
    for (std::size_t i = 1; i <= 7; ++i) EXPECT_GT(o[i], 0.0f) << i;
}

TEST(CarNames, ADrawnRoundOfTwentyFiveCarsKeepsItsNamesApart) {
    test_arena::Round round(25, Record(), false);
    ASSERT_TRUE(round.scene->start_match(25, 1));
    round.seconds(4.0);
    Camera3D* camera = round.view->dress().camera();
    ASSERT_NE(camera, nullptr);
    std::vector<Rect2> named;
    int followed = 0;
    float followed_height = 0.0f;
    for (std::size_t i = 0; i < round.scene->cars().size(); ++i) {
        auto* label = dynamic_cast<Label3D*>(round.scene->cars()[i]->find_child("CarLabel", false));
        ASSERT_NE(label, nullptr);
        if (!label->is_visible() || camera->is_position_behind(label->global_position())) continue;
        if (static_cast<int>(i) == round.scene->spectated()) ++followed;
        const float depth = (label->global_position() - camera->global_transform().origin).dot(-camera->global_transform().basis.z().normalized());
        const float per_metre = camera->viewport_size.y / (2.0f * std::tan(camera->fov * 0.5f * 3.14159265f / 180.0f)) / depth;
        const float em = static_cast<float>(label->font_size) * label->pixel_size;
        const Vector2 size = Vector2(0.45f * em * static_cast<float>(label->text.size()), 1.25f * em) * per_metre;
        named.push_back(Rect2(camera->unproject_position(label->global_position()) - size * 0.5f, size));
        if (static_cast<int>(i) == round.scene->spectated()) followed_height = size.y;
    }
    EXPECT_EQ(followed, 1) << "the followed car is named";
    for (const Rect2& r : named) EXPECT_LE(r.size.y, followed_height + 0.5f) << "no name stands taller than the followed car's";
    EXPECT_LE(named.size(), static_cast<std::size_t>(label_sight::MOST + 1));
    for (std::size_t i = 0; i < named.size(); ++i)
        for (std::size_t j = i + 1; j < named.size(); ++j) {
            const Rect2 both = named[i].intersection(named[j]);
            const float smaller = std::min(named[i].size.x * named[i].size.y, named[j].size.x * named[j].size.y);
            EXPECT_FALSE(both.has_area() && both.size.x * both.size.y > 0.2f * smaller) << i << " and " << j << " pile up";
        }
}

}  // namespace
}  // namespace velkstra::game
