// ColiseumRadar: a top view of the arena ellipse with every live car, turned with the camera so
// the camera's right is the radar's right and its view is the radar's top. It redraws 20 times a
// second from the arena scene it reads, never while hidden or while the scene is paused.
//
// Projection of a world (x, z): n = (x / 52, z / 44), scaled to length 1 when longer (a car beyond
// the ellipse sits on its rim), then centre + (n.x (rx − 8), n.y (ry − 8)) rotated by map_angle.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumRadar : public Control {
public:
    static constexpr double UPDATE_INTERVAL = 0.05;
    static constexpr int OUTLINE_POINTS = 65;

    struct Marker {
        int slot = 0;
        Vector2 position;
        Vector2 heading;
        bool player = false;
        bool followed = false;
    };

    ColiseumRadar();

    ArenaMatch* scene = nullptr;
    int local_slot = 0;

    Vector2 center;
    Vector2 map_radii;
    float map_angle = 0.0f;
    std::vector<Vector2> outline;
    std::vector<Marker> markers;
    bool local_alive = false;
    /// Number of refreshes so far (tests read the rate).
    int refreshes = 0;

    void rebuild_geometry();
    Vector2 project(double x, double z) const;
    /// Where the "N" stands (8 px beyond the rim toward world −z).
    Vector2 north_point() const;
    void refresh();
    /// The first legend entry: "TOI" while the player's car is alive, else "SUIVI".
    std::string legend_text() const;
    void advance(double delta);

protected:
    void ready() override;
    void process(double delta) override { advance(delta); }
    void draw() override;

private:
    double gathered_ = 0.0;
};

}  // namespace velkstra::game
