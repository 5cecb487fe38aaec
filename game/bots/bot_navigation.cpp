/*
 * Chooses between a direct line to the goal and the route target, and keeps the verdict between
 * checks. `choose` asks for range, then cost, then a clear corridor, so the ray tests run only for
 * a line that has passed the cheaper questions. `clear` holds the last verdict and `clear_since`
 * the time it turned good, with -1 for none.
 */
#include "game/bots/bot_navigation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/vehicles/game_scene.hpp"

namespace velkstra::game {

namespace bot_navigation {

namespace {
constexpr std::array<float, 3> OFFSETS = {-1.15f, 0.0f, 1.15f};
constexpr std::uint32_t CORRIDOR_LAYER = 1;
}  // namespace

double travel_cost(const GameScene& scene, const Vector3& from, const Vector3& to) {
    const double distance = from.distance_to(to);
    if (!scene.circuit()) return distance;
    double sum = 0.0;
    for (float t : {0.2f, 0.5f, 0.8f}) {
        const SurfaceSample surface = scene.surface_at(from.lerp(to, t));
        // A reading that is not finite counts as plain ground. The floor of 0.2 keeps the division
        // sound and limits a slow surface to five times the cost: 30 m with factors 1, 0.5 and 1
        // and no drag costs 30 * (1 + 2 + 1) / 3 = 40.
        const double factor = std::isfinite(surface.speed_factor) ? surface.speed_factor : 1.0;
        const double drag = std::isfinite(surface.drag) ? surface.drag : 0.0;
        sum += 1.0 / std::max(0.2, factor) + drag * 0.3;
    }
    return distance * sum / 3.0;
}

bool worthwhile(const GameScene& scene, const Vector3& from, const Vector3& goal, const Vector3& fallback, int level) {
    // With the route target this near to either end, both ways are almost the same line, so there
    // is no saving to ask for.
    if (fallback.distance_to(goal) <= 2.0f || fallback.distance_to(from) <= 2.0f) return true;
    const double direct = travel_cost(scene, from, goal);
    const double around = travel_cost(scene, from, fallback) + travel_cost(scene, fallback, goal);
    return direct <= around * (1.0 - bot_skill::SHORTCUT_GAIN[static_cast<std::size_t>(bot_skill::level(level))]);
}

// Works in two passes: level rays look for things standing in the way, then rays cast downward
// check the ground itself. The first failure ends the test.
bool corridor(const GameScene& scene, const Vector3& from, const Vector3& to) {
    PhysicsWorld* physics = scene.physics();
    if (!physics || !from.is_finite() || !to.is_finite()) return false;
    Vector3 d = to - from;
    // Length is measured on the level, which also keeps `right` horizontal. The lower bound below
    // guards the division by `length`.
    d.y = 0.0f;
    const float length = d.length();
    if (length < 1.0f || length > 60.0f) return false;
    const Vector3 right = (d / length).cross(Vector3::up());
    const Vector3 lift(0.0f, 0.65f, 0.0f);

    // Three parallel rays cover a strip 2.3 m wide. They run 0.65 m above the line, so anything
    // lower is left to the ground pass.
    for (float offset : OFFSETS) {
        const Vector3 side = right * offset;
        if (physics->intersect_ray(from + side + lift, to + side + lift, CORRIDOR_LAYER).hit) return false;
    }

    const std::vector<Rect2> obstacles = scene.nav_obstacles();
    // Samples lie at most 4 m apart: 10 m gives n = 3, so four samples. A length of at least 1
    // keeps n above zero for the division.
    const int n = static_cast<int>(std::ceil(length / 4.0f));
    std::array<float, 3> previous{};
    for (int i = 0; i <= n; ++i) {
        const Vector3 sample = from.lerp(to, static_cast<float>(i) / static_cast<float>(n));
        for (const Rect2& box : obstacles)
            if (box.has_point(Vector2(sample.x, sample.z))) return false;
        std::array<float, 3> heights{};
        for (std::size_t k = 0; k < OFFSETS.size(); ++k) {
            const Vector3 point = sample + right * OFFSETS[k];
            const RayResult hit = physics->intersect_ray(point + Vector3(0.0f, 2.5f, 0.0f),
                                                         point - Vector3(0.0f, 3.0f, 0.0f), CORRIDOR_LAYER);
            // A normal below 0.75 means a slope steeper than about 41 degrees.
            if (!hit.hit || hit.normal.y < 0.75f) return false;
            if (std::abs(hit.position.y - sample.y) > 2.0f) return false;
            // Compares each lane with its own last height, to catch steps along the way. The first
            // sample has no predecessor, and `previous` still holds zeros there.
            if (i > 0 && std::abs(hit.position.y - previous[k]) > 0.85f) return false;
            heights[k] = hit.position.y;
        }
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        // Limits the height difference across the car's width, which the checks of single lanes
        // cannot see.
        if (*high - *low > 0.45f) return false;
        previous = heights;
    }
    return true;
}

}  // namespace bot_navigation

Vector3 BotNavigation::choose(const GameScene& scene, const Vector3& from, const Vector3& goal, const Vector3& fallback,
                              int level) {
    const auto l = static_cast<std::size_t>(bot_skill::level(level));
    const double now = scene.elapsed();
    // A check at 80 s sets `next_check` to 80.25; if the clock then restarts at 0, no new check
    // would come for 80 seconds without this reset.
    if (now < next_check - 0.5) {  // the round clock went back
        next_check = -1.0;
        clear_since = -1.0;
    }
    if (now >= next_check) {
        next_check = now + 0.25;
        checked_from = from;
        checked_goal = goal;
        clear = from.distance_to(goal) < bot_skill::SHORTCUT_RANGE[l] &&
                bot_navigation::worthwhile(scene, from, goal, fallback, level) &&
                bot_navigation::corridor(scene, from, goal);
        if (!clear) clear_since = -1.0;
        else if (clear_since < 0.0) clear_since = now;
    }
    // Between checks the verdict holds only near the points it was made for. Straying gives the
    // fallback but does not clear the verdict.
    if (clear && now - clear_since >= bot_skill::REACTION_SECONDS[l] && from.distance_to(checked_from) <= 6.0f &&
        goal.distance_to(checked_goal) <= 5.0f)
        return goal;
    return fallback;
}

}  // namespace velkstra::game
