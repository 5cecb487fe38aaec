// One on-screen driving pad: a pedal ("gas", "brake") or an arrow ("left", "right") with a press
// animation. A pad reads no input: the scene that owns it tests fingers against its rectangle and
// sets `pressed`.
#pragma once

#include <string>

#include "engine/math/rect2.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

class DrivePad : public Control {
public:
    explicit DrivePad(std::string kind = "left");

    std::string kind;
    bool pressed = false;
    // The press animation, 0 released to 1 fully pressed; follows `pressed` at 14 per second.
    double depression = 0.0;

    // Where the pedal art is drawn inside the pad (pad frame), for the current depression.
    Rect2 pedal_rect() const;
    bool is_pedal() const { return kind == "gas" || kind == "brake"; }
    // The arrow outline in the pad's frame (a left arrow unless the kind is "right").
    std::vector<Vector2> arrow_points() const;

    void animate(double delta);

protected:
    void process(double delta) override { animate(delta); }
    void ready() override { set_process(true); }
    void draw() override;

private:
    Rect2 crop() const;
    TextureRef art_;
    Rect2 art_source_;
    bool art_loaded_ = false;
};

}  // namespace velkstra::game
