// The participants toggles of the race HUDs and their lists. KingRoster (King): a toggle
// "PARTICIPANTS · %d" with the participants icon, opening a two-column grid of identity rows
// whose facts read live, every 0.1 s, each seat's hold time, match points and state. RaceRoster
// (Fugitif, and the Coliseum's toggle of its own list): the same toggle over a scrolling list of
// identity rows, with live facts (distance, the longest pursuer hold, reconnection) in Fugitif.
// race_panel builds the pilot identity panels the Fugitif HUD shows per truck.
//
// The rosters keep deep copies of the pilot records; names are shown as given.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class Panel;
class PanelContainer;
class StyleBoxFlat;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class KingRound;

// One seat's line in a race roster: its pilot card, name control and facts label.
struct RosterEntry {
    int slot = 0;
    Record pilot;
    Control* name = nullptr;
    Label* meta = nullptr;
};

class KingRoster : public Control {
public:
    static constexpr double REFRESH_SECONDS = 0.1;
    KingRoster();

    // Builds the roster over the whole `parent`, its toggle `at` px from the top. `owner_scene`
    // may be null (every line then reads zeros).
    static KingRoster* configure(Control& parent, const Record& pilots, float at = 112, const KingRound* owner_scene = nullptr,
                                 int local_slot = 0);
    void set_available(bool value);
    void refresh();
    // The facts line of a seat as the roster writes it.
    std::string facts(int slot) const;

    using Entry = RosterEntry;
    Button* toggle = nullptr;
    PanelContainer* panel = nullptr;
    std::vector<Entry> entries;
    float top = 112;
    int own = 0;
    const KingRound* scene = nullptr;
    // In a room: whether a seat's link is down (its line then reads RECONNEXION); unset, none.
    std::function<bool(int slot)> reconnecting;

protected:
    void process(double delta) override;
    void ready() override { set_process(true); }

private:
    void lay_out();
    double since_refresh_ = 0.0;
};

class RaceRoster : public Control {
public:
    static constexpr double REFRESH_SECONDS = 0.1;
    struct Facts {
        std::vector<double> distances;   // per seat, metres
        std::vector<double> max_holds;   // per seat, seconds out of 5
        std::vector<bool> reconnecting;  // per seat
    };
    RaceRoster();

    // With `content` the toggle opens and closes that outside panel only. Live facts come from
    // `facts` in the "fugitive" mode.
    static RaceRoster* configure(Control& parent, const Record& pilots, float at = 136, Control* content = nullptr,
                                 std::function<Facts()> facts = nullptr, int local_slot = 0, const std::string& game_mode = "");
    void set_available(bool value);
    void refresh_live();
    std::string facts_line(int slot) const;

    using Entry = RosterEntry;
    Button* toggle = nullptr;
    Control* panel = nullptr;
    VBoxContainer* list = nullptr;
    std::vector<Entry> entries;
    std::string mode;
    bool outside = false;
    float top = 136;
    int own = 0;
    std::function<Facts()> live;

protected:
    void process(double delta) override;
    void ready() override { set_process(true); }

private:
    void lay_out();
    double since_refresh_ = 0.0;
};

namespace race_panel {
inline constexpr float WIDTH = 338;
inline constexpr float HEADER_HEIGHT = 76;
inline constexpr float BADGE_SIZE = 76;
inline constexpr float AVATAR_SIZE = 64;
struct Header {
    Control* root = nullptr;
    Label* name = nullptr;
    Label* meta = nullptr;
    Control* avatar = nullptr;
    Control* badge = nullptr;
};
std::shared_ptr<StyleBoxFlat> style();
Panel* panel(Control& parent, Vector2 at, float height);
Header header(Control& parent, const Record& pilot, bool truck = false);
}  // namespace race_panel

}  // namespace velkstra::game
