// The main scene's side of a weekly attempt: starting one from its ticket, handing the round's
// result (or its abandonment) to WeeklyLocal, and putting the pilot's own profile back after it.
// Nothing of the attempt reaches the pilot's ledger from here: its XP arrives with the server's
// receipt through the cloud copy.
#include "engine/core/scene_tree.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/menu/coliseum_launcher.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/update_gate.hpp"
#include "game/network/room_session.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/scene/game_shell.hpp"
#include "game/scene/online_entry.hpp"
#include "game/services/online_requirement.hpp"
#include "game/weekly/contract.hpp"
#include "game/weekly_local/local_result.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::game {

Status GameShell::open_weekly(const Record& ticket) {
    WeeklyLocal* local = WeeklyLocal::shared(tree());
    auto refuse = [local](Status s) {
        if (local) local->release();
        return s;
    };
    auto* garage = presentation ? dynamic_cast<GarageMenu*>(&presentation->flow().garage()) : nullptr;
    if (online_requirement::pending()) {
        if (garage) update_gate::gate(*garage);
        return refuse(Status::Unavailable);
    }
    // One match at a time: a room, a match to resume, or an online search or match under way.
    if ((room_session && room_session->active) || (garage && garage->can_resume) || online_session_running(*this))
        return refuse(Status::Busy);
    if (!local || local->active.empty()) return refuse(Status::InvalidData);
    if (!contract::accepts_local(ticket, records::get_text(local->active, "pilot"))) return refuse(Status::InvalidData);
    const Record preset = records::get_record(ticket, "preset");
    const std::string mode = records::get_text(preset, "mode");
    const std::string local_profile = records::get_text(local->active, "local_profile");
    if (mode == "coliseum") {
        if (!garage) return refuse(Status::Unavailable);
        const GarageLaunchSource source(*garage);
        const Status s = coliseum_launch::launch_weekly(source, ticket, local_profile);
        if (!ok(s)) local->release();
        return s;
    }
    if (mode != "king") return refuse(Status::InvalidData);
    weekly_previous_profile = round_->active_profile();
    Record profile = records::get_record(ticket, "profile");
    const Record settings = records::get_record(preset, "settings");
    for (const auto& [key, value] : settings.items()) profile[key] = value;
    profile["format"] = 0;
    profile["feel"] = garage ? garage->profile().value("feel", Record(1)) : Record(1);
    round_->set_weekly_ticket(ticket);
    local->changed.disconnect_all(this);
    local->changed.connect(this, [this] { weekly_changed(); });
    progression_profile_id = local_profile;
    if (!round_->start_game(profile, false, false)) {
        round_->set_weekly_ticket(Record::object());
        round_->editable_profile() = weekly_previous_profile;
        weekly_previous_profile = Record::object();
        return refuse(Status::InvalidData);
    }
    // The attempt id names the round's match.
    round_->set_progression_match_id(records::get_text(ticket, "ticket"));
    return Status::Ok;
}

void GameShell::capture_weekly(bool abandoned) {
    last_progression_report = Record::object();
    WeeklyLocal* local = WeeklyLocal::shared(tree());
    const Status s = local ? local->capture(local_result::king(*round_, abandoned)) : Status::Unavailable;
    // The results' XP column waits for the server; a result that could not be kept says so.
    if (!ok(s)) last_progression_report = {{"error", std::string(status_word(s))}};
}

void GameShell::weekly_changed() {
    WeeklyLocal* local = WeeklyLocal::shared(tree());
    if (!local || !round_->weekly_challenge_active() || !round_->match_info().is_complete() || !presentation) return;
    const Record report = local->report(round_->weekly_ticket());
    if (!report.empty()) presentation->flow().show_credited_xp(report);
}

void GameShell::end_weekly() {
    if (!round_->weekly_challenge_active()) return;
    round_->set_weekly_ticket(Record::object());
    if (!weekly_previous_profile.empty()) round_->editable_profile() = weekly_previous_profile;
    weekly_previous_profile = Record::object();
    if (WeeklyLocal* local = WeeklyLocal::shared(tree())) {
        local->changed.disconnect_all(this);
        local->release();
    }
}

}  // namespace velkstra::game
