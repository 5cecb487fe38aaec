// The guest's side of a room: opening the link, the host's messages, the reconnection window, the
// mirror of a King round and the controls it sends.
#include <algorithm>
#include <cctype>

#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_mode_round.hpp"
#include "game/network/room_session.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/round/king_round.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {

// Also runs for each retry that guest_frame finds due, so the invitation is parsed and the access
// checks are made again every time. An invitation that doesn't parse returns quietly, with no
// failure reported.
void RoomSession::connect_guest() {
    const Record parsed = lan_identity::parse_invitation(invitation);
    if (!parsed.is_object() || parsed.empty()) return;
    if (parsed.value("kind", "") == "online") {
        if (!online_endpoint::enabled()) return;
        if (transport->open_online(parsed.value("endpoint", ""), false, parsed.value("key", "")) != Status::Ok)
            on_failed("Impossible d’ouvrir la connexion.");
        return;
    }
    if (!lan_access::allowed()) {
        lan_blocked();
        return;
    }
    // Checked on retries too: a profile that changed during the reconnection window ends in
    // leave() instead of another join.
    if (!lan_pin_holds()) {
        leave("Le profil a changé. Rejoins un nouveau salon depuis ton profil actuel.");
        return;
    }
    const std::string address = parsed.value("address", "");
    const auto port = static_cast<std::uint16_t>(parsed.value("port", 28909));
    if (transport->join_local(address, port, parsed) != Status::Ok) on_failed("Impossible d’ouvrir la connexion.");
}

void RoomSession::show_pause(bool value) {
    if (!king_round) return;
    // The scene's menu gates a guest's controls (its step never runs, being a room guest's);
    // closing it with the pause panel lets the player drive again. The panel is the scene's view.
    king_round->set_menu_open(value);
    if (show_pause_panel) show_pause_panel(value, false, "Reprise par l’hôte");
    show(value ? RoomView::Pause : RoomView::Race);
}

void RoomSession::guest_received(const Record& message) {
    const std::string type = message["type"];
    // Noted before the type is looked at, so even a pong, a heartbeat or an unknown type restarts
    // the silence that guest_frame measures.
    guest_.heard(now());
    if (type == "mode_packet") {
        if (mode && in_match && message.value("epoch", std::int64_t{-1}) == epoch && message.contains("packet"))
            mode->receive("server", message["packet"]);
        return;
    }
    if (type == "welcome") {
        guest_welcome(message);
    } else if (type == "reject") {
        std::string reason = room_schema::clean_text(message.value("reason", ""), 200);
        if (reason.empty()) reason = "Invitation refusée.";
        if (message.value("code", "") == "build_update_required" && tree()) online_requirement::prompt(*tree());
        leave(reason);
        return;
    } else if (type == "room") {
        if (local_pid.empty()) return;  // a room before the welcome lists nobody we know
        // A message that fails cleaning is dropped whole, leaving the members and options as they
        // were.
        const Record cleaned = protocol::room_message(message, local_pid, session_id);
        if (!cleaned.is_object() || cleaned.empty()) return;
        lobby_.set_members(cleaned["players"]);
        lobby_.set_options(cleaned["options"]);
        preparation.complete(preparation_token, "admission");
        // The host also sends the room when a guest drops or returns in mid-round; that refreshes
        // the list without pulling this phone out of its race.
        if (!in_match) phase = Phase::Lobby;
    } else if (type == "preparing") {
        if (local_pid.empty() || (phase != Phase::Lobby && phase != Phase::Result)) return;
        phase = Phase::Loading;
        loading_started_ = now();
        status = "Chargement des circuits sur les téléphones…";
    } else if (type == "begin") {
        if (local_pid.empty()) return;
        const Record cleaned = protocol::room_message(message, local_pid, "");
        if (!cleaned.is_object() || cleaned.empty()) return;
        const std::int64_t at = cleaned.value("epoch", std::int64_t{0});
        // With epoch 4, a begin for 5 passes, one for 3 is dropped, and a second one for 4 passes
        // only while resuming, when the host sends its current round again.
        if (!(at > epoch || (guest_.resuming() && at == epoch))) return;
        // The round isn't built here: the cleaned message is set aside with the current
        // preparation token, and begin_guest tests the epoch again when it runs.
        guest_.defer(cleaned, preparation_token);
    } else if (type == "go") {
        // Needs the Loading phase, so a repeated go for a round already racing changes nothing.
        if (!in_match || phase != Phase::Loading || message.value("epoch", std::int64_t{-1}) != epoch) return;
        phase = Phase::Racing;
        status = "Partie en cours.";
        // The go carries the pause state, so a guest that comes back while the host is paused
        // opens on the pause panel.
        paused = message.value("paused", false);
        guest_.king_mirror().go();
        show_pause(paused);
    } else if (type == "snapshot" || type == "race_aux") {
        if (in_match) guest_.king_mirror().take(message, now());
        // Returns before changed.emit(), so the stream of snapshots doesn't notify listeners at
        // each packet.
        return;
    } else if (type == "result") {
        apply_result(message);
    } else if (type == "pause") {
        if (!in_match || message.value("epoch", std::int64_t{-1}) != epoch) return;
        paused = message.value("value", false);
        clear_controls();
        show_pause(paused);
    } else if (type == "lobby") {
        // The host's return to the room: no exit is written here, only the leaving phone writes one.
        return_to_lobby(room_schema::clean_text(message.value("reason", ""), 200), false);
        return;
    } else if (type == "closed") {
        leave("L’hôte a fermé le salon.");
        return;
    } else if (type == "pong" || type == "heartbeat") {
        return;
    } else {
        return;
    }
    changed.emit();
}

void RoomSession::guest_welcome(const Record& message) {
    if (lan() && message.value("build", "") != build_tag) {
        if (tree()) online_requirement::prompt(*tree());
        leave(online_requirement::notice());
        return;
    }
    const std::string pid = message.value("pid", "");
    const std::string resume = message.value("resume", "");
    // A malformed pid or resume key leaves the guest unwelcomed: on a first join local_pid stays
    // empty, and room, preparing and begin messages go on being ignored.
    if (pid.empty() || !lan_identity::hex(pid, 32) || !lan_identity::hex(resume, 32)) return;
    local_pid = pid;
    // The host finds a returning guest's seat by this key, and gives back the same pid with it.
    guest_.keep_resume_key(resume);
    guest_.welcomed();
    status = "Tu as rejoint le salon.";
}

void RoomSession::begin_guest(const Record& message) {
    const Record& players = message["players"];
    // The checks down to the participants limit come before any state is changed, so a refused
    // begin leaves the current round untouched.
    if (!active || !players.is_array() || players.empty() || players.size() > protocol::MAX_PLAYERS) return;
    const std::int64_t at = message.value("epoch", std::int64_t{0});
    if (!(at > epoch || (guest_.resuming() && at == epoch))) return;
    const Record cleaned_options = protocol::clean_options(message["options"]);
    if (static_cast<int>(players.size()) > cleaned_options.value("participants", 6)) return;
    const bool mode_begin = cleaned_options.value("mode", "king") != "king";
    if (mode_begin && guest_.resuming() && mode && mode->room_epoch == at && mode->series_id == message.value("series", "")) {
        // Back in the same round: the adapter only says it is loaded again.
        guest_.resumed();
        mode->transport.send_to("server", mode->envelope("loaded"));
        return;
    }
    // Must follow the tests above, which read resuming(): cleared sooner, a begin repeating the
    // current epoch would be refused.
    guest_.resumed();
    lobby_.set_members(players);
    lobby_.set_options(cleaned_options);
    // A later round finds the preparation already complete; it restarts from the loading step
    // under a new token, which the steps below then use.
    if (preparation.is_complete()) preparation_token = preparation.restart_from("loading");
    preparation.complete(preparation_token, "launch");
    epoch = at;
    session_id = message.value("session", "");
    // No result is known yet for this round; guest_frame compares this with epoch to decide
    // whether to keep asking.
    result_epoch = -1;
    in_match = true;
    phase = Phase::Loading;
    guest_.king_mirror().follow(epoch);
    if (mode_begin) {
        series_id = message.value("series", "");
        guest_.heard(now());
        preparation.complete(preparation_token, "loading");
        status = "Circuit chargé. Attente du départ…";
        show(RoomView::Loading);
        if (king_round) {
            // The King scene is held still behind its menu while another mode's round runs.
            king_round->set_menu_open(true);
            king_round->freeze_participants(true);
        }
        start_mode_round(message, false);
        changed.emit();
        return;
    }
    if (king_round) {
        guest_.king_mirror().begin(epoch, *king_round, lobby_.options(), message.contains("match") ? message["match"] : Record(), [&] {
            const Record profile = game_profile();
            call_scene([&] { king_round->start_game(profile, false, false); });
        });
    }
    // Renewed after the scene has started, so the time spent building it doesn't count as silence
    // from the host.
    guest_.heard(now());
    preparation.complete(preparation_token, "loading");
    status = "Circuit chargé. Attente du départ…";
    show(RoomView::Loading);
    // The host's maybe_start holds the go until every guest has reported this.
    transport->send_to(transport->host_id(), guest_.king_mirror().loaded());
    changed.emit();
}

void RoomSession::guest_frame(double delta) {
    const double t = now();
    if (guest_.reconnecting()) {
        // Tested before the retry, so no new link is opened once the window has run out.
        if (guest_.window_over(t)) {
            leave("Connexion perdue. La manche en cours n’a pas de nouveau résultat confirmé.");
            return;
        }
        if (!transport->opening() && guest_.retry_due(t)) connect_guest();
    }
    transport->flush_realtime();
    if (in_match && king_round && !mode_round()) {
        // During the reconnection window the replica only shows the stall line.
        if (guest_.king_mirror().frame(*king_round, delta, t, paused, guest_.reconnecting()) && !preparation.is_complete()) {
            preparation.complete(preparation_token, "start");
            show(RoomView::Race);
        }
    }
    if (guest_.king_mirror().heartbeat(delta)) {
        // The ping keeps the seat alive on the host, and its pong keeps the host alive here even
        // when nothing else is being sent.
        if (!transport->host_id().empty()) transport->send_to(transport->host_id(), Record{{"type", "ping"}, {"stamp", t}}, false);
        // Repeats "loaded" in two cases: while still waiting for the go, and when the replica has
        // finished without a result for this epoch. A host past loading answers it with a
        // catch-up.
        if (in_match && !guest_.reconnecting() && !mode_round() &&
            (phase == Phase::Loading || (king_round && king_round->match_info().phase == MatchPhase::Finished && result_epoch != epoch)))
            transport->send_to(transport->host_id(), guest_.king_mirror().loaded());
        if (!guest_.reconnecting()) {
            // The limit follows the stage: no pid yet means waiting for the welcome, then loading
            // has its own allowance, and otherwise the host's ordinary silence limit applies.
            const double limit = local_pid.empty() ? WELCOME_SECONDS : phase == Phase::Loading ? LOADING_SECONDS : HOST_SILENT_SECONDS;
            if (guest_.silent_for(t) > limit) on_failed("L’hôte ne répond plus.");
        }
    }
}

void RoomSession::guest_step(double delta) {
    if (mode) {
        if (!guest_.reconnecting()) mode->step(delta);
        return;
    }
    if (!in_match || !king_round) return;
    // When any of these fails, an empty input still goes through the mirror below, so a held
    // control doesn't carry on into a pause or a menu.
    const bool enabled = !paused && phase == Phase::Racing && king_round->match_info().phase == MatchPhase::Racing &&
                         !king_round->menu_open() && !guest_.reconnecting();
    const SlotInput input = enabled && local_input ? local_input->read(0).value_or(SlotInput{}) : SlotInput{};
    const Record packet = guest_.king_mirror().input(input, delta);
    if (packet.is_null()) return;
    transport->send_to(transport->host_id(), packet, false);
    // A changed input leaves at once instead of waiting for the flush in the next guest_frame.
    if (guest_.king_mirror().input_changed()) transport->flush_realtime();
}

// The host's set_paused and show_controls call this too, so it must stay harmless on a phone that
// isn't a guest.
void RoomSession::clear_controls() {
    guest_.king_mirror().reset_controls();
}

}  // namespace velkstra::game
