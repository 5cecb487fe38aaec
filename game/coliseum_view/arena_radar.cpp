/*
 * Turns the positions of the live cars into markers on a small ellipse and paints them. Each frame
 * feeds a timer; when it is due, a refresh reads the camera's angle, rebuilds the outline and
 * collects the markers. Painting works from that stored state and does not read the match itself,
 * so the angle, outline and markers must be renewed together.
 */
#include "game/coliseum_view/arena_radar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/style/ui_style.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace {

// Half axes of the world ellipse that maps to the radar's rim. rebuild_geometry repeats the ratio
// 44 / 52, so the two places must change together.
constexpr double ARENA_X = 52.0;
constexpr double ARENA_Z = 44.0;
const Color BRONZE = Color::hex("#B7844F");
const Color MARK_ORANGE = Color::hex("#FF8A3D");

}  // namespace

// The radar lets pointers through, and its texts are picked by language in the code, so automatic
// translation is off.
ColiseumRadar::ColiseumRadar() : Control("ColiseumRadar") {
    mouse_filter = MouseFilter::Ignore;
    auto_translate = false;
}

void ColiseumRadar::ready() {
    set_process(true);
    // Gives a usable outline before the first refresh; later size changes rebuild it too.
    rebuild_geometry();
    resized.connect(this, [this] { rebuild_geometry(); });
}

void ColiseumRadar::rebuild_geometry() {
    const float w = size().x;
    // The height is fixed, in step with the title and the legend, which draw() places in fixed
    // pixels.
    center = Vector2(w / 2.0f, 114.0f);
    // At a width of 230, rx is 95 and ry about 80.4. The floor of 1 keeps the radii positive on a
    // control too narrow for its margins.
    const float rx = std::max(1.0f, w / 2.0f - 20.0f);
    map_radii = Vector2(rx, rx * 44.0f / 52.0f);
    outline.clear();
    outline.reserve(OUTLINE_POINTS);
    for (int i = 0; i < OUTLINE_POINTS; ++i) {
        // Divides by 64 for 65 points, so the last point falls on the first and the drawn line
        // closes.
        const float t = static_cast<float>(2.0 * M_PI * i / 64.0);
        outline.push_back(center + Vector2(std::cos(t) * map_radii.x, std::sin(t) * map_radii.y).rotated(map_angle));
    }
}

// At width 230 and angle 0, a car at x = 26, z = 0 gives n = 0.5 and lands 43.5 px right of the
// centre; one at x = 104 is held at 87 px. The 8 px margin keeps the 6 px discs inside the
// outline.
Vector2 ColiseumRadar::project(double x, double z) const {
    Vector2 n(static_cast<float>(x / ARENA_X), static_cast<float>(z / ARENA_Z));
    if (n.length() > 1.0f) n = n.normalized();
    return center + Vector2(n.x * (map_radii.x - 8.0f), n.y * (map_radii.y - 8.0f)).rotated(map_angle);
}

Vector2 ColiseumRadar::north_point() const {
    return center + Vector2(0.0f, -(map_radii.y + 8.0f)).rotated(map_angle);
}

void ColiseumRadar::advance(double delta) {
    if (!is_visible_in_tree() || !scene || scene->paused()) return;
    gathered_ += delta;
    // The small tolerance lets three frames of 1/60 s count as 0.05 even when their sum falls a
    // hair short.
    if (gathered_ + 1e-9 < UPDATE_INTERVAL) return;
    // Keeps the remainder so that the mean rate holds: 0.06 leaves 0.01. A long frame still gives
    // one refresh, not several.
    gathered_ = std::fmod(gathered_, UPDATE_INTERVAL);
    // A sum just under the interval comes out of fmod unchanged and would set off another refresh
    // on the next frame, so it is taken as zero.
    if (gathered_ > UPDATE_INTERVAL - 1e-9) gathered_ = 0.0;
    refresh();
}

void ColiseumRadar::refresh() {
    ++refreshes;
    // Emptied before the scene is tested, so a radar that loses its scene shows no stale cars.
    markers.clear();
    local_alive = false;
    if (!scene) return;
    const ArenaDress* dress = ArenaDress::of(*scene);
    if (dress && dress->camera()) {
        const Vector3 r = dress->camera()->global_transform().basis.x();
        // A camera whose right is world -z gives an angle of 90 degrees, which turns the radar's
        // north to its right side. Without a camera the last angle stays.
        map_angle = std::atan2(-r.z, r.x);
    }
    rebuild_geometry();
    const auto& health = scene->combat().health;
    // The shorter of the two lists bounds the loop, so a car without health, or the reverse, is
    // left out.
    const int total = static_cast<int>(std::min(scene->cars().size(), health.size()));
    local_alive = local_slot < total && health[local_slot] > 0.0;
    for (int slot = 0; slot < total; ++slot) {
        VehicleBody* car = scene->cars()[slot];
        // Written as a negation so that a health that is not a number is skipped as well.
        if (!(health[slot] > 0.0) || !car) continue;
        const Transform3D pose = car->global_transform();
        const Vector3 forward = -pose.basis.z();
        Vector2 heading(forward.x, forward.z);
        // A car pointing straight up or down has almost no flat heading; it then points to the
        // radar's top, as normalizing it would give noise.
        heading = heading.length_squared() < 0.0001f ? Vector2(0, -1) : heading.normalized().rotated(map_angle);
        Marker m;
        m.slot = slot;
        m.position = project(pose.origin.x, pose.origin.z);
        m.heading = heading;
        m.player = slot == local_slot;
        m.followed = !local_alive && slot == scene->spectated();
        markers.push_back(m);
    }
}

// Follows local_alive as the last refresh left it, the same flag that chooses the legend's symbol.
std::string ColiseumRadar::legend_text() const {
    const bool english = translation::english();
    if (local_alive) return english ? "YOU" : "TOI";
    return english ? "WATCH" : "SUIVI";
}

void ColiseumRadar::draw() {
    const bool english = translation::english();
    auto box = ui_style::panel(Color(0.07f, 0.09f, 0.12f, 0.72f), BRONZE, 16);
    draw_style_box(*box, Rect2({}, size()));
    const FontRef title = ui_style::title();
    const FontRef body = ui_style::body();
    draw_string(title, Vector2(14, 26), "RADAR", 18, ui_style::PAPER);
    const Vector2 north = north_point();
    draw_string(body, north + Vector2(-4, 4), "N", 11, ui_style::PAPER);
    if (outline.size() > 2) {
        draw_colored_polygon(outline, Color(0.12f, 0.14f, 0.17f, 0.9f));
        draw_polyline(outline, BRONZE, 2.0f, true);
    }
    const Vector2 ax = Vector2(map_radii.x - 4.0f, 0).rotated(map_angle);
    const Vector2 ay = Vector2(0, map_radii.y - 4.0f).rotated(map_angle);
    const Color faint(1, 1, 1, 0.12f);
    draw_line(center - ax, center + ax, faint);
    draw_line(center - ay, center + ay, faint);
    // Remembered and drawn after the loop, so the player's arrow lies over the rivals. The pointer
    // holds because painting does not change the markers.
    const Marker* player = nullptr;
    for (const Marker& m : markers) {
        if (m.player) {
            player = &m;
            continue;
        }
        draw_circle(m.position, 6, Color(0.05f, 0.06f, 0.08f, 1));
        draw_circle(m.position, 4, ui_style::PAPER);
        if (m.followed) {
            draw_arc(m.position, 8, 0, static_cast<float>(2 * M_PI), 24, MARK_ORANGE, 2.0f);
            draw_line(m.position + m.heading * 9.0f, m.position + m.heading * 14.0f, MARK_ORANGE, 2.0f);
        }
    }
    // Four points of a notched arrow. At the origin, facing (0, -1) at scale 1, they are the tip
    // (0, -9), a corner (6, 6), the notch (0, 3) and a corner (-6, 6). The direction must have
    // length 1.
    auto arrow = [](Vector2 at, Vector2 dir, float scale) {
        const Vector2 side(-dir.y, dir.x);
        return std::vector<Vector2>{at + dir * 9.0f * scale, at - dir * 6.0f * scale + side * 6.0f * scale,
                                    at - dir * 3.0f * scale, at - dir * 6.0f * scale - side * 6.0f * scale};
    };
    if (player) {
        const auto points = arrow(player->position, player->heading, 1.0f);
        draw_colored_polygon(points, MARK_ORANGE);
        draw_polyline(points, ui_style::PAPER, 1.0f, true);
    }
    if (local_alive) {
        draw_colored_polygon(arrow(Vector2(21, 211), Vector2(0, -1), 0.65f), MARK_ORANGE);
        draw_string(body, Vector2(32, 215), legend_text(), 11, ui_style::PAPER);
    } else {
        draw_circle(Vector2(21, 211), 4, ui_style::PAPER);
        draw_arc(Vector2(21, 211), 7, 0, static_cast<float>(2 * M_PI), 20, MARK_ORANGE, 1.5f);
        draw_string(body, Vector2(32, 215), legend_text(), 11, ui_style::PAPER);
    }
    draw_circle(Vector2(111, 211), 4, ui_style::PAPER);
    draw_string(body, Vector2(122, 215), english ? "RIVALS" : "RIVAUX", 11, ui_style::PAPER);
}

}  // namespace velkstra::game
