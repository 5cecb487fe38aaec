// TruckPreview: the Fugitif tractor and trailer models dressed in a pilot's look (truck_cosmetics), drawn in an off-screen
// viewport of its own world that renders one frame whenever something changed (look, size,
// visibility, a drag step, a recentre) and none while hidden. Interactive, a drag turns the truck
// (a full turn per 640 px) and tilts the view (−25° to 8°), read by the previews' shared drag
// reader. The camera is orthographic and its extent follows the control's shape, so the viewport
// takes the control's shape too (at up to twice its pixels). The viewport and its GPU target
// belong to the control: freeing the control frees them.
#pragma once

#include <cstdint>

#include "engine/core/record.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/garage/preview_rotation.hpp"

namespace velkstra {
class Camera3D;
class Node3D;
class SubViewport;
}  // namespace velkstra

namespace velkstra::game {

class MeshKit;

class TruckPreview : public TextureRect {
public:
    static constexpr double TILT_MIN = PreviewRotation::MIN_TILT;
    static constexpr double TILT_MAX = PreviewRotation::MAX_TILT;
    static constexpr double FIRST_CAMERA_SIZE = 18.0;

    explicit TruckPreview(std::string name = "TruckPreview");
    ~TruckPreview() override;

    void show_pilot(const Record& pilot);
    void enable_rotation();
    void recenter();
    void redraw();
    // Applies a drag of (dx, dy) pixels: to the right lowers the turn, down raises the tilt.
    void drag(double dx, double dy);
    // Applies a (turn, tilt) change in radians.
    void rotate(PreviewRotation::Motion change);

    SubViewport* viewport = nullptr;
    Camera3D* camera = nullptr;
    Node3D* stage = nullptr;
    Node3D* spin = nullptr;
    Node3D* tractor = nullptr;
    Node3D* trailer = nullptr;
    double turn = 0.0;
    double tilt_angle = 0.0;
    bool interactive = false;
    // The camera's framing: the vertical extent in metres for the current size.
    double camera_size = FIRST_CAMERA_SIZE;
    std::uint64_t frames_asked = 0;
    PreviewRotation rotation_input;
    Record shown = Record::object();

    // The framing rule: interactive max(8, 16.5 h / w) × (1 + |tilt| × 0.9), else max(10.5, 12 h / w).
    static double framing(double width, double height, bool interactive, double tilt);

protected:
    void gui_input(InputEvent& event) override;
    // Losing the window's focus forgets the tracked pointer.
    void enter_tree() override;
    void visibility_notification() override {
        rotation_input.reset();
        redraw();
    }

private:
    void build_truck(const Color& paint);
    void place_camera();
    std::unique_ptr<MeshKit> kit_;  // the boxes drawn without the model files
    bool modelled_ = false;  // the cartoon models (not the fallback boxes) are on the stage
    bool focus_hooked_ = false;
};

}  // namespace velkstra::game
