/*
 * Turns the followed car's speed and hits into field of view, view shake and vibration.
 * Preferences are read from the pilot's file by reload_preferences, and frame then consults only
 * the two resulting flags. Shake, cooldown and clock carry over from one frame to the next.
 */
#include "game/camera/driving_feedback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game {

namespace {
constexpr const char* SECTION = "feedback";
// A missing key or a value that is not a boolean counts as true.
bool flag(const ConfigFile& file, const char* key) {
    const Record v = file.get_value(SECTION, key);
    return v.is_boolean() ? v.get<bool>() : true;
}
}  // namespace

DrivingFeedback::DrivingFeedback() : Node("DrivingFeedback") {}

void DrivingFeedback::reload_preferences() {
    const std::string path = uses_pilot_file ? profiles::profile_path() : std::string();
    const profiles::LoadedConfig loaded = path.empty() ? profiles::LoadedConfig{} : profiles::load_config(path);
    haptics = loaded.loaded() ? flag(loaded.config, "haptics") : true;
    motion = loaded.loaded() ? flag(loaded.config, "motion") : true;
}

bool DrivingFeedback::configure(std::string_view key, bool value) {
    if (key != "haptics" && key != "motion") return false;
    const std::string path = uses_pilot_file ? profiles::profile_path() : std::string();
    if (!path.empty()) {
        profiles::update_config(path, [&](ConfigFile& file) {
            file.set_value(SECTION, key, value);
            return Status::Ok;
        });
    }
    // Reads both flags back from the file instead of assigning the new value, so they show what is
    // stored. With no path, both return to true.
    reload_preferences();
    return true;
}

void DrivingFeedback::frame(double delta, const FeedbackFacts& f) {
    if (!f.camera || !f.has_car) return;
    Camera3D& camera = *f.camera;
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    // A stop clears the shake at once, while clock and cooldown stand still until driving resumes.
    if (f.stopped) {
        shake = 0.0;
        camera.fov = REST_FOV;
        camera.h_offset = 0.0f;
        camera.v_offset = 0.0f;
        return;
    }
    clock += delta;
    cooldown = std::max(0.0, cooldown - delta);

    const double speed = std::isfinite(f.speed) ? f.speed : 0.0;
    // At 11 m/s the target is 62.5 degrees; from 22 m/s on it stays at 64.
    const double wanted = REST_FOV + (motion ? std::clamp(speed / 22.0, 0.0, 1.0) * 3.0 : 0.0);
    // The cap makes a frame longer than a third of a second land on the target instead of
    // overshooting.
    const double w = std::min(1.0, 3.0 * delta);
    camera.fov = static_cast<float>(camera.fov + (wanted - camera.fov) * w);

    const double impulse = std::isfinite(f.impulse) ? f.impulse : 0.0;
    // The cooldown keeps a contact lasting several frames from restarting the shake more than once
    // per 0.25 s.
    if (impulse > 1.6 && cooldown <= 0.0) {
        cooldown = 0.25;
        // An impulse of 4 gives 0.02; from 11 upwards MAX_SHAKE holds.
        shake = std::min(MAX_SHAKE, 0.005 * impulse);
        if (haptics && f.android && vibrate) vibrate(impulse < 4.5 ? 18 : 28, 0.35f);
    }
    if (motion && shake > 0.001) {
        camera.h_offset = static_cast<float>(std::sin(53.0 * clock) * shake);
        camera.v_offset = static_cast<float>(std::cos(47.0 * clock) * shake * 0.55);
    } else {
        camera.h_offset = 0.0f;
        camera.v_offset = 0.0f;
    }
    shake = std::max(0.0, shake - 0.4 * delta);
}

}  // namespace velkstra::game
