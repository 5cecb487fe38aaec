/*
 * Carries a friends room from opening to closing. Creating or joining sets the state and opens a
 * link, and the transport's signals continue from there: a host builds its invitation and enters
 * the lobby phase, a guest sends its hello and waits for an answer. Messages and updates then
 * branch on `is_host`. A lost link ends in `leave`, unless a guest still holds a resume key and
 * can reclaim its seat. `leave` depends on its order: farewells go out before the link closes, and
 * identity is wiped only after the steps that read it.
 */
#include "game/network/room_session.hpp"

#include "engine/core/clock.hpp"
#include "engine/net/udp_socket.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/lan_link.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_mode_round.hpp"
#include "game/network/private_room_link.hpp"
#include "game/lan/lan_desktop.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/round/king_round.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {

namespace {
const char* const CLOSED_FOR_PILOT = "Le multijoueur local est fermé pour ce profil.";
const char* const PROFILE_CHANGED = "Le profil a changé. Rejoins un nouveau salon depuis ton profil actuel.";
}  // namespace

RoomSession::RoomSession() : Node("RoomSession"), build_tag(protocol::build()) {
    // The transport polls before the session, the session before the scene; the scene's fixed
    // step runs before the session's.
    set_process_priority(-50);
    set_physics_process_priority(50);
    set_process(true);
    set_physics_process(true);
    // `exit_mode` is read when the exit is written, not when this hook is installed, so the record
    // takes the mode set by then.
    commit_exit = [this](const std::string& profile, const std::string& key) {
        shared_writer::commit(profile, exit_mode, key,
                              Record{{"_exit_status", "abandoned"}, {"abandoned", true}, {"resolved", false}}, "local");
    };
    PrivateRoomLink::install();
    auto made = std::make_unique<RoomTransport>();
    transport = add(std::move(made));
    guest_.king_mirror().replica().form = &KingReplica::packed_form();
    guest_.king_mirror().replica().snapshot_age = [this](double age_ms) { transport->traffic.sample("snapshot_age_ms", age_ms); };
    transport->set_process_priority(-60);
    transport->connected.connect([this](std::string peer, std::string host, std::string key) { on_connected(peer, host, key); });
    transport->received.connect([this](std::string sender, Record message) { on_received(sender, message); });
    transport->peer_left.connect([this](std::string peer) { on_peer_left(peer); });
    transport->failed.connect([this](std::string reason) { on_failed(reason); });
    // Each `changed` emission also brings the preparation steps up to date, so code that alters
    // the roster or a ready flag only has to emit it.
    changed.connect([this] { refresh_preparation(); });
    host_.king_link().local = [this] { return local_pid; };
    host_.king_link().link_of = [this](const std::string& pid) { return host_.link_of(pid); };
    host_.king_link().send_one = [this](const std::string& link, const Record& message, bool reliable) { transport->send_to(link, message, reliable); };
    host_.king_link().send_batch = [this](const std::vector<std::string>& links, const Record& message, bool reliable) {
        transport->send_many(links, message, reliable);
    };
    host_.king_link().flush = [this] { transport->flush_realtime(); };
    host_.king().clock = [this] { return now(); };
    // The connected guests, in seat order, as the room's own broadcasts reach them.
    host_.king().recipients = [this] { return host_.guests(lobby_, local_pid); };
    host_.king().result_message = [this] { return result_message(); };
    // A pointer is returned, so the answer lives inside the closure, where it outlasts the call;
    // the next call overwrites it. Without an observer it points to an empty array, never to null.
    host_.king().observe_cues = [this, heard = Record::array()](const std::vector<const RigidBody3D*>& cars) mutable -> const Record* {
        heard = observe_cues ? observe_cues(cars) : Record::array();
        return &heard;
    };
    discovery = add(std::make_unique<LanDiscovery>());
    if (const auto setting = lan_desktop::discovery()) {
        discovery_port = setting->port;
        for (const auto& target : setting->destinations) discovery_targets.push_back({target.address, target.port});
    }
    if (const auto port = lan_desktop::room_port()) room_port = *port;
}

// Defined here because the header only forward-declares `RoomModeRound`, and destroying the
// `unique_ptr` members needs the full type.
RoomSession::~RoomSession() = default;

// A private address returns at once, even when a fallback was found earlier, and only the first
// fallback is kept. Given a link-local address, then another IPv4 one, then a private one, the
// first is passed over, the second becomes the fallback and the third is returned. Text without a
// dot can't become the fallback.
std::string RoomSession::local_address(const std::vector<std::string>& addresses) {
    std::string fallback;
    for (const auto& address : addresses) {
        if (address.rfind("192.168.", 0) == 0 || address.rfind("10.", 0) == 0) return address;
        if (fallback.empty() && address.find('.') != std::string::npos && address.rfind("127.", 0) != 0 &&
            address.rfind("169.254.", 0) != 0)
            fallback = address;
    }
    return fallback.empty() ? "127.0.0.1" : fallback;
}

double RoomSession::now() const { return clock::monotonic_seconds(); }

bool RoomSession::lan() const { return transport && transport->kind() == "lan"; }

// Judged by the endpoint's scheme: a LAN endpoint is a bare address and port, so it fails both
// tests. `leave` does not clear the endpoint, which is why the answer still holds for the last
// room.
bool RoomSession::online_room() const { return endpoint_.rfind("wss://", 0) == 0 || endpoint_.rfind("ws://", 0) == 0; }

void RoomSession::enter_tree() {}
void RoomSession::exit_tree() {}
void RoomSession::process(double delta) { frame(delta); }
void RoomSession::physics_process(double delta) { step(delta); }

void RoomSession::show(RoomView view) const {
    if (show_view) show_view(view);
}

// The flag is a plain bool, not a counter, so these calls must not nest: an inner one would clear
// it while the outer is still running.
void RoomSession::call_scene(const std::function<void()>& call) {
    internal_scene_call = true;
    call();
    internal_scene_call = false;
}

void RoomSession::quit_scene_match(bool own_profile) {
    if (!king_round) return;
    // The room writes its own exit record; the scene must not count a solo abandon too.
    king_round->set_session_started(false);
    king_round->set_room_guest(false);
    // The saved profile is empty when no King round was attached as the room opened; the scene
    // then keeps the one it has. It must be given back before the quit, which opens a menu showing
    // the scene's profile.
    if (own_profile && solo_profile_.is_object() && !solo_profile_.empty()) king_round->configure_profile(solo_profile_);
    call_scene([this] { king_round->quit_match(); });
}

// ---- gates ----

bool RoomSession::lan_blocked() {
    // A true answer means the status is already set and `changed` emitted, so callers simply
    // return. Outside a tree there is nowhere to prompt, and the status alone tells the player.
    if (online_requirement::pending()) {
        status = online_requirement::notice();
        if (tree()) online_requirement::prompt(*tree());
        changed.emit();
        return true;
    }
    if (!lan_access::allowed()) {
        status = "Le multijoueur local est fermé pour ce profil. Le mode solo reste disponible.";
        changed.emit();
        return true;
    }
    return false;
}

bool RoomSession::lan_pin_holds() const {
    // -1 marks an online room, or no room, and has nothing to hold. Otherwise the revision must be
    // the very one the room opened under: opened at 7, a move to 8 breaks the pin even if LAN play
    // is still allowed.
    if (lan_policy_generation_ < 0) return true;
    return lan_access::allowed() && static_cast<std::int64_t>(lan_access::revision()) == lan_policy_generation_;
}

void RoomSession::begin_preparation(const std::string& plan) {
    // The token has to be kept: completing, detailing, failing or cancelling a step all take it,
    // and `restart_from` hands back a new one that replaces it.
    preparation_token = preparation.begin(plan);
}

void RoomSession::refresh_preparation() {
    if (!active || phase != Phase::Lobby || preparation.mode == "global") return;
    if (is_host) {
        if (can_start()) {
            preparation.complete(preparation_token, "players");
            preparation.set_detail(preparation_token, "launch", "Tous les pilotes sont prêts — appuie sur Lancer.");
        } else {
            // Someone is no longer ready after the step was confirmed, so the plan goes back to
            // it. Testing the confirmation first avoids restarting the plan on every emission
            // while the host is simply waiting.
            if (preparation.confirmed.count("players") && preparation.confirmed.at("players"))
                preparation_token = preparation.restart_from("players");
            preparation.set_detail(preparation_token, "players", "En attente des pilotes et de leur confirmation Prêt.");
        }
    } else {
        const Record me = member(local_pid);
        const bool ready_now = me.is_object() && me.value("ready", false);
        preparation.set_detail(preparation_token, "launch",
                               ready_now ? "En attente du lancement par l’hôte." : "Appuie sur Prêt quand tu es prêt.");
    }
}

// ---- menu, create, join, retry, leave ----

void RoomSession::open_menu(const std::string& mode) {
    if (mode == "online") {
        if (!online_endpoint::enabled()) {
            status = std::string(online_endpoint::ONLINE_MESSAGE);
            changed.emit();
            return;
        }
    } else if (lan_blocked()) {
        return;
    }
    if (active) {
        show_controls();
        return;
    }
    // The last attempt's outcome belongs to its own showing: the lobby opens on its list.
    preparation.error.clear();
    preparation.cancelled = true;
    // Emitted by hand, since the fields above are written directly rather than through the model's
    // own methods.
    preparation.changed.emit();
    if (discovery) discovery->clear_error();
    if (menu_profile) my_profile = protocol::clean_profile(menu_profile());
    if (open_lobby) open_lobby(mode);
}

void RoomSession::create_online_room(const Record& profile, const Record& settings) {
    if (!online_endpoint::enabled()) {
        status = std::string(online_endpoint::ONLINE_MESSAGE);
        changed.emit();
        return;
    }
    if (active) return;
    open_host(true, profile, settings, "", 0);
}

void RoomSession::create_room(const Record& profile, const Record& settings, const std::string& address,
                              std::uint16_t port) {
    if (lan_blocked() || active) return;
    // The usual port stands for "no particular choice" and gives way to the configured one; a
    // different port from the caller is kept.
    if (port == USUAL_ROOM_PORT) port = room_port;
    open_host(false, profile, settings, address, port);
}

void RoomSession::open_host(bool online, const Record& profile, const Record& settings, const std::string& address,
                            std::uint16_t port) {
    lan_policy_generation_ = online ? -1 : static_cast<std::int64_t>(lan_access::revision());
    reward_profile_id = profiles::active();
    solo_profile_ = king_round ? king_round->active_profile() : Record::object();
    my_profile = protocol::clean_profile(profile);
    lobby_.set_options(protocol::clean_options(settings));
    // Checked against the cleaned mode, and before `active` is set, so a refusal has only the LAN
    // pin to undo and `last_preparation` still describes the earlier attempt.
    if (!protocol::vehicle_allowed(my_profile["vehicle"], lobby_.options().value("mode", "king"))) {
        status = "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.";
        lan_policy_generation_ = -1;
        changed.emit();
        return;
    }
    // Eight hex digits give up to 4294967295; the remainder lies in 0..2147483645 and adding 1
    // makes the seed 1..2147483646, never zero. For example, "00000000" gives 1 and "ffffffff"
    // gives 3 + 1 = 4.
    lobby_.set_option("seed", static_cast<std::int64_t>(1 + std::stoll(protocol::token().substr(0, 8), nullptr, 16) % 2147483646LL));
    is_host = true;
    // Must be set before the transport opens: `on_failed` ignores an inactive room, so a refused
    // open below would otherwise go unreported.
    active = true;
    phase = Phase::Connecting;
    // Holds the arguments as they were given, not the cleaned copies, so a retry goes through the
    // same cleaning and checks again.
    last_preparation = Record{{"host", true}, {"profile", profile}, {"settings", settings}, {"address", address},
                              {"port", port}, {"lan_revision", lan_policy_generation_}, {"online", online}};
    begin_preparation("local_host");
    session_id = protocol::token();
    secret = online ? protocol::token() : lan_identity::random_hex(32);
    local_pid = protocol::token();
    Record me = my_profile;
    me["pid"] = local_pid;
    me["ready"] = true;
    me["connected"] = true;
    lobby_.set_members(Record::array({me}));
    if (online) {
        endpoint_ = online_endpoint::endpoint();
        if (transport->open_online(endpoint_, true) != Status::Ok) {
            on_failed("Impossible de joindre le serveur de jeu.");
            return;
        }
        changed.emit();
        return;
    }
    host_.set_address(address.empty() ? local_address(net::local_ipv4_addresses()) : address);
    endpoint_ = host_.address() + ":" + std::to_string(port);
    // With no address given, the room listens on every interface while the endpoint names just the
    // one picked above. A given address serves for both.
    const std::string bind = address.empty() ? "0.0.0.0" : address;
    if (transport->host_local(port, secret, bind) != Status::Ok) {
        on_failed("Impossible d’ouvrir le salon sécurisé. Vérifie le réseau et réessaie.");
        return;
    }
    changed.emit();
}

void RoomSession::join_room(const std::string& code, const Record& profile) {
    // Tested before the invitation is read, so it holds back online invitations too; `lan_blocked`
    // is called here only for its message and prompt. The LAN gate itself waits until parsing has
    // told which kind of room this is.
    if (online_requirement::pending()) {
        lan_blocked();
        return;
    }
    if (active) return;
    const Record parsed = lan_identity::parse_invitation(code);
    if (!parsed.is_object() || parsed.empty()) {
        status = "Invitation invalide ou expirée. Demande une nouvelle invitation à l’hôte.";
        changed.emit();
        return;
    }
    const bool online = parsed.value("kind", "") == "online";
    if (online && !online_endpoint::enabled()) {
        status = std::string(online_endpoint::ONLINE_MESSAGE);
        changed.emit();
        return;
    }
    if (!online && lan_blocked()) return;
    lan_policy_generation_ = online ? -1 : static_cast<std::int64_t>(lan_access::revision());
    reward_profile_id = profiles::active();
    solo_profile_ = king_round ? king_round->active_profile() : Record::object();
    my_profile = protocol::clean_profile(profile);
    is_host = false;
    active = true;
    phase = Phase::Connecting;
    last_preparation = Record{{"host", false}, {"code", code}, {"profile", profile}, {"lan_revision", lan_policy_generation_}};
    begin_preparation("local_guest");
    invitation = code;
    while (!invitation.empty() && std::isspace(static_cast<unsigned char>(invitation.front()))) invitation.erase(0, 1);
    while (!invitation.empty() && std::isspace(static_cast<unsigned char>(invitation.back()))) invitation.pop_back();
    endpoint_ = parsed.value("endpoint", "");
    secret = parsed.value("key", "");
    status = "Connexion au salon…";
    guest_.heard(now());
    connect_guest();
    changed.emit();
}

void RoomSession::retry_preparation() {
    if (active || !last_preparation.is_object() || last_preparation.empty()) return;
    // Online attempts carry -1 and skip this test. A LAN attempt may be repeated only under the
    // revision it was first made with, otherwise it is forgotten.
    const std::int64_t revision = last_preparation.value("lan_revision", std::int64_t{-1});
    if (revision >= 0 && (!lan_access::allowed() || static_cast<std::int64_t>(lan_access::revision()) != revision)) {
        last_preparation = Record::object();
        status = PROFILE_CHANGED;
        changed.emit();
        return;
    }
    // A copy is needed: the calls below take the profile and settings by reference and then
    // overwrite `last_preparation`, which would change those arguments while they are in use.
    const Record attempt = last_preparation;
    if (attempt.value("host", false) && attempt.value("online", false))
        create_online_room(attempt["profile"], attempt["settings"]);
    else if (attempt.value("host", false))
        create_room(attempt["profile"], attempt["settings"], attempt.value("address", ""),
                    static_cast<std::uint16_t>(attempt.value("port", 28909)));
    else
        join_room(attempt.value("code", ""), attempt["profile"]);
}

// An empty reason is the player's own choice: the exit is recorded and the garage shown. Any other
// reason is a failure or a closure: it becomes the status, and the lobby is shown.
void RoomSession::leave(const std::string& reason) {
    if (reason.empty()) record_voluntary_exit();
    if (!reason.empty()) preparation.fail(preparation_token, reason);
    else if (preparation.error.empty()) preparation.cancel(preparation_token);
    const bool was_active = active;
    const bool was_lan = lan_policy_generation_ >= 0;
    if (was_active && was_lan && is_host && discovery) {
        // The room just closed leaves this phone's own list at once, not when its advert expires.
        const Record own = lan_identity::parse(discovery->advertisement.value("room", std::string()));
        if (own.is_object() && own.contains("room") && own["room"].is_string()) discovery->forget_room(own["room"].get<std::string>());
    }
    if (was_active) {
        if (is_host) broadcast(Record{{"type", "closed"}});
        else if (!transport->host_id().empty()) transport->send_to(transport->host_id(), Record{{"type", "leave"}});
        transport->flush_realtime();
    }
    retire_mode();
    bring_scene_back();
    active = false;
    in_match = false;
    paused = false;
    phase = Phase::Closed;
    guest_.clear();
    // One poll of the link puts the farewell on the wire before the close drops its queue;
    // whatever that poll brings in finds the room closed.
    if (was_active) transport->update();
    transport->close();
    // A failed attempt stays available for a retry, but not after a voluntary exit or once the LAN
    // pin is broken. This must run before the generation returns to -1 below, because the pin then
    // holds by definition.
    if (reason.empty() || (was_lan && !lan_pin_holds())) last_preparation = Record::object();
    if (was_lan && clear_lan_invitation) clear_lan_invitation();
    // If a LAN room closes because another profile became active, the saved solo profile belongs
    // to the previous pilot and must not be put back into the scene.
    const bool same_pilot = !was_lan || profiles::active() == reward_profile_id;
    lobby_.set_members(Record::array());
    host_.clear();
    lan_policy_generation_ = -1;
    guest_.forget_resume_key();
    local_pid.clear();
    invitation.clear();
    secret.clear();
    epoch = 0;
    result_epoch = -1;
    guest_.king_mirror().clear();
    quit_scene_match(same_pilot);
    if (reason.empty()) {
        // What the room said ("Salon ouvert…") left with it.
        status.clear();
        show(RoomView::Garage);
    } else {
        status = room_schema::clean_text(reason, 200);
        show(RoomView::Lobby);
    }
    (void)was_active;
    changed.emit();
}

// ---- transport signals ----

void RoomSession::on_connected(const std::string& peer, const std::string& host, const std::string& key) {
    if (!active) return;
    if (!lan_pin_holds()) {
        leave(PROFILE_CHANGED);
        return;
    }
    // A reconnecting guest arrives here with the error its lost link left behind. An unfinished
    // plan is taken back to "room", with a fresh token, before that step is completed.
    if (!preparation.error.empty() && !preparation.is_complete()) preparation_token = preparation.restart_from("room");
    preparation.complete(preparation_token, "room");
    if (is_host) {
        // A key supplied by the transport replaces the one drawn in `open_host`, and must do so
        // before the invitation is built from it.
        if (!key.empty()) secret = key;
        if (!lan()) {
            endpoint_ = transport->invitation_endpoint();
            invitation = protocol::invitation(endpoint_, secret);
            phase = Phase::Lobby;
            status = "Salon ouvert. Partage l’invitation avec tes amis.";
            changed.emit();
            return;
        }
        // Port 0 asks the system for a free port: the invitation names the one it gave.
        if (transport->link()) endpoint_ = host_.address() + ":" + std::to_string(transport->link()->port());
        invitation = transport->local_invitation(endpoint_);
        phase = Phase::Lobby;
        status = "Salon ouvert. Tes amis peuvent le voir et le rejoindre depuis le menu local.";
        changed.emit();
        return;
    }
    (void)peer;
    (void)host;
    guest_.heard(now());
    Record hello{{"type", "hello"}, {"protocol", protocol::VERSION}, {"build", build_tag}, {"profile", my_profile}, {"resume", guest_.resume_key()}};
    // An online room has no pairing: the invitation's key proves the guest was invited.
    if (!lan()) hello["key"] = secret;
    transport->send_to(transport->host_id(), hello);
    status = guest_.resume_key().empty() ? "En attente de l’accord de l’hôte…" : "Reconnexion à ta place…";
    changed.emit();
}

bool RoomSession::rate_allows(const std::string& peer) {
    return host_.packet_rates().allows(peer, now());
}

void RoomSession::on_received(const std::string& sender, const Record& message) {
    if (!active || !message.is_object() || !message.contains("type") || !message["type"].is_string()) return;
    if (!rate_allows(sender)) return;
    if (is_host) host_received(sender, message);
    else if (sender == transport->host_id()) guest_received(message);
}

void RoomSession::on_peer_left(const std::string& peer) {
    if (is_host) {
        host_peer_left(peer);
        return;
    }
    host_.packet_rates().forget(peer);
    if (peer == transport->host_id() || peer == "1") on_failed("L’hôte est déconnecté.");
}

void RoomSession::on_failed(const std::string& reason) {
    if (!active) return;
    if (!lan_pin_holds()) {
        leave(CLOSED_FOR_PILOT);
        return;
    }
    preparation.fail(preparation_token, reason);
    // The room stays active here: the time of the loss is noted, the link closed and the controls
    // cleared. Without a resume key there is no seat to reclaim, and the failure ends the room.
    if (!is_host && !guest_.resume_key().empty()) {
        guest_.lost_link(now());
        transport->close(true);
        clear_controls();
        status = "Reconnexion en cours… (15 s maximum)";
        if (in_match && king_round && !mode_round()) king_round->set_meta(KingSnapshot::NETWORK_NOTICE_META, status);
        changed.emit();
        return;
    }
    leave(reason);
}

// ---- updates ----

void RoomSession::frame(double delta) {
    // Adapters retired in earlier frames are freed first, before this frame's work can retire
    // another.
    retired_modes_.clear();
    if (active && lan_policy_generation_ >= 0 && !lan_pin_holds()) {
        leave(CLOSED_FOR_PILOT);
        return;
    }
    update_discovery();
    // The deferred start is asked for whatever the room's state, but begun only if the room is
    // still active and its preparation not cancelled.
    if (const std::optional<Record> begin = guest_.take_deferred(preparation_token); begin && active && !preparation.cancelled)
        begin_guest(*begin);
    if (!active) return;
    if (is_host) host_frame(delta);
    else guest_frame(delta);
    // Tested again because the host or guest update may have closed the room.
    if (active && mode) mode->frame(delta);
}

void RoomSession::step(double delta) {
    if (!active) return;
    if (is_host) host_step(delta);
    else guest_step(delta);
}

void RoomSession::update_discovery() {
    if (!discovery) return;
    const bool wanted = lan_access::allowed() && discovery_enabled && app_foreground &&
                        ((!active && (lobby_open || (local_menu_open && local_menu_open()))) ||
                         (active && phase == Phase::Lobby && lan()));
    if (!wanted) {
        if (discovery->listening()) discovery->stop();
        return;
    }
    if (!discovery->listening()) {
        // A standing error blocks a new start until it is cleared, so a failing start is not
        // repeated every frame.
        if (!discovery->error().empty() || !discovery->start(discovery_port, discovery_targets)) return;
    }
    if (active && is_host && phase == Phase::Lobby) {
        // Rebuilt on each update, so the advertised player count and options follow the roster. A
        // LAN guest in the lobby listens as well, but advertises nothing.
        discovery->advertisement = Record{{"room", transport->local_invitation(endpoint_, false)},
                                          {"players", static_cast<int>(lobby_.members().size())},
                                          {"capacity", lobby_.options().value("participants", 6)},
                                          {"options", protocol::clean_options(lobby_.options())}};
    } else {
        discovery->advertisement = Record::object();
    }
}

void RoomSession::set_foreground(bool value) {
    app_foreground = value;
    if (!value && discovery && discovery->listening()) discovery->stop();
    // Regaining focus only clears a failed start; the next update starts it when it is wanted.
    if (value && discovery) discovery->clear_error();
}

// ---- lookups ----

Record RoomSession::member(const std::string& pid) const { return lobby_.member(pid); }

int RoomSession::member_index(const std::string& pid) const { return lobby_.index_of(pid); }

std::string RoomSession::pid_for_peer(const std::string& peer) const { return host_.member_on(peer); }

// A negative index becomes 0, so 0 alone does not prove that this phone holds the first seat.
int RoomSession::local_slot() const { return std::max(0, member_index(local_pid)); }

}  // namespace velkstra::game
