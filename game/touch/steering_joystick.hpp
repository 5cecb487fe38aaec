// The steering joystick: a full-screen layer, transparent to input, that owns one finger at a
// time inside its zone and turns the finger's horizontal travel into a steering axis (+1 left,
// −1 right). It also holds the player's choice between the joystick and the two arrow pads, the
// joystick's size and place, stored per pilot in the section [joystick] of the pilot's file,
// and the settings overlay in which the player changes them and tries them on a live sample.
//
// Stored keys: mode (0 joystick, 1 arrows), size (0-2), horizontal and vertical (0-1). Values
// read from the file are clamped; anything unreadable gives the defaults (0, 1, 0.5, 0.5).
#pragma once

#include <string>

#include "engine/core/config_file.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/rect2.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class HSlider;
class Panel;
}  // namespace velkstra

namespace velkstra::game {

class SteeringScene;
class ChoiceRow;

struct JoystickPreferences {
    int mode = 0;
    int size = 1;
    double horizontal = 0.5;
    double vertical = 0.5;
    // The four keys of the [joystick] section, clamped; defaults for missing or malformed values.
    static JoystickPreferences clean(const ConfigFile& file);
    void write(ConfigFile& file) const;
};

class SteeringJoystick : public Control {
public:
    static constexpr int NOBODY = -1;
    static constexpr int MOUSE = -2;
    static constexpr float ZONE_WIDTH[3] = {370, 440, 500};
    static constexpr float ZONE_HEIGHT[3] = {230, 280, 310};
    static constexpr float BASE_RADIUS[3] = {78, 94, 108};

    explicit SteeringJoystick(std::string name = "SteeringJoystick", bool preview = false);

    int mode = 0;
    int scale_index = 1;
    double horizontal = 0.5;
    double vertical = 0.5;
    int finger = NOBODY;
    Vector2 origin;
    double displacement = 0.0;
    double axis = 0.0;
    const bool preview;
    SteeringScene* scene = nullptr;
    std::string preferences_path;
    // Off for runs that must leave the per-user data alone (the diagnostic run, the server):
    // the defaults are used and nothing is read or written.
    bool uses_pilot_file = true;

    Signal<> preferences_changed;

    void load_preferences();
    void save_preferences();
    // The zone where a finger can take the joystick, in the layer's frame.
    Rect2 region() const;
    double radius() const;
    double travel() const { return radius() / 2.0; }
    bool available() const;
    void reset();
    bool owns_touch(int index) const { return finger == index; }
    // Feeds one event; true when the joystick took or holds the event's pointer.
    bool handle(InputEvent& event);
    void set_control_mode(int value);
    void set_scale_index(int value);
    void set_placement(double horizontal_value, double vertical_value);
    void sync_controls();
    void open_settings(Control& root);
    void close_settings();
    Panel* settings_overlay() const;
    SteeringJoystick* settings_sample() const;

    // Per-frame upkeep (not for the sample): follows a pilot change, drops a finger once the
    // joystick is no longer available, shows or hides the arrow pads.
    void update_frame();

    // The sample follows its own finger: a scroll area around it leaves its drags alone.
    bool keeps_own_drag() const override { return preview; }

protected:
    void ready() override;
    void process(double) override { if (!preview) update_frame(); }
    void draw() override;
    void gui_input(InputEvent& event) override;
    void visibility_notification() override { reset(); }

private:
    void take(int pointer, Vector2 local);
    void steer_to(Vector2 local);
    void apply(const JoystickPreferences& p);
    JoystickPreferences current() const;
    void reload_sample();

    std::uint64_t registry_revision_ = 0;
    ObjectId overlay_;
    ObjectId sample_;
    ObjectId mode_choices_;
    ObjectId size_choices_;
};

// Axis for a horizontal travel: the first 10 % is dead, the rest slightly soft near the centre.
double steering_axis(double displacement, double travel);

}  // namespace velkstra::game
