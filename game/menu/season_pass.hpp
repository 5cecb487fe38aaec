// The season pass view: the tier reached, the season XP against the track's last threshold, a
// status line, and the strip of reward cards with the progress rail under them. Everything is
// read from the pilot's ledger through `season_progress`; nothing is stored here.
//
// RewardStrip: "‹", the horizontally scrolling cards (one per reward of the track, free before
// premium at an equal threshold) and "›". The last reached reward's card is framed once the season
// has started, the selected reward's always. One frame after it is built the strip scrolls to the
// last reached reward, or to the card before the selected one.
//
// SeasonRewardRail: the line under the cards, filled up to the pilot's progress, with a dot at the
// centre of each card. It draws only when it has as many cards as thresholds.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class HBoxContainer;
class Label;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class PortraitCache;

class SeasonRewardRail : public Control {
public:
    SeasonRewardRail() : Control("SeasonRewardRail") { mouse_filter = MouseFilter::Ignore; }
    void setup(std::vector<Control*> cards, const std::vector<Record>& rewards, const std::vector<std::string>& states,
               const Record& progress);
    // The x of the progress on a rail `width` wide whose cards are centred at `centres`.
    static float progress_position(long long xp, const std::vector<int>& thresholds, const std::vector<float>& centres,
                                   float width);
    std::vector<int> thresholds;
    std::vector<bool> acquired;
    bool started = false;
    long long xp = 0;

protected:
    void draw() override;

private:
    std::vector<Control*> cards_;
};

class RewardStrip : public Control {
public:
    RewardStrip();
    // `vehicle` is not used; `selected` may be empty.
    void setup(const Record& ledger, int vehicle, const std::string& selected);
    Signal<std::string> reward_selected;
    // Renders the vehicle rewards' portraits (set before `setup`); none: their cards show no picture.
    PortraitCache* portraits = nullptr;

    TouchScroll* scroll = nullptr;
    Button* previous = nullptr;
    Button* next = nullptr;
    float card_stride = 236.0f;
    Vector2 card_size{228, 228};
    int first_index = 0;  // the card shown first
    SeasonRewardRail* rail = nullptr;
    std::vector<Button*> cards;

    void page(int direction);
    void update_arrows();

protected:
    void process(double delta) override;

private:
    HBoxContainer* row_ = nullptr;
};

class SeasonPassLayout : public Control {
public:
    SeasonPassLayout();
    // `control`: the store page's tab control, moved under the title (may be null).
    void setup(const Record& ledger, const Record& progress, int vehicle, const std::string& selected,
               Control* control);
    // Handed to the strip for its vehicle portraits (set before `setup`).
    PortraitCache* portraits = nullptr;
    RewardStrip* strip = nullptr;
    Label* title = nullptr;
    Label* tier = nullptr;
    Label* xp_line = nullptr;
    Label* status = nullptr;

    // "Saison inactive", "Saison terminée", "Prochaine récompense dans %d XP" or
    // "Tous les seuils sont atteints." (French; translated when shown).
    static std::string status_text(const Record& progress);

    void lay_out();

private:
    VBoxContainer* sidebar_ = nullptr;
    Control* divider_ = nullptr;
    Control* control_ = nullptr;
};

}  // namespace velkstra::game
