/*
 * Turns car anchors into screen rectangles, then hands out opacities greedily: the followed car
 * first, then rivals from nearest to farthest. A rival has to pass the distance fades, the rival
 * count, the screen edge test and the overlap test against names already accepted, so the sort
 * decides who wins a clash. The result stays indexed like `cars`, whatever the sort does.
 */
#include "game/coliseum_view/label_sight.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/rect2.hpp"
#include "engine/render/camera_3d.hpp"

namespace velkstra::game::label_sight {

namespace {

float ramp(float x, float from, float to) { return std::clamp((x - from) / (to - from), 0.0f, 1.0f); }

// Two names cover each other when they share more than a fifth of the smaller one.
bool covers(const Rect2& a, const Rect2& b) {
    const Rect2 both = a.intersection(b);
    if (!both.has_area()) return false;
    const float smaller = std::min(a.size.x * a.size.y, b.size.x * b.size.y);
    return both.size.x * both.size.y > 0.2f * smaller;
}

}  // namespace

std::vector<float> opacities(const std::vector<Car>& cars, int followed, const Camera3D& camera, Vector2 screen,
                             std::vector<float>* scales) {
    // Opacities start at 0 and are raised where a name is accepted, so dead cars and cars behind
    // the camera keep 0 by being skipped.
    std::vector<float> out(cars.size(), 0.0f);
    if (scales) scales->assign(cars.size(), 1.0f);
    const Transform3D pose = camera.global_transform();
    const Vector3 forward = -pose.basis.z().normalized();
    // Screen pixels per metre at one metre of depth.
    const float per_metre = screen.y / (2.0f * std::tan(camera.fov * 0.5f * static_cast<float>(M_PI) / 180.0f));
    struct Seen {
        int slot;
        float depth;
        Rect2 box;
    };
    std::vector<Seen> seen;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const Car& car = cars[i];
        if (!car.alive) continue;
        const float depth = (car.anchor - pose.origin).dot(forward);
        // Depth is measured along the view axis, and the size below is divided by it: near 0 the
        // name would grow without limit, and below 0 its size would turn negative.
        if (depth <= 0.1f) continue;
        const Vector2 at = camera.unproject_position(car.anchor, screen);
        const Vector2 size = car.size * (per_metre / depth);
        seen.push_back({static_cast<int>(i), depth, Rect2(at - size * 0.5f, size)});
    }
    std::sort(seen.begin(), seen.end(), [followed](const Seen& a, const Seen& b) {
        if ((a.slot == followed) != (b.slot == followed)) return a.slot == followed;
        return a.depth < b.depth;
    });
    // The followed car's name, first once sorted, is the tallest any name draws.
    const float tallest = !seen.empty() && seen.front().slot == followed ? seen.front().box.size.y : 0.0f;
    std::vector<Rect2> drawn;
    int rivals = 0;
    for (Seen& s : seen) {
        // Shrinks about the centre before the overlap test, so that test sees the size that is
        // drawn: 60 px against a tallest of 30 gives k = 0.5.
        if (s.slot != followed && tallest > 0.0f && s.box.size.y > tallest) {
            const float k = tallest / s.box.size.y;
            s.box = Rect2(s.box.center() - s.box.size * (0.5f * k), s.box.size * k);
            if (scales) (*scales)[static_cast<std::size_t>(s.slot)] = k;
        }
        if (s.slot == followed) {
            out[static_cast<std::size_t>(s.slot)] = 1.0f;
            drawn.push_back(s.box);
            continue;
        }
        // Product of the far and near fades: 31 m gives 0.5 × 1, 7 m gives 1 × 0.5.
        const float strength = (1.0f - ramp(s.depth, FULL_UNTIL, GONE_AT)) * ramp(s.depth, CLOSE_GONE, CLOSE_FULL);
        if (strength <= 0.0f || rivals >= MOST) continue;
        // A name cut by the screen's edge reads as stray letters.
        const Rect2 on_screen = s.box.intersection(Rect2({}, screen));
        if (!on_screen.has_area() || on_screen.size.x < 0.7f * s.box.size.x) continue;
        if (std::any_of(drawn.begin(), drawn.end(), [&](const Rect2& d) { return covers(d, s.box); })) continue;
        out[static_cast<std::size_t>(s.slot)] = strength;
        drawn.push_back(s.box);
        ++rivals;
    }
    return out;
}

}  // namespace velkstra::game::label_sight
