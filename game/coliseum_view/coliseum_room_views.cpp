/*
 * Lets a room drive the arena's screen through the general ModeRoundView interface. The attach
 * function puts an ArenaView under the match, copies the room's round data and hooks onto it, and
 * returns an adapter that forwards pause, input and results calls. The match owns the view and the
 * adapter holds only a handle, so each call looks the view up again and copes with its being gone.
 */
#include "game/coliseum_view/coliseum_room_views.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/session/mode_round_views.hpp"

namespace velkstra::game::coliseum_room_views {

namespace {

class ArenaRoundView : public ModeRoundView {
public:
    ArenaRoundView(ArenaView& view, ModeRoundHooks hooks) : view_(&view), hooks_(std::move(hooks)) {}

    std::unique_ptr<InputSource> local_input() override {
        ArenaView* view = view_.get();
        return view ? view->make_input_source() : nullptr;
    }

    void show_pause(bool value) override {
        ArenaView* view = view_.get();
        if (!view) return;
        view->personal_pause = value;
        // Cleared on both opening and closing, so a control held at that moment does not stay
        // pressed across the change.
        view->clear_inputs();
        if (view->hud) view->hud->show_pause(value);
    }

    void show_locked_pause(const std::string& text) override {
        ArenaView* view = view_.get();
        PausePanel* panel = view && view->hud ? view->hud->pause_panel : nullptr;
        if (!panel) return;
        // Refreshed every frame: once locked only the status line changes.
        if (panel->showing() && !panel->can_resume) {
            if (panel->status->text() != text) panel->status->set_text(text);
            return;
        }
        // The order matters: the ordinary pause sets the view's state and opens a panel that can
        // be resumed, and the second call then reopens it as locked with the status text.
        show_pause(true);
        panel->open(false, text);
    }

    // The room builds its own results (its actions, this phone's reward), so the announcement a
    // solo round gets from its own results is played here. An online client's next asks its
    // server, which answers with the next round's begin: the button waits meanwhile.
    void show_results(const Record& reward, const std::string& note) override {
        ArenaView* view = view_.get();
        if (!view || !view->hud) return;
        ColiseumResultsActions actions;
        actions.menu = hooks_.leave;
        // Copied so that the button's action can run without relying on this adapter still
        // existing.
        const ModeRoundHooks hooks = hooks_;
        // The button is made by the build below; the action reaches it through a handle.
        auto next = std::make_shared<Handle<Button>>();
        actions.next = [hooks, next] {
            Button* button = next->get();
            if (hooks.asks_next && button) {
                // A disabled button means the server has already been asked, so a second press
                // sends nothing. A host that does not have to ask skips this block and starts the
                // next round directly.
                if (button->disabled()) return;
                button->set_disabled(true);
                button->set_text(translation::english() ? "NEXT ROUND…" : "MANCHE SUIVANTE…");
            }
            if (hooks.next_round) hooks.next_round();
        };
        // A public online match's last round: the next button searches again instead.
        const bool replay = !hooks_.has_next && hooks_.replay_online;
        if (replay) actions.next = hooks_.replay_online;
        shown_ = coliseum_results_panel::build(*view->hud, actions);
        *next = Handle<Button>(shown_.next_button);
        coliseum_results_panel::update_report(*view->hud, shown_, reward);
        if (shown_.next_button) {
            // A guest who neither hosts nor may ask sees no button, and nobody sees it after the
            // last round, unless it has become the replay button.
            shown_.next_button->set_visible(replay || ((hooks_.hosting || hooks_.asks_next) && hooks_.has_next));
            if (replay) shown_.next_button->set_text(translation::english() ? "PLAY ONLINE AGAIN" : "REJOUER EN LIGNE");
        }
        if (!note.empty() && shown_.result_note) shown_.result_note->set_text(note);
        view->hud->announce_round_end();
    }

    // Updates the report in place once the results are up, so the screen is not rebuilt and the
    // announcement not played again. If no result note exists yet, it falls back to building
    // everything.
    void update_reward(const Record& reward, const std::string& note) override {
        ArenaView* view = view_.get();
        if (!view || !view->hud || !shown_.result_note) {
            show_results(reward, note);
            return;
        }
        coliseum_results_panel::update_report(*view->hud, shown_, reward);
        if (!note.empty() && shown_.result_note) shown_.result_note->set_text(note);
    }

private:
    Handle<ArenaView> view_;
    ModeRoundHooks hooks_;
    ColiseumResultsView shown_;
};

// Returns null for a match that is not an arena, leaving the caller without a view.
std::unique_ptr<ModeRoundView> attach(MatchCore& match, const ModeRoundHooks& hooks) {
    auto* arena = dynamic_cast<ArenaMatch*>(&match);
    if (!arena) return nullptr;
    auto made = std::make_unique<ArenaView>(*arena);
    made->room_round = hooks.round;
    // At least 1, because the HUD takes the room's round numbers only when room_rounds is above
    // zero. Both counters are set before add_child, so they are in place when the view joins the
    // match.
    made->room_rounds = std::max(1, hooks.rounds);
    ArenaView* view = static_cast<ArenaView*>(arena->add_child(std::move(made)));
    if (view->hud) view->hud->round_end_id = hooks.round_id;
    view->room_pause = hooks.request_pause;
    view->room_leave = hooks.leave;
    return std::make_unique<ArenaRoundView>(*view, hooks);
}

}  // namespace

void install() { mode_round_views::install("coliseum", attach); }

}  // namespace velkstra::game::coliseum_room_views
