// The results panel of a Coliseum round launched from the menus (solo or weekly), built into the HUD's
// result overlay: the round's or the series' heading, the local pilot's row, the progress note,
// the standings (this round, or the series totals once it is over), the XP column and the
// actions. Building it asks the view for the personal result, which commits a decided solo
// round once however often the panel is built.
//
// The standings are the shared participants table, fed with every round of the series so far.
// The shared XP layout decides whether the screen is small (narrower than 1200 or lower than
// 650): then only the standings or the XP column shows, switched by its summary button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class ArenaMatch;
class ColiseumHud;
class ResultXpLayout;

struct ColiseumResultsView {
    Button* menu_button = nullptr;
    Button* next_button = nullptr;  // none while the battle goes on
    Control* participants_table = nullptr;
    VBoxContainer* xp_box = nullptr;
    ResultXpLayout* xp_layout = nullptr;  // one column at a time on a small screen
    Label* result_note = nullptr;
    Label* heading = nullptr;
    ObjectId overlay;  // the HUD overlay the view lives in: the view is valid while it is shown
};

struct ColiseumResultsActions {
    std::function<void()> menu;
    std::function<void()> next;
};

namespace coliseum_results_panel {

ColiseumResultsView build(ColiseumHud& hud, const ColiseumResultsActions& actions = {});
void update_report(ColiseumHud& hud, ColiseumResultsView& view, const Record& report);
std::string progress_text(const Record& report, bool english);
void build_xp(const Record& report, VBoxContainer& box, bool english);
/// The round's heading, or the series outcome once a series of several rounds is complete.
std::string heading(const ArenaMatch& scene, bool english);
/// The result rounds of the series so far, the current one last (from the live combat).
Record rounds(const ArenaMatch& scene);
/// One row of a standings table: a name column and figures in centred columns.
Control* add_table_row(Control& parent, const std::string& name, const std::string& pilot,
                       const std::vector<std::string>& figures, bool header, bool local = false);

}  // namespace coliseum_results_panel
}  // namespace velkstra::game
