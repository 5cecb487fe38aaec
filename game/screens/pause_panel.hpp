// PausePanel: the pause overlay of every mode, a full-screen control that stops pointer input
// from reaching the race beneath. In French it shows the prepared picture of the pause panel
// ("ui/pause_reference.png", region 532, 50, 600 x 814) whose two drawn buttons are covered by
// invisible hit buttons; in English it draws its own dark panel with visible buttons instead.
// Behind the panel the frozen race is blurred by the "pause_backdrop" canvas effect; the picture
// is shaped by "pause_panel_mask".
//
// Layout (on every resize and `open`): s = min((H - 66) / 814, (W - 40) / 600); the picture is
// 600·s x 814·s, centred and raised 10 px; the hit buttons and the English title sit at their
// areas times s; the status line starts 20 px from the left, 4 px under the picture, W - 40 wide;
// on a desktop the driving keys sit left of the picture, from 20 px to 20 px short of it.
//
// Invariants: hidden when built; `can_resume` and the status text keep their last values while
// hidden. `resume_requested` comes only while `can_resume` holds (button or an unused Escape),
// `quit_requested` always. Escape is consumed while the panel shows, even when resuming is refused.
#pragma once

#include <functional>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"
#include "engine/math/rect2.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class Panel;
}  // namespace velkstra

namespace velkstra::game {

class PausePanel : public Control {
public:
    static constexpr const char* PICTURE = "ui/pause_reference.png";
    static inline const Rect2 PICTURE_REGION{532, 50, 600, 814};
    static inline const Rect2 RESUME_AREA{54, 512, 492, 107};
    static inline const Rect2 QUIT_AREA{55, 642, 492, 103};
    static inline const Rect2 TITLE_AREA{20, 20, 560, 465};

    PausePanel();

    void open(bool allowed = true, const std::string& message = "");
    void close();
    bool showing() const { return is_visible(); }
    bool allowed() const { return can_resume; }

    Control* root() { return this; }
    Button* resume_button = nullptr;
    Button* quit_button = nullptr;
    Label* status = nullptr;
    // Which keys drive, beside the panel on a desktop.
    Label* keys = nullptr;
    // The mode whose keys the help lists: every mode drives, boosts (two quick presses of the gas
    // key) and reverses (brake held); Coliseum adds the shield and Fugitif the truck's defence,
    // both two quick presses of the brake key.
    enum class KeyHelp { King, Fugitif, Coliseum };
    void set_key_help(KeyHelp mode);
    // The help text in the display language; `at` names the key the keyboard in use has at each
    // place the game reads (W's place reads Z on a French layout).
    static std::string keys_text(KeyHelp mode, bool english, const std::function<Key(Key)>& at);
    static bool keys_shown();
    bool can_resume = true;

    Signal<> resume_requested;
    Signal<> quit_requested;

    // The layout scale for a screen size.
    static float scale_for(Vector2 screen);
    // Places everything for the current size.
    void layout();
    // French picture or drawn English panel, by the current locale.
    void apply_language();
    bool english_look() const { return english_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    // The panel places its own parts; anchors would put them back at the top-left corner.
    void sort_children() override;

private:
    void on_unhandled(InputEvent& event);
    void refresh_keys();
    KeyHelp key_help_ = KeyHelp::King;

    Control* picture_ = nullptr;
    Panel* english_panel_ = nullptr;
    Label* english_title_ = nullptr;
    bool english_ = false;
    bool built_look_ = false;
    unsigned revision_ = 0;
    ConnectionId input_connection_ = 0;
};

}  // namespace velkstra::game
