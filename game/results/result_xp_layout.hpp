// The results screens' shared XP pieces. ResultXpLayout puts the standings column and the XP
// column side by side on a wide screen and, on a small one (narrower than 1200 px or lower than
// 650 px), shows one of them at a time behind a one-line summary toggle `XPSummary`.
// `xp_breakdown::season_line` adds the season pass line; `victory_title::attach` the title with
// its cup. The hosts fill the XP column with their own lines.
//
// ResultXpLayout is a plain node under the columns container (a control there would be laid out
// as a column); the toggle goes into the columns' parent, just before them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "game/style/icon_cells.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
class ProgressBar;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game {

class ResultXpLayout : public Node {
public:
    static constexpr float COMPACT_WIDTH = 1200.0f;
    static constexpr float COMPACT_HEIGHT = 650.0f;

    static ResultXpLayout* attach(Control& columns, Control& standings, Control& rewards, Control& divider);

    // The summary from a report ("+%d XP" when confirmed, else `status`, else the waiting text);
    // closes the XP view.
    void set_report(const Record& report, bool confirmed = false, const std::string& status = "");
    void refresh();

    Control* ranks = nullptr;
    Control* xp = nullptr;
    Control* separator = nullptr;
    Control* columns = nullptr;
    Button* toggle = nullptr;
    bool compact = false;
    bool expanded = false;
    std::string summary;
    // The last report given, as given (the hosts' tests read them).
    Record report = Record::object();
    bool confirmed = false;
    std::string status;

    ResultXpLayout();

protected:
    void ready() override;

private:
    void build_toggle();
};

namespace xp_breakdown {
// "PASS DE SAISON +%d XP" (17 px) under `parent` when the report's season gain is above 0; the
// label added, or null.
Label* season_line(Control& parent, const Record& report);
// The level meter every results screen and pilot view shows: an XP bar `height` high, orange on
// #DAD7CF, filled `current` out of `needed` of a progress record (a LevelProgress).
std::unique_ptr<ProgressBar> level_meter(const Record& progress, float height = 18);
}  // namespace xp_breakdown

namespace victory_title {
struct Title {
    Label* title = nullptr;
    TextureRect* cup = nullptr;
};
// The trophy's cell of the icon sheet.
inline constexpr const char* ICON_SHEET = icon_cells::SHEET;
inline constexpr int CUP_CELL = icon_cells::TROPHY;
// The cup picture, at least `extent` square, keeping its aspect, ignoring the pointer; empty when
// the sheet is missing.
std::unique_ptr<TextureRect> cup(float extent, const std::string& name = "VictoryCup");
// The line `VictoryTitle`: the cup `VictoryCup` (hidden at first) and the title label.
Title attach(Control& parent, int font_size);
}  // namespace victory_title

}  // namespace velkstra::game
