// HSlider: a horizontal slider. A press or drag sets the value from the pointer's position along
// the track; Left/Right keys move it by one step while it has the focus. value_changed reports
// each change. It keeps its own press (touch scrolling leaves sliders alone).
#pragma once

#include "engine/ui/range.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {

class HSlider : public Range {
public:
    explicit HSlider(std::string name = "HSlider");

    StyleBoxRef track;
    StyleBoxRef track_filled;
    Color grabber_color{1, 1, 1, 1};
    float grabber_radius = 10.0f;
    float track_height = 6.0f;
    bool editable = true;

    bool is_dragging() const { return dragging_; }
    Signal<> drag_started;
    Signal<bool> drag_ended;  // true when the value changed during the drag

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(track.get()) << static_cast<const void*>(track_filled.get()) << grabber_color << grabber_radius << track_height).value();
    }
    bool keeps_own_drag() const override { return true; }

protected:
    void draw() override;
    void gui_input(InputEvent& event) override;
    void pointer_cancelled() override { dragging_ = false; }

private:
    void set_from_x(float x);
    bool dragging_ = false;
    int pointer_ = -1000;
    double value_at_press_ = 0.0;
};

}  // namespace velkstra
