// The podium reward dialog: one credited podium award shown over the home page until the player
// confirms it ("COMPRIS"; the back key confirms too), and the podium icon it carries. The dialog
// writes both languages itself; its context predicate (given by the weekly service) closes it
// whenever the player leaves the home page, a launch starts or the pilot changes, leaving the
// award pending for later. Its XP is already credited: a failed confirmation only says so.
#pragma once

#include <functional>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
}  // namespace velkstra

namespace velkstra::game {

// A three-step podium, place 2 left, 1 centre (tallest), 3 right; the award's step lit orange.
class WeeklyPodium : public Control {
public:
    WeeklyPodium();
    int rank = 1;

protected:
    void draw() override;
};

class WeeklyRewardDialog : public Control {
public:
    WeeklyRewardDialog();

    Record receipt = Record::object();  // the PodiumAward shown
    std::function<bool()> context_valid;
    bool submitting = false;
    Button* confirm = nullptr;
    Label* message = nullptr;

    Signal<> acknowledged;
    Signal<> dismissed;

    void confirm_award();
    void show_error();
    void dismiss();

protected:
    void ready() override;
    void process(double delta) override;

private:
    void build();
    void lay_out();
    Control* card_ = nullptr;
    bool dismissed_ = false;
};

}  // namespace velkstra::game
