// The host's side of a room: admission, the guests' messages, supervision of silent links, the
// loading barrier, the guests' cars and the cadences of what it sends.
#include <algorithm>
#include <cmath>

#include "game/lan/room_transport.hpp"
#include "game/network/room_mode_round.hpp"
#include "game/network/room_session.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/round/king_round.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {

void RoomSession::broadcast(const Record& message, bool reliable) {
    const std::vector<std::string> to = host_.guest_links(lobby_, local_pid);
    if (!to.empty()) transport->send_many(to, message, reliable);
}

void RoomSession::broadcast_room() {
    broadcast(Record{{"type", "room"}, {"players", lobby_.members()}, {"options", lobby_.options()}});
    changed.emit();
}

void RoomSession::reject(const std::string& peer_ref, const std::string& reason, const std::string& code) {
    // A copy: the caller may hand a key of the host's requests, which this erases.
    const std::string peer = peer_ref;
    transport->send_to(peer, Record{{"type", "reject"}, {"reason", reason}, {"code", code}});
    transport->flush_realtime();
    host_.forget_request(peer);
    host_.packet_rates().forget(peer);
    // Dropping the link at once would discard the refusal still in its queue: the guest would
    // only see a lost connection, not why.
    host_.refuse(peer, now() + 0.5);
    changed.emit();
}

void RoomSession::host_received(const std::string& sender, const Record& message) {
    if (host_.refused(sender)) return;
    const std::string type = message["type"];
    if (type == "hello") {
        accept_hello(sender, message);
        return;
    }
    const std::string pid = pid_for_peer(sender);
    if (pid.empty()) return;
    host_.presence().heard(pid, now());
    const int index = member_index(pid);
    if (index < 0) return;
    if (type == "mode_packet") {
        // Every mode packet is a sign of life (above); only the current epoch's reach the round.
        if (mode && in_match && message.value("epoch", std::int64_t{-1}) == epoch && message.contains("packet"))
            mode->receive(pid, message["packet"]);
        return;
    }
    if (mode_round() && (type == "loaded" || type == "input" || type == "pause")) return;  // the adapter's own
    if (type == "ready") {
        if (phase == Phase::Lobby && message.contains("value") && message["value"].is_boolean()) {
            lobby_.set_ready(index, message["value"].get<bool>());
            broadcast_room();
        }
    } else if (type == "loaded") {
        const std::int64_t at = message.value("epoch", std::int64_t{-1});
        if (at != epoch) return;
        host_.presence().set_loaded(pid, true);
        if (phase == Phase::Loading) maybe_start();
        else if (in_match) send_catch_up(pid);
    } else if (type == "input") {
        if (!in_match || paused || phase != Phase::Racing) return;
        const std::optional<InputPacket> packet = InputPacket::valid(message);
        if (message.value("epoch", epoch) != epoch || !packet) return;
        host_.king().take_input(pid, *packet);  // a late or repeated one changes nothing
    } else if (type == "pause") {
        if (in_match && phase == Phase::Racing) set_paused(true);
    } else if (type == "ping") {
        transport->send_to(sender, Record{{"type", "pong"}, {"stamp", message.value("stamp", 0.0)}}, false);
    } else if (type == "leave") {
        const std::string name = lobby_.members()[static_cast<std::size_t>(index)].value("name", "Pilote");
        if (in_match) abort_round(name + " a quitté la partie.");
        remove_member(pid);
        transport->disconnect_peer(sender);
    }
}

void RoomSession::accept_hello(const std::string& sender, const Record& message) {
    if (lan() && !lan_pin_holds()) {
        reject(sender, "Le salon a été fermé pour ce profil.");
        return;
    }
    if (online_requirement::pending() || message.value("protocol", -1) != protocol::VERSION ||
        message.value("build", "") != build_tag) {
        reject(sender, online_requirement::notice(), "build_update_required");
        return;
    }
    if ((lan() && !transport->is_authenticated(sender)) || (!lan() && !protocol::same_token(message.value("key", ""), secret)) ||
        !message.contains("profile") || !message["profile"].is_object()) {
        reject(sender, "Invitation incorrecte ou expirée.");
        return;
    }
    if (!pid_for_peer(sender).empty()) return;
    const std::string resume = message.value("resume", "");
    if (!resume.empty()) {
        if (const auto seat = host_.resumed_by(resume)) {
            const std::string pid = seat->first;
            const std::string key = seat->second;
            const std::string subject = lan() ? transport->authorized_subject(sender) : "";
            if (!subject.empty() && subject != pid) {
                reject(sender, "Reconnexion refusée.");
                return;
            }
            const int index = member_index(pid);
            // A key whose seat is gone resumes nothing: the guest asks as a new one.
            if (index >= 0) {
                const std::string old = host_.link_of(pid);
                if (host_.linked(pid) && old != sender && lobby_.members()[static_cast<std::size_t>(index)].value("connected", false))
                    transport->disconnect_peer(old);
                host_.bind(pid, sender);
                lobby_.set_connected(index, true);
                host_.presence().join(pid, now());
                host_.king().forget_input(pid);
                if (lan()) transport->admit_peer(sender, pid);
                transport->send_to(sender, Record{{"type", "welcome"}, {"build", build_tag}, {"pid", pid}, {"resume", key}});
                broadcast_room();
                if (in_match) transport->send_to(sender, begin_message());
                return;
            }
        }
    }
    if (lan() && !transport->authorized_subject(sender).empty()) {
        reject(sender, "Reconnexion refusée.");
        return;
    }
    const int participants = lobby_.options().value("participants", 6);
    if (phase != Phase::Lobby || static_cast<int>(lobby_.members().size()) >= participants) {
        reject(sender, "La course a commencé ou le salon est complet.");
        return;
    }
    if (host_.requested(sender)) return;
    const Record& profile = message["profile"];
    const Record vehicle = profile.contains("vehicle") ? profile["vehicle"] : Record(0);
    if (!protocol::vehicle_allowed(vehicle, lobby_.options().value("mode", "king"))) {
        reject(sender, "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.");
        return;
    }
    if (host_.requests().size() >= 6) {
        reject(sender, "Trop de demandes. Réessaie dans un instant.");
        return;
    }
    host_.request(sender, protocol::clean_profile(profile), now());
    changed.emit();
}

void RoomSession::admit(const std::string& peer_ref) {
    // A copy: the caller may hand a key of the host's requests, which this erases before it is done.
    const std::string peer = peer_ref;
    if (online_requirement::pending()) {
        reject(peer, online_requirement::notice(), "build_update_required");
        return;
    }
    if (lan() && !lan_pin_holds()) {
        reject(peer, "Le salon a été fermé pour ce profil.");
        return;
    }
    const auto it = host_.requests().find(peer);
    if (!is_host || phase != Phase::Lobby || it == host_.requests().end() ||
        static_cast<int>(lobby_.members().size()) >= lobby_.options().value("participants", 6))
        return;
    const std::string pid = protocol::token();
    Record m = it->second.profile;
    m["pid"] = pid;
    m["ready"] = false;
    m["connected"] = true;
    lobby_.add(m);
    host_.bind(pid, peer);
    const std::string key = host_.issue_key(pid);
    host_.presence().join(pid, now());
    host_.forget_request(peer);
    if (lan()) transport->admit_peer(peer, pid);
    transport->send_to(peer, Record{{"type", "welcome"}, {"build", build_tag}, {"pid", pid}, {"resume", key}});
    broadcast_room();
}

void RoomSession::ready(bool value) {
    if (value && online_requirement::pending()) {
        status = online_requirement::notice();
        changed.emit();
        return;
    }
    if (phase != Phase::Lobby) return;
    if (is_host) {
        const int index = member_index(local_pid);
        if (index >= 0) lobby_.set_ready(index, value);
        broadcast_room();
    } else {
        transport->send_to(transport->host_id(), Record{{"type", "ready"}, {"value", value}});
    }
}

std::string RoomSession::start_blocker() const {
    if (!is_host || phase != Phase::Lobby) return "";
    return lobby_.start_blocker();
}

bool RoomSession::can_start() const {
    return is_host && phase == Phase::Lobby && lobby_.start_blocker().empty();
}

void RoomSession::maybe_start() {
    if (mode_round()) return;  // the adapter gives the go of its rounds
    for (const auto& m : lobby_.members()) {
        const std::string pid = m.value("pid", "");
        if (!m.value("connected", false) || (pid != local_pid && !host_.presence().loaded(pid))) return;
    }
    phase = Phase::Racing;
    if (king_round) {
        king_round->set_menu_open(false);
        king_round->freeze_participants(false);
    }
    host_.king().go();
    preparation.complete(preparation_token, "start");
    show(RoomView::Race);
    changed.emit();
}

void RoomSession::send_catch_up(const std::string& pid) {
    if (mode_round()) return;
    host_.king().catch_up(pid, paused);
}

void RoomSession::remove_member(const std::string& pid) {
    const int index = member_index(pid);
    if (host_.linked(pid)) {
        // Forgotten before the drop: the link's own report of it no longer names this member,
        // whose seat is going, not reconnecting.
        const std::string link = host_.unbind(pid);
        host_.packet_rates().forget(link);
        transport->disconnect_peer(link);
    }
    if (lan()) transport->revoke_subject(pid);
    host_.forget_key(pid);
    host_.presence().remove(pid);
    host_.king().forget_input(pid);
    lobby_.remove_at(index);
    if (!in_match) install_guest_inputs();
    broadcast_room();
}

void RoomSession::host_peer_left(const std::string& peer) {
    host_.packet_rates().forget(peer);
    if (host_.forget_request(peer)) changed.emit();
    const std::string pid = pid_for_peer(peer);
    if (pid.empty()) return;
    const int index = member_index(pid);
    if (index <= 0) return;
    // The seat and its resume key stay; what the link vouched for does not: a resumed guest
    // declares itself ready and loads the round again, and its car idles until then.
    lobby_.set_connected(index, false);
    lobby_.set_ready(index, false);
    const Record& seat = lobby_.members()[static_cast<std::size_t>(index)];
    host_.presence().leave(pid, now());
    host_.king().forget_input(pid);
    status = seat.value("name", std::string("Pilote")) + " se reconnecte…";
    broadcast_room();
}

void RoomSession::set_paused(bool value) {
    if (!in_match) return;
    if (mode) {
        // A pause in a Coliseum or Fugitif round is the player's own: the shared round goes on.
        mode->request_pause(value);
        return;
    }
    if (!is_host) {
        if (value && phase == Phase::Racing) transport->send_to(transport->host_id(), Record{{"type", "pause"}});
        return;
    }
    if (phase != Phase::Racing) return;
    paused = value;
    if (king_round) king_round->freeze_participants(value);
    if (show_pause_panel) show_pause_panel(value, true, "");
    host_.king().forget_inputs();
    clear_controls();
    broadcast(Record{{"type", "pause"}, {"epoch", epoch}, {"value", value}});
    if (value) status = "Partie en pause pour tous. L’hôte peut reprendre.";
    changed.emit();
}

void RoomSession::show_controls() {
    if (!active) return;
    if (mode) {
        mode->request_pause(true);
        return;
    }
    if (!(in_match && phase == Phase::Racing)) {
        clear_controls();
        show(RoomView::Lobby);
        return;
    }
    clear_controls();
    if (is_host) {
        if (!paused) set_paused(true);
        else if (show_pause_panel) show_pause_panel(true, true, "");
        return;
    }
    // A guest asks its host; only the host resumes.
    if (show_pause_panel) show_pause_panel(true, false, paused ? "Reprise par l’hôte" : "Demande de pause…");
    if (!paused) transport->send_to(transport->host_id(), Record{{"type", "pause"}});
}

// The guests' cars read their seat's input: one source per guest slot, kept by the scene.
void RoomSession::install_guest_inputs() {
    if (!king_round) return;
    host_.king().attach(king_round);
    for (std::size_t slot = 1; slot < lobby_.members().size(); ++slot) {
        const std::string pid = lobby_.members()[slot].value("pid", "");
        host_.king().seat(static_cast<int>(slot), pid, [this, pid] {
            const Record m = member(pid);
            return !paused && m.is_object() && m.value("connected", false);
        });
    }
    for (std::size_t slot = lobby_.members().size(); slot < static_cast<std::size_t>(protocol::MAX_PLAYERS); ++slot)
        host_.king().seat(static_cast<int>(slot), "", {});
}

void RoomSession::host_frame(double delta) {
    for (const auto& link : host_.refusals_due(now())) transport->disconnect_peer(link);
    if (in_match && phase == Phase::Racing && king_round && !paused && !mode) host_.king().send_realtime(delta);
    if (host_.heartbeat(delta, HEARTBEAT_SECONDS)) {
        broadcast(Record{{"type", "heartbeat"}}, false);
        const double t = now();
        const bool loading = phase == Phase::Loading;
        // A guest silent past its limit shows as reconnecting; one unheard past its window loses
        // its seat. While a round loads both are the loading time.
        for (const auto& pid : host_.presence().silent(t, loading ? LOADING_SECONDS : SILENT_SECONDS)) {
            if (!host_.linked(pid)) continue;
            const std::string link = host_.link_of(pid);
            host_peer_left(link);
            // Kept open, the link would go on carrying the guest's pings and our pongs: a guest
            // back on it would never learn it lost its seat and would be removed while alive.
            // Dropped, it resumes with its key.
            transport->disconnect_peer(link);
        }
        for (const auto& pid : host_.presence().past_window(t, loading ? LOADING_SECONDS : REMOVE_SECONDS)) {
            const std::string name = member(pid).value("name", "Pilote");
            if (in_match) abort_round(name + " n’a pas pu se reconnecter. Manche interrompue, sans nouveau résultat.");
            remove_member(pid);
        }
        for (const auto& peer : host_.expired_requests(t, PENDING_SECONDS)) reject(peer, "La demande a expiré. Réessaie.");
    }
    if (phase == Phase::Loading && in_match && now() - loading_started_ > LOADING_SECONDS)
        abort_round("Le chargement d’un téléphone a expiré. Réessayez depuis le salon.");
    transport->flush_realtime();
}

void RoomSession::host_step(double delta) {
    if (mode) {
        mode->step(delta);
        return;
    }
    if (!in_match || !king_round || mode_round()) return;
    host_.king().step(phase != Phase::Loading);
    if (phase == Phase::Loading) return;
    if (phase == Phase::Racing && king_round->match_info().phase == MatchPhase::Finished && result_epoch != epoch) {
        phase = Phase::Result;
        result_epoch = epoch;
        host_.king().finish();
        cache_result(host_.king().result());
        show(RoomView::Result);
        changed.emit();
    }
}

}  // namespace velkstra::game
