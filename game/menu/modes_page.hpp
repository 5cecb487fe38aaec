// ModesPage: the garage page "modes" (also "solo" and "race"). The player picks one of three
// modes (King "ramp", Fugitif "fugitive", Coliseum "coliseum"), sees its title and rules, sets its
// options and starts it alone against bots: King through the garage's `start_requested`,
// Coliseum through the Coliseum launcher, Fugitif by saving its options and handing the screen
// to the Fugitif scene.
//
// The page is one class with virtual hooks so the online and local mode pages can derive from
// it. Stored choices: [mode_ramp] vehicle and [mode_coliseum] vehicle, count, surface, rounds,
// difficulty (coliseum_launch), [mode_fugitive] (FugitiveSoloOptions), all in the active
// pilot's file. The mode shown survives navigation; it goes back to King only when another pilot
// becomes active.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/math/rect2.hpp"
#include "engine/math/vector2.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class ColorRect;
class FlowContainer;
class GridContainer;
class HBoxContainer;
class Label;
class TextureRect;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class CompactChoice;
class FugitivePanel;

// How the hero shows a mode's picture: the image stretched over the whole frame, cut to the
// frame's aspect around the mode's focal point (0 to 1 across and down the image), so the part
// that matters stays in view on every screen shape.
struct ModeArtMaterial {
    Vector2 frame_size;
    Vector2 focal_position{0.5f, 0.5f};
    // The part of an image of `image` pixels that fills the frame.
    Rect2 region(Vector2 image) const;
};

class ModesPage : public MenuPage {
public:
    ModesPage();

    void setup(GarageMenu& garage) override;
    void refresh() override;
    virtual std::vector<int> available_counts() const;
    virtual std::vector<std::string> available_surfaces() const;
    virtual bool uses_solo_settings() const { return true; }
    virtual void refresh_selection();
    void refresh_frame();
    virtual void choose(const std::string& mode);
    virtual void set_count(int value);
    virtual void set_surface(const std::string& value);
    virtual void set_rounds(int value);
    virtual void set_difficulty(int value);
    virtual void set_solo_choices(const Record& value);
    virtual void play();

    std::string current = "ramp";
    std::string profile_id;
    int count = 8;
    std::string surface = "earth";
    int rounds = 1;
    int coliseum_difficulty = 1;
    FugitiveSoloOptions solo_choices;
    bool solo_save_error = false;

    VBoxContainer* left = nullptr;
    VBoxContainer* right = nullptr;
    std::map<std::string, Button*> buttons;
    std::vector<Button*> counts;
    HBoxContainer* count_row = nullptr;
    HBoxContainer* surface_row = nullptr;
    std::map<std::string, Button*> surface_buttons;
    VBoxContainer* settings = nullptr;
    GridContainer* king_setup = nullptr;
    Button* king_settings_button = nullptr;
    HBoxContainer* vehicle_row = nullptr;
    Label* vehicle_heading = nullptr;
    Label* vehicle = nullptr;
    Button* garage_button = nullptr;
    FugitivePanel* solo_setup = nullptr;
    CompactChoice* rounds_picker = nullptr;
    CompactChoice* difficulty_picker = nullptr;
    // Each mode's picture (generated into the assets by the art generator).
    static const std::map<std::string, std::string> MODE_ART;
    Control* hero = nullptr;
    TextureRect* photo = nullptr;
    ModeArtMaterial art_material;
    VBoxContainer* caption = nullptr;
    Label* eyebrow = nullptr;
    Label* title = nullptr;
    Label* description = nullptr;
    Label* note = nullptr;
    Button* action = nullptr;
    Control* setting_divider = nullptr;

protected:
    virtual void layout_settings();
    FlowContainer* option_rows_ = nullptr;
    HBoxContainer* coliseum_tiles_ = nullptr;
    Label* hint_ = nullptr;

private:
    // Puts the current mode's picture in the hero at the hero's size.
    void place_art();
    void record_choices();
    void select_for_mode(const std::string& mode);
};

}  // namespace velkstra::game
