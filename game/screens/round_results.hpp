// RoundResults: the screen after every King round — the round or match standings, the details
// of each round and of the last round's distinctions, the local pilot's XP panel, and the two
// footer buttons "RETOUR AU MENU" (`menu_requested`) and continue/replay (`next_requested`).
//
// `display` shows a closed round of a match state; `show_progression` fills the XP panel from
// the round's progression report ({error, trial, duplicate, new, xp {gain, detail, after,
// season}}). The result on screen has a key (match object, match id, round number): displaying
// the same result again shows the last report received for it, never crediting anything itself;
// a new result starts from the waiting state.
//
// Invariants: the heading reads the match's champions once the match is complete and the round's
// winners before; several winners always read "ÉGALITÉ". Only a report whose `error` is "ok"
// shows a gain. Numbers from reports and match states are range-checked before they are shown;
// a count of 0 shows no rows and clamps nothing. `layout` runs every frame while visible and
// touches sizes only when they change. The footer buttons keep the state callers gave them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class Panel;
class TextureRect;
class TouchScroll;
class VBoxContainer;
class HBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class MatchState;
class ParticipantsTable;
class ResultXpLayout;

class RoundResults : public Control {
public:
    RoundResults();

    Control* root() { return this; }
    Panel* card = nullptr;
    Label* stage = nullptr;
    Label* heading = nullptr;
    TextureRect* victory_cup = nullptr;
    Label* subtitle = nullptr;
    TouchScroll* scroll = nullptr;
    VBoxContainer* scores_box = nullptr;
    ParticipantsTable* participants_table = nullptr;
    VBoxContainer* xp_box = nullptr;
    ResultXpLayout* xp_layout = nullptr;
    Button* menu_button = nullptr;
    Button* next_button = nullptr;
    bool online_test_result = false;
    Record last_saved = Record::object();
    std::string result_key;
    Record context = Record::object();
    Label* table_title = nullptr;
    Button* details_button = nullptr;
    VBoxContainer* details = nullptr;
    VBoxContainer* king_identity_box = nullptr;

    Signal<> next_requested;
    Signal<> menu_requested;

    // The owning scene's context {local_slot, models, track, match_id, global_test, pilots}; unset,
    // the defaults stand and no pilots are known.
    std::function<Record()> context_source;

    void display(const MatchState& m, const std::vector<std::string>& names, int count);
    void show_progression(const Record& saved);
    void show_online_test_progression();
    static std::string points(double value);
    void layout();
    void hide_screen() { hide(); }

    Label* text(Control& parent, const std::string& value, int size = 18, bool strong = false, const Color& colour = Color());
    VBoxContainer* panel(Control& parent, bool accent = false);

    // Slots 0..count-1 by score (nearly equal scores by victories, then slot).
    static std::vector<int> ranking(const MatchState& m, int count);
    // The heading of a result: "SANS VAINQUEUR", "ÉGALITÉ", "VICTOIRE !" or "DÉFAITE".
    static std::string heading_for(const std::vector<int>& winners, int local_slot);
    // The XP panel's lines, top to bottom, as shown (tests and the English check read them).
    std::vector<std::string> xp_lines() const;

protected:
    void process(double delta) override;
    void ready() override { set_process(true); }

private:
    void build_details(const MatchState& m, const std::vector<std::string>& names, int count);
    void open_details(bool open);
    Record scene_context() const;

    HBoxContainer* footer_ = nullptr;
    Control* identity_panel_ = nullptr;
    int heading_size_ = 0;
    bool compact_shown_ = false;
    bool laid_out_ = false;
};

}  // namespace velkstra::game
