// ColiseumRivals: the participants list of the race screen, one row per pilot of the scene's
// roster (slot 0 first), with its health bar, its figures and its health in per cent. Rows are
// built once per roster and rewritten at most 10 times a second; the list lays itself out in two
// columns, or three when two would not fit above the joystick's zone and there are more than 8.
// It is invisible (kept in place) during the countdown, while paused and under a result overlay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Label;
class Panel;
class ProgressBar;
}  // namespace velkstra

namespace velkstra::game {

class ArenaMatch;

class ColiseumRivals : public Control {
public:
    static constexpr double REFRESH_SECONDS = 0.1;
    static constexpr float ROW_WIDTH = 210.0f;
    static constexpr float ROW_HEIGHT = 34.0f;
    static constexpr float COLUMN_STEP = 216.0f;
    static constexpr float LINE_STEP = 35.0f;
    static constexpr float HEADING = 18.0f;

    struct Entry {
        int slot = 0;
        Panel* row = nullptr;
        ProgressBar* health = nullptr;
        StyleBoxFlatRef fill;
        Label* percent = nullptr;
        Label* facts = nullptr;
        Label* name = nullptr;
        Panel* plate = nullptr;
    };

    ColiseumRivals();

    ArenaMatch* scene = nullptr;
    /// The top of the joystick's zone in this list's parent frame; none: no joystick.
    std::function<float()> joystick_top;
    /// The HUD shows a result overlay.
    std::function<bool()> overlay_shown;
    /// The scene's online session is recovering.
    std::function<bool()> recovering;

    Label* heading = nullptr;
    std::vector<Entry> entries;
    int columns = 2;
    int refreshes = 0;

    /// Three columns when two need more than `available` px and there are more than 8 rows.
    static int columns_for(int rows, float available);
    static Color fill_for(double ratio);
    static std::string percent_text(double health, double maximum);

    void build();
    void layout();
    void refresh();
    void advance(double delta);

protected:
    void ready() override;
    void process(double delta) override { advance(delta); }

private:
    double gathered_ = 0.0;
};

}  // namespace velkstra::game
