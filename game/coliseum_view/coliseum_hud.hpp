// ColiseumHud: the 2D interface of a rendered Coliseum round (never on the server). It owns the
// race screen (status card, round clock, centre message, pause button, radar, impact feed,
// participants list, drive pads and joystick, spectator and personal-result buttons), the pause
// panel, the full-screen result overlay and the round-end announcement; the lab's menu and
// results (lab_screens) and the results panel (results_panel) are built into its root.
//
// Stacking: the HUD draws on canvas layer 1, the pause panel on 9 and the announcement on 80.
// Every text is chosen by `txt` (English when the locale begins with "en", else French) at the
// moment it is written; automatic translation is off on the root and every label under it.
// update_values runs every rendered frame and only measures a label when its text changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect2.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
class Panel;
class ProgressBar;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class ArenaMatch;
class ArenaView;
class BoostHud;
class ColiseumImpactFeed;
class ColiseumRadar;
class ColiseumRivals;
class DrivePad;
class PausePanel;
class RaceRoster;
class RoundEndTransition;
class SteeringJoystick;

struct ColiseumResultsView;

class ColiseumHud : public CanvasLayer {
public:
    static constexpr int LAYER = 1;
    static constexpr int PAUSE_LAYER = 9;
    static constexpr int ANNOUNCE_LAYER = 80;
    static inline const Color SHIELD_ACTIVE = Color::hex("#3C96FF");
    static inline const Color SHIELD_USED = Color::hex("#A6AFBB");

    ColiseumHud();
    ~ColiseumHud() override;

    ArenaMatch* scene = nullptr;
    ArenaView* view = nullptr;

    Control* root = nullptr;
    Control* race = nullptr;
    Control* overlay = nullptr;
    PausePanel* pause_panel = nullptr;
    SteeringJoystick* joystick = nullptr;
    ColiseumRadar* radar = nullptr;
    ColiseumRivals* rivals = nullptr;
    ColiseumImpactFeed* impact_feedback = nullptr;
    /// The participants toggle (the roster's) over the rivals list.
    RaceRoster* roster = nullptr;
    Button* pilot_intro = nullptr;
    RoundEndTransition* round_end = nullptr;
    Label* health_text = nullptr;
    ProgressBar* health = nullptr;
    Label* status = nullptr;
    Label* assists = nullptr;
    Label* damage = nullptr;
    Label* shield_hud = nullptr;
    BoostHud* boost_hud = nullptr;
    Label* clock = nullptr;
    Label* alive_text = nullptr;
    Label* round_line = nullptr;
    Label* message = nullptr;
    Button* spectator = nullptr;
    Button* personal_button = nullptr;
    /// The lab menu's choice buttons (lab_screens fills them).
    std::vector<std::pair<int, Button*>> count_buttons;
    std::vector<std::pair<std::string, Button*>> surface_buttons;
    std::vector<std::pair<int, Button*>> vehicle_buttons;
    Label* vehicle_text = nullptr;
    /// How the lab's exit button ends the application (the scene installs it).
    std::function<void()> quit_application;
    /// The round-end announcement's id when the round has its own (an online round); empty, the
    /// arena's match id.
    std::string round_end_id;
    std::string round_id() const;
    /// Built screens, for tests: how many times the overlay was built.
    int overlays_built = 0;

    static std::string txt(const std::string& fr, const std::string& en);

    void show_race();
    void update_values();
    void show_pause(bool value);
    void show_results();
    /// The round of rounds the screens name: the room's in a friends room, else the arena's series.
    int round_number() const;
    int round_total() const;
    /// The round-end announcement's summary of the current round.
    Record round_summary() const;
    /// Plays the round-end announcement of a decided round over the race screen, the result
    /// overlay fading in under it (once per round).
    void announce_round_end();
    void build_results();
    VBoxContainer* center_overlay(float width, float spacing = 10.0f);
    void clear_root();
    void show_impacts(const std::vector<ImpactEvent>& events);
    /// Fits `label`'s font to its width: the largest size from `maximum` down to `minimum`.
    void fit_stat(Label& label, int maximum, int minimum);
    VBoxContainer* stack_in(Panel& panel, float spacing = 10.0f);
    Panel* panel_at(Control& parent, const Rect2& rect, const Color& fill);
    void show_menu();
    void sync_choices();
    /// The participants list is open (its toggle).
    bool rivals_open() const { return rivals_open_; }
    void set_rivals_open(bool open);

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    DrivePad* add_pad(Control& parent, const std::string& kind, float left, float right, float top, float bottom,
                      bool from_right);
    std::map<std::uint64_t, std::string> fitted_;
    std::vector<std::unique_ptr<Node>> retired_;
    bool rivals_open_ = false;
    bool built_ = false;
};

}  // namespace velkstra::game
