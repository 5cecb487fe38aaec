// Which floating car names of a Coliseum round are drawn, and how strongly. Up to 25 cars crowd
// the arena: drawn all at once their names pile into an unreadable block, and a name right in
// front of the camera covers half the screen. A name therefore fades out with distance, fades out
// again when its car is about to pass the camera, gives way to a nearer name it would cover, and
// at most MOST rival names show at once. The followed car's own name always shows, and no rival's
// draws taller than it: a rival beside or in front of the followed car would otherwise fill a
// phone's screen with its name.
#pragma once

#include <vector>

#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class Camera3D;
}

namespace velkstra::game::label_sight {

constexpr float FULL_UNTIL = 20.0f;  // m from the camera: full opacity up to here
constexpr float GONE_AT = 42.0f;     // m: faded out from here on
constexpr float CLOSE_GONE = 5.0f;   // m: nearer than this, hidden (between the camera and the followed car)
constexpr float CLOSE_FULL = 9.0f;   // m: full again from here
constexpr int MOST = 8;              // rival names at once

struct Car {
    Vector3 anchor;  // where the name floats
    Vector2 size;    // the name's size in metres (width, height)
    bool alive = false;
};

// The opacity of each car's name, 0 for a name not drawn; `followed` is the car the camera follows
// (its name always shows while it is alive), `screen` the view's size in pixels. `scales`, when
// given, receives each name's size factor (at most 1: how much a rival's name shrinks to stand no
// taller than the followed car's).
std::vector<float> opacities(const std::vector<Car>& cars, int followed, const Camera3D& camera, Vector2 screen,
                             std::vector<float>* scales = nullptr);

}  // namespace velkstra::game::label_sight
