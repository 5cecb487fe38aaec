// CarPreview: a 3D view of one dressed car on a podium, drawn off-screen in a world of its own
// (a SubViewport, paper background, one shadowed key lamp) and shown as the control's picture.
// The car turns on the stage's "Spin" above the podium (garage_layout::podium). A drag (the
// previews' shared PreviewRotation) turns the car (yaw) and tilts the stage about the camera's
// right axis (−25° to 8°); `recenter` returns to yaw and tilt 0. The camera keeps one showroom
// direction and is placed by preview_framing::fit over the podium's and the car's boxes (or, with
// `focus_vehicle`, every point of the car's outline), so every model fills the view the same way.
// It frames for the viewport's shape; the picture keeps that aspect.
//
// The viewport draws one frame per change (car, drag step, recentre, showing the control) and
// none while the control is hidden. The viewport, its car and their GPU targets belong to the control: freeing the control (an
// abandoned preview included) frees them with it. `interactive` false ignores the pointer
// (cards), and `render_once` draws a single frame and keeps it (portraits).
#pragma once

#include <string>

#include <vector>

#include "engine/math/vector3.hpp"
#include "engine/render/mesh.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/garage/garage_selection.hpp"
#include "game/garage/preview_rotation.hpp"

namespace velkstra {
class Camera3D;
class Node3D;
class SubViewport;
class WorldEnvironment;
}  // namespace velkstra

namespace velkstra::game {

class ModelFactory;

class CarPreview : public TextureRect {
public:
    explicit CarPreview(std::string name = "CarPreview", int width = 512, int height = 384);
    ~CarPreview() override;

    // Builds the car anew (paint and number belong to the model) and dresses it.
    void show_car(const CarSelection& look);
    const CarSelection& shown() const { return shown_; }
    void recenter();
    void set_interactive(bool on);
    void set_render_once(bool once);
    // Car-only framing: no podium, the car framed by its outline, a 31° view.
    void showroom();
    // Frames and asks for one frame.
    void redraw();
    // Applies a (yaw, tilt) change in radians, as a drag step does.
    void rotate(PreviewRotation::Motion change);
    double yaw() const { return yaw_; }
    double tilt() const { return tilt_; }
    SubViewport* viewport() const { return viewport_; }
    Camera3D* camera() const { return camera_; }
    Node3D* stage() const { return stage_; }
    Node3D* car() const { return car_; }

    // The showroom direction the camera looks from (towards minus it), and its first view.
    static inline const Vector3 VIEW_DIRECTION{3.8f, 3.1f, -5.5f};
    static constexpr float FOV = 28.0f;
    static constexpr float SHOWROOM_FOV = 31.0f;
    // The view widens with the tilt: degrees per radian of tilt.
    static constexpr double FOV_PER_TILT = 22.0;

    bool focus_vehicle = false;
    bool show_podium = true;
    float neutral_fov = FOV;
    PreviewRotation rotation_input;

protected:
    void gui_input(InputEvent& event) override;
    // Losing the window's focus forgets the tracked pointer.
    void enter_tree() override;
    void visibility_notification() override {
        rotation_input.reset();
        redraw();
    }

private:

    SubViewport* viewport_ = nullptr;
    Camera3D* camera_ = nullptr;
    WorldEnvironment* environment_ = nullptr;
    Node3D* stage_ = nullptr;
    Node3D* turntable_ = nullptr;
    Node3D* car_ = nullptr;
    AABB podium_bounds_;
    AABB body_bounds_;
    std::vector<Vector3> body_points_;
    std::unique_ptr<ModelFactory> factory_;
    CarSelection shown_;
    bool built_ = false;
    bool interactive_ = true;
    bool render_once_ = false;
    bool focus_hooked_ = false;
    double yaw_ = 0.0;
    double tilt_ = 0.0;
};

}  // namespace velkstra::game
