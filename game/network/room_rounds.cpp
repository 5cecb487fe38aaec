// Rounds inside a room: the start of a match and of each round, the begin and result messages, a
// guest's result, the results file, the return of everyone to the room, the exit record of a
// player who leaves a running round, and the seat lookups.
#include <cmath>

#include "engine/core/scene_tree.hpp"

#include "game/dressing/bot_names.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_mode_round.hpp"
#include "game/network/room_results.hpp"
#include "game/network/room_session.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"
#include "game/session/match_transport.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {

Record RoomSession::game_profile() const { return round_profile(lobby_.members(), lobby_.options(), my_profile); }

// Builds the King profile from the room: the first member's record, or the fallback when there are
// no members, loses its room-only keys, then the options overwrite the match settings. One round
// gives format 0 and wins 1; three rounds give format 1 and wins 3.
Record RoomSession::round_profile(const Record& members, const Record& options, const Record& fallback) {
    Record profile = members.is_array() && !members.empty() ? members[0] : fallback;
    for (auto key : {"pid", "ready", "connected"}) profile.erase(key);
    const int rounds = options.value("rounds", 1);
    profile["track"] = options.value("track", 0);
    profile["difficulty"] = options.value("difficulty", 1);
    profile["participants"] = options.value("participants", 6);
    profile["duration"] = options.value("duration", 60);
    profile["format"] = rounds == 1 ? 0 : 1;
    profile["wins"] = rounds;
    return profile;
}

// In a mode round the host starts from this same record, so its own round is built from what the
// guests receive. The current epoch is read here, so it must be advanced before the call.
Record RoomSession::begin_message() const {
    Record message{{"type", "begin"}, {"session", session_id}, {"epoch", epoch}, {"players", lobby_.members()}, {"options", lobby_.options()}};
    if (mode_round()) message["series"] = series_id;
    else message["match"] = king_round ? king_round->match_info().to_record() : Record::object();
    return message;
}

// An empty object means there is no King round of the room to credit; a bare room flag means a
// room round without a profile to reward. Only the third form carries ids, and its round id is the
// one result_message uses.
Record RoomSession::king_credit() const {
    if (!active || !in_match || mode_round()) return Record::object();
    if (reward_profile_id.empty()) return Record{{"room", true}};
    // At least 1, so that the subtraction below cannot pass the current epoch. At epoch 7 in round
    // 3 the match id ends in 7 - 3 + 1 = 5, the same as at epochs 5 and 6 for rounds 1 and 2.
    const std::int64_t round = king_round ? std::max(1, king_round->match_info().round_number) : 1;
    const Record me = member(local_pid);
    return Record{{"room", true},
                  {"profile", reward_profile_id},
                  {"slot", local_slot()},
                  {"id", session_id + ":" + std::to_string(epoch)},
                  // The rounds of one match share the epoch of its first round.
                  {"match", session_id + ":" + std::to_string(std::max<std::int64_t>(1, epoch - round + 1))},
                  {"humans", static_cast<int>(lobby_.members().size())},
                  {"vehicle", me.is_object() ? me.value("vehicle", 0) : 0}};
}

bool RoomSession::mode_round() const { return lobby_.mode_round(); }

void RoomSession::start_mode_round(const Record& begin, bool hosting) {
    retire_mode();
    mode = std::make_unique<RoomModeRound>(*this);
    // The hooks are set before start so that the round can already report through them while it is
    // starting.
    mode->on_racing = [this] { mode_racing(); };
    mode->on_finished = [this](const Record& packet) { mode_finished(packet); };
    mode->on_leave = [this](const std::string& reason) { leave_mode_round(reason); };
    // Only queued here: if the start below fails, the round is retired before the deferred call
    // runs, and apply_scene_aside then finds no mode and leaves the tree alone.
    queue_scene_aside();
    RoundSeating seating;
    seating.tree = tree();
    seating.room_id = session_id;
    seating.reward_profile = reward_profile_id;
    seating.names = names();
    if (!mode->start(begin, hosting, std::move(seating))) {
        retire_mode();
        if (hosting) abort_round("La manche n’a pas pu être préparée. Réessayez depuis le salon.");
        else leave_mode_round("La manche n’a pas pu être préparée.");
    }
}

namespace {

// Holds a retired adapter until the frame's end: queued after its scene, it is freed after it.
class RetiredModeHolder : public Node {
public:
    explicit RetiredModeHolder(std::unique_ptr<RoomModeRound> retired) : Node("RetiredRoomModeRound"), retired_(std::move(retired)) {}

private:
    std::unique_ptr<RoomModeRound> retired_;
};

}  // namespace

// The adapter is disposed of at once but not destroyed here: its own leave hook can lead into this
// method, and destroying it then would free the callback that is still running. `mode` is empty
// afterwards, so a second call does nothing.
void RoomSession::retire_mode() {
    if (!mode) return;
    mode->dispose();
    // Without a tree no node can be queued for the frame's end, so the session keeps the adapter
    // in a list of its own.
    if (!tree()) {
        retired_modes_.push_back(std::move(mode));
        return;
    }
    Node* holder = add(std::make_unique<RetiredModeHolder>(std::move(mode)));
    holder->queue_free();
}

// The flag keeps at most one deferred call pending. It is cleared before the move so that a later
// round can queue another.
void RoomSession::queue_scene_aside() {
    if (aside_queued_ || !tree() || !main_scene) return;
    aside_queued_ = true;
    tree()->call_deferred(this, [this] {
        aside_queued_ = false;
        apply_scene_aside();
    });
}

// Taking nodes out of the tree waits for the frame's end (this frame still calls them); putting
// the scene back may happen at once, so that the scene is whole again before the session calls it.
void RoomSession::apply_scene_aside() {
    SceneTree* t = tree();
    // Nothing moves when the round is already gone, when the scene is already held, or when the
    // session does not sit directly under a main scene that is itself under the root. The next
    // round of the same match finds the scene held and changes nothing.
    if (!t || !main_scene || !mode || held_scene_ || parent() != main_scene || main_scene->parent() != t->root()) return;
    Node* root = t->root();
    // The link stays open across the moves.
    transport->preserve_on_reparent = true;
    // The session has to leave the scene before the scene leaves the tree, or it would go with it.
    // With root children A, main, B the session takes index 1 ahead of main, and removing main
    // leaves A, session, B.
    const int index = main_scene->index_in_parent();
    std::unique_ptr<Node> self = main_scene->remove_child(this);
    root->add_child(std::move(self));
    root->move_child(this, index);
    held_scene_ = root->remove_child(main_scene);
    transport->preserve_on_reparent = false;
}

// Undoes the move above, without deferring. The scene first takes the session's place under the
// root and only then adopts the session again. After a King round no scene is held and this does
// nothing.
void RoomSession::bring_scene_back() {
    SceneTree* t = tree();
    if (!t || !held_scene_ || parent() != t->root()) return;
    Node* root = t->root();
    transport->preserve_on_reparent = true;
    const int index = index_in_parent();
    Node* back = root->add_child(std::move(held_scene_));
    root->move_child(back, index);
    std::unique_ptr<Node> self = root->remove_child(this);
    back->add_child(std::move(self));
    transport->preserve_on_reparent = false;
}

void RoomSession::mode_racing() {
    phase = Phase::Racing;
    preparation.complete(preparation_token, "start");
    status = "Partie en cours.";
    show(RoomView::Race);
    changed.emit();
}

void RoomSession::mode_finished(const Record& packet) {
    phase = Phase::Result;
    // Marks this epoch's result as in, so apply_result ignores a result message for the same
    // epoch.
    result_epoch = epoch;
    // Trims a copy: the list kept for the match holds each round's result without its snapshot and
    // history, while the caller's packet stays whole.
    Record kept = packet;
    kept.erase("snapshot");
    kept.erase("history");
    mode_result_rounds_.push_back(kept);
    show(RoomView::Result);
    changed.emit();
}

// A late or repeated call has no effect, because return_to_lobby has cleared in_match by then.
void RoomSession::leave_mode_round(const std::string& reason) {
    if (!in_match) return;
    return_to_lobby(reason, true);
}

// A round packet travels as the room message {type "mode_packet", epoch, packet}: the room schema
// bounds it and the room drops another epoch's. A host reaches a member through the member's
// link, a guest only its host.
void RoomSession::send_mode_packet(const std::string& pid, const Record& packet, bool reliable) {
    if (!transport) return;
    std::string link;
    if (pid == MatchTransport::SERVER) {
        link = transport->host_id();
    } else if (is_host) {
        if (host_.linked(pid)) link = host_.link_of(pid);
    }
    // An unlinked member, or a guest addressing anyone but the host, leaves the link empty; the
    // packet is then dropped without an error, even when it was meant to be reliable.
    if (link.empty()) return;
    transport->send_to(link, Record{{"type", "mode_packet"}, {"epoch", epoch}, {"packet", packet}}, reliable);
}

bool RoomSession::connected(const std::string& pid) const {
    const Record m = member(pid);
    return m.is_object() && m.value("connected", false);
}

void RoomSession::flush_mode_packets() {
    if (transport) transport->flush_realtime();
}

Record RoomSession::result_message() const {
    Record names_list = Record::array();
    for (const auto& n : names()) names_list.push_back(n);
    Record message{{"type", "result"}, {"epoch", epoch}, {"id", session_id + ":" + std::to_string(epoch)}};
    message["match"] = king_round ? king_round->match_info().to_record() : Record::object();
    message["snapshot"] = king_round ? king_round->to_record() : Record::object();
    message["names"] = std::move(names_list);
    return message;
}

void RoomSession::start_match() {
    if (online_requirement::pending()) {
        status = online_requirement::notice();
        changed.emit();
        return;
    }
    if (!can_start()) return;
    preparation.complete(preparation_token, "players");
    preparation.complete(preparation_token, "launch");
    // The peers are collected first so that nothing reject does to the request list can disturb
    // the walk over it.
    std::vector<std::string> waiting;
    for (const auto& [peer, request] : host_.requests()) waiting.push_back(peer);
    for (const auto& peer : waiting) reject(peer, "La course commence. Rejoins la prochaine partie.");
    in_match = true;
    // An accepted result has an epoch of at least 1, so -1 can never make the first one look
    // already shown.
    result_epoch = -1;
    if (mode_round()) {
        // Drawn once per match: request_next goes straight to prepare_round, so later begin
        // messages repeat the series while their epoch grows.
        series_id = protocol::token();
        mode_result_rounds_ = Record::array();
    }
    if (lan()) {
        phase = Phase::Loading;
        loading_started_ = now();
        broadcast(Record{{"type", "preparing"}});
        transport->flush_realtime();
    }
    if (king_round && !mode_round()) {
        king_round->set_match_seed(static_cast<std::uint64_t>(lobby_.options().value("seed", std::int64_t{1})));
        const Record profile = game_profile();
        call_scene([&] { king_round->start_game(profile, false, false); });
        install_guest_inputs();
    }
    prepare_round();
}

void RoomSession::prepare_round() {
    retire_mode();
    if (preparation.is_complete()) preparation_token = preparation.restart_from("loading");
    // Raised before anything tagged with it: the King authority begins under the new number, and
    // the begin message reads it. Packets of the round just retired then carry an older epoch.
    ++epoch;
    preparation.complete(preparation_token, "loading");
    host_.king().begin(epoch);
    host_.presence().new_round();  // the host's own seat counts as loaded
    paused = false;
    phase = Phase::Loading;
    loading_started_ = now();
    // Done for a mode round too: in the first round of a match the King scene is still in the tree
    // until the deferred move sets it aside.
    if (king_round) {
        king_round->set_menu_open(true);
        king_round->freeze_participants(true);
    }
    status = "Chargement des circuits sur les téléphones…";
    const Record begin = begin_message();
    broadcast(begin);
    show(RoomView::Loading);
    changed.emit();
    // A mode round runs its own start from the begin record and reports through on_racing, so
    // maybe_start below serves King only.
    if (mode_round()) {
        start_mode_round(begin, true);
        return;
    }
    maybe_start();  // a room whose guests all left meanwhile starts at once
}

void RoomSession::request_next() {
    if (!is_host || !in_match || phase != Phase::Result) return;
    if (mode_round()) {
        if (!mode || !mode->has_next_round()) return;
        prepare_round();
        return;
    }
    if (!king_round) return;
    // The scene moves on before prepare_round because the begin message carries the scene's match
    // state; the other way round, guests would be sent the finished round's.
    call_scene([this] { king_round->next_round(); });
    prepare_round();
}

bool RoomSession::valid_result(const Record& message, const Record& settings) {
    if (!message.is_object()) return false;
    if (!room_schema::integer(message.contains("epoch") ? message["epoch"] : Record(), 1, 1e12)) return false;
    if (!room_schema::text(message.contains("id") ? message["id"] : Record(), 80, false)) return false;
    // The seat limit comes from this room's cleaned settings, not from the message: with 4
    // participants, a list of 5 names is refused.
    const Record clean_settings = protocol::clean_options(settings);
    const int seats = clean_settings.value("participants", 6);
    const Record& names_list = message.contains("names") ? message["names"] : Record();
    if (!names_list.is_array() || names_list.size() > static_cast<std::size_t>(seats)) return false;
    for (const auto& n : names_list) {
        if (!room_schema::text(n, 18, false)) return false;
        // A name that cleaning would change fails the whole result; it is not repaired here.
        if (room_schema::clean_text(n.get<std::string>(), 18) != n.get<std::string>()) return false;
    }
    if (!message.contains("match") || !room_schema::match_state(message["match"], clean_settings)) return false;
    if (!message.contains("snapshot")) return false;
    return KingSnapshot::from_record(message["snapshot"]).ok();
}

void RoomSession::apply_result(const Record& message) {
    if (!in_match || message.value("epoch", std::int64_t{-1}) != epoch || result_epoch == epoch) return;
    // The host's record is checked whole before any of it reaches the scene.
    if (!valid_result(message, lobby_.options())) return;
    if (king_round && !guest_.king_mirror().take_result(*king_round, message, now())) return;
    // Set only once the mirror has taken the record, so a refused message does not block a valid
    // one for the same epoch. From here on a duplicate stops at the first check.
    result_epoch = epoch;
    phase = Phase::Result;
    clear_controls();
    // The guest's own results screen, which credits its own pilot, as the host's scene did.
    if (present_result) call_scene([this] { present_result(); });
    show(RoomView::Result);
    cache_result(message);
}

void RoomSession::cache_result(const Record& message) { room_results::cache(message, build_tag, results_path); }

// The order matters: the exit is recorded first, while the phase can still be Racing, and the
// round is retired and the scene put back before quit_scene_match runs.
void RoomSession::return_to_lobby(const std::string& reason, bool notify_peers) {
    // Only the phone whose own player chose to leave writes an exit: a guest hearing the host's
    // "lobby" never does (notify_peers is false there).
    if (reason == "Retour au salon." && notify_peers) record_voluntary_exit();
    // Only the host's return sends everyone back; a guest who leaves a round broadcasts nothing
    // here.
    if (is_host && notify_peers) broadcast(Record{{"type", "lobby"}, {"reason", reason}});
    retire_mode();
    bring_scene_back();
    in_match = false;
    paused = false;
    phase = Phase::Lobby;
    host_.king().forget_inputs();
    guest_.king_mirror().clear();
    quit_scene_match(lan_policy_generation_ < 0 || profiles::active() == reward_profile_id);
    lobby_.unready_all_but(is_host ? local_pid : std::string());
    begin_preparation(is_host ? "local_host" : "local_guest");
    preparation.complete(preparation_token, "room");
    // Admission is marked done only for a guest still listed among the members.
    if (!is_host && member_index(local_pid) >= 0) preparation.complete(preparation_token, "admission");
    status = reason;
    show(RoomView::Lobby);
    if (is_host) broadcast_room();
    changed.emit();
}

// Leaving during loading or on the results screen records nothing. The key depends only on
// session, epoch and profile, so the same round gives the same key each time: session s, epoch 4
// and profile p make exit:s:4:p.
void RoomSession::record_voluntary_exit() {
    if (phase != Phase::Racing || reward_profile_id.empty()) return;
    const std::string key = "exit:" + session_id + ":" + std::to_string(epoch) + ":" + reward_profile_id;
    // Set before the hook is called, so the hook can already read it. Among mode rounds only
    // "fugitif" maps to "fugitive"; the rest count as "coliseum", and a King round as "ramp".
    exit_mode = mode_round() ? (lobby_.options().value("mode", "") == "fugitif" ? "fugitive" : "coliseum") : "ramp";
    if (commit_exit) commit_exit(reward_profile_id, key);
}

std::vector<std::string> RoomSession::names() const { return lobby_.names(session_id); }

}  // namespace velkstra::game
