// SettingsPage: the garage's settings ("RÉGLAGES"): driving feel, steering mode and joystick
// layout, camera effects and vibration, music and effects levels in 25 % steps with a mute
// switch, the log capture, the language and the rules, and the return button.
//
// Invariants: `set_audio_preferences` only shows levels (it never announces); a player's choice
// on the volume groups or the mute switch announces `audio_settings_changed` on the garage with
// 25 × index levels. The steering and feedback controls show the joystick's and the driving
// feedback's own values, re-read on every visit; the feel is stored in the pilot file.
#pragma once

#include <map>
#include <string>

#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
}

namespace velkstra::game {

class ReportDialog;
class TouchChoices;

class SettingsPage : public MenuPage {
public:
    SettingsPage();
    void setup(GarageMenu& garage) override;
    // The steering and feedback controls, re-read from their owners.
    void refresh_controls();
    void refresh_steering();
    void refresh_feedback();
    void set_audio_preferences(double music, double effects, bool muted);
    void set_return_text(const std::string& text);
    // The full-screen toggle, shown only in a desktop window.
    void refresh_display();

    TouchChoices* feel_select = nullptr;
    TouchChoices* direction_select = nullptr;
    Button* direction_customize = nullptr;
    std::map<std::string, Button*> feedback_toggles;
    TouchChoices* music_select = nullptr;
    TouchChoices* effects_select = nullptr;
    Button* mute_button = nullptr;
    Button* fullscreen_button = nullptr;
    Button* settings_return_button = nullptr;
    // The log capture dialog "CAPTURE DE LOGS" opens.
    ReportDialog* report_dialog = nullptr;

protected:
    void ready() override;

private:
    void announce_audio();
    bool joystick_connected_ = false;
};

}  // namespace velkstra::game
