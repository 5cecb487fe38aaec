// RearViews: the fleeing driver's two side mirrors, small live pictures of what is behind the
// local truck on its left and right, where the pursuers climb. Each mirror is an off-screen
// viewport of the match's own world with a camera on the cab, asked for one frame every 1/20 s
// while the mirrors can be seen (HUD shown, menu closed, no result) and for none otherwise, so
// the pictures stay frozen on their last image through a pause and after the round. The control
// covers the screen and lets every touch through; the pictures are flipped as a mirror shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/ui/control.hpp"

namespace velkstra {
class Camera3D;
class Label;
class Panel;
class SubViewport;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game {

class FugitifMatch;

class RearViews : public Control {
public:
    static constexpr int RESOLUTION_W = 384;
    static constexpr int RESOLUTION_H = 160;
    static constexpr double ASPECT = 2.4;
    static constexpr double REFRESH_SECONDS = 1.0 / 20.0;

    RearViews();

    FugitifMatch* scene = nullptr;
    // The HUD's steering joystick zone: the mirrors end above it when it is higher on screen.
    std::function<Rect2()> joystick_region;

    struct Mirror {
        Panel* panel = nullptr;
        SubViewport* viewport = nullptr;
        Camera3D* camera = nullptr;
        TextureRect* picture = nullptr;
        Label* caption = nullptr;
        std::uint64_t renders_asked = 0;
    };
    std::array<Mirror, 2> mirrors;
    double refresh_remaining = 0.0;
    int tracked_slot = -1;
    bool active = false;

    void layout();
    void update_cameras();
    // One frame of upkeep (process calls it with the frame's time).
    void step(double delta);

protected:
    void process(double delta) override { step(delta); }
    void ready() override;

private:
    bool wanted() const;
};

}  // namespace velkstra::game
