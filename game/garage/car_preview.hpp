// CarPreview: a 3D view of one dressed car on a podium, drawn off-screen in a world of its own
// (a SubViewport, paper background, one shadowed key lamp) and shown as the control's picture.
// The car turns on the stage's "Spin" above the podium (garage_layout::podium). A drag turns the car (yaw) and tilts the
// view (tilt, bounded); `recenter` returns to the showroom angle. The camera frames the car by
// the bounds of its drawn meshes, so every model fills the view the same way.
//
// The viewport, its car and their GPU targets belong to the control: freeing the control (an
// abandoned preview included) frees them with it. `interactive` false ignores the pointer
// (cards), and `render_once` draws a single frame and keeps it (portraits).
#pragma once

#include <string>

#include "engine/math/vector3.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/garage/garage_selection.hpp"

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
    void set_interactive(bool on) {
        interactive_ = on;
        mouse_filter = on ? MouseFilter::Stop : MouseFilter::Ignore;
    }
    void set_render_once(bool once);
    double yaw() const { return yaw_; }
    double tilt() const { return tilt_; }
    SubViewport* viewport() const { return viewport_; }
    Node3D* car() const { return car_; }

    static constexpr double SHOWROOM_YAW = -0.62;
    static constexpr double SHOWROOM_TILT = 0.32;

protected:
    void gui_input(InputEvent& event) override;

private:
    void place_camera();

    SubViewport* viewport_ = nullptr;
    Camera3D* camera_ = nullptr;
    WorldEnvironment* environment_ = nullptr;
    Node3D* turntable_ = nullptr;
    Node3D* car_ = nullptr;
    std::unique_ptr<ModelFactory> factory_;
    CarSelection shown_;
    bool built_ = false;
    bool interactive_ = true;
    bool render_once_ = false;
    bool dragging_ = false;
    double yaw_ = SHOWROOM_YAW;
    double tilt_ = SHOWROOM_TILT;
    double radius_ = 3.0;
    Vector3 focus_;
};

}  // namespace velkstra::game
