#include "game/fugitif_view/fugitif_room_views.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/session/mode_round_views.hpp"

namespace velkstra::game::fugitif_room_views {

namespace {

class FugitifRoundView : public ModeRoundView {
public:
    FugitifRoundView(FugitifMatch& match, FugitifPresentation& view, ModeRoundHooks hooks)
        : match_(&match), view_(&view), hooks_(std::move(hooks)) {}

    std::unique_ptr<InputSource> local_input() override {
        FugitifPresentation* view = view_.get();
        return view && view->hud ? view->hud->make_input_source() : nullptr;
    }

    void show_pause(bool value) override {
        if (FugitifPresentation* view = view_.get()) view->show_personal_pause(value);
    }

    void show_locked_pause(const std::string& text) override {
        FugitifPresentation* view = view_.get();
        PausePanel* panel = view ? view->pause_panel : nullptr;
        if (!panel) return;
        // Refreshed every frame: once locked only the status line changes.
        if (panel->showing() && !panel->can_resume) {
            if (panel->status->text() != text) panel->status->set_text(text);
            return;
        }
        view->show_personal_pause(true);
        panel->open(false, text);
    }

    // The screen shows after the credit: the XP column reads this phone's reward, the note says
    // why it was not saved, and only the host gets the next round's button.
    void show_results(const Record& reward, const std::string& note) override {
        FugitifMatch* match = match_.get();
        FugitifPresentation* view = view_.get();
        if (!match || !view || !view->hud || !view->hud->result_panel) return;
        match->set_progression_preview(hooks_.local_seat, reward);
        FugitifResults& panel = *view->hud->result_panel;
        panel.room_note = note;
        const bool replay = !hooks_.has_next && hooks_.replay_online;
        panel.room_next = replay || ((hooks_.hosting || hooks_.asks_next) && hooks_.has_next);
        panel.room_next_caption = replay ? (translation::english() ? "PLAY ONLINE AGAIN" : "REJOUER EN LIGNE") : "";
        panel.room_pilot = hooks_.pilot;
        // A reward that comes while the round's end is announced (an online sync answered
        // late) rebuilds the waiting screen, which stays hidden until the announcement shows it.
        if (panel.is_visible()) {
            panel.display_fugitive(*match, view->hud->series);
        } else if (!match->result().empty()) {
            panel.display_fugitive(*match, view->hud->series);
            panel.hide();
        }
    }

private:
    Handle<FugitifMatch> match_;
    Handle<FugitifPresentation> view_;
    ModeRoundHooks hooks_;
};

std::unique_ptr<ModeRoundView> attach(MatchCore& core, const ModeRoundHooks& hooks) {
    auto* match = dynamic_cast<FugitifMatch*>(&core);
    if (!match) return nullptr;
    auto made = std::make_unique<FugitifPresentation>(*match);
    made->player_drives = false;  // the room drives the trucks
    made->room_pause = hooks.request_pause;
    made->room_leave = hooks.leave;
    auto* view = static_cast<FugitifPresentation*>(match->add_child(std::move(made)));
    const int rounds = std::max(1, hooks.rounds);
    if (view->hud) {
        view->hud->room_rounds = rounds;
        view->hud->round_end_id = hooks.round_id;
    }
    if (view->hud && view->hud->result_panel) {
        FugitifResults& panel = *view->hud->result_panel;
        panel.room_round = hooks.round;
        panel.room_rounds = rounds;
        // The results screen's actions are the room's: the host starts the next round of the
        // series for everyone, the menu goes back to the room.
        const auto next = hooks.next_round;
        const auto leave = hooks.leave;
        const bool asks = hooks.asks_next;
        // A public online match's last round: the next button searches again.
        const auto replay = hooks.has_next ? std::function<void()>() : hooks.replay_online;
        FugitifResults* shown = &panel;
        panel.next_requested.connect(view->hud, [next, asks, shown, replay] {
            if (replay) {
                replay();
                return;
            }
            // An online client's next waits for its server's next round.
            if (asks && shown->next_button) {
                if (shown->next_button->disabled()) return;
                shown->next_button->set_disabled(true);
                shown->next_button->set_text(translation::english() ? "NEXT ROUND…" : "MANCHE SUIVANTE…");
            }
            if (next) next();
        });
        panel.menu_requested.connect(view->hud, [leave] {
            if (leave) leave();
        });
    }
    return std::make_unique<FugitifRoundView>(*match, *view, hooks);
}

}  // namespace

void install() { mode_round_views::install("fugitif", attach); }

}  // namespace velkstra::game::fugitif_room_views
