/*
 * Runs both ends of a two-player duel, with is_host choosing the branch. Setup hooks the link and
 * the match; after that, receive handles what arrives and step handles time: timeouts, the guest's
 * blending and the periodic sends. The handshake goes hello, welcome, ready, begin, and
 * session_ready opens on the host at ready and on the guest at begin. Timeouts compare stamps
 * taken from clock, which moves only in step, so a session that is not stepped never times out.
 */
#include "game/session/duel_session.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "engine/core/random.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

using records::field;

// A serial above `last` by at most the window.
bool next_serial(const Record& value, std::int64_t last) {
    if (!DuelSnapshot::valid_serial(value)) return false;
    const double v = value.get<double>();
    // With last at 40, serials 41 to 10040 pass. A repeated or late packet fails the lower bound,
    // and a wild jump fails the upper one, which would otherwise block all the normal serials
    // after it.
    return v > double(last) && v <= double(last) + DuelSession::SERIAL_WINDOW;
}

// The guest's truck on the host: its last accepted controls until INPUT_TIMEOUT of silence, then
// idle pedals. Never nothing: the guest's truck has no bot.
std::unique_ptr<InputSource> guest_truck_input(const DuelSession& session) {
    // The source holds a reference to the session and reads its clock and controls at each call,
    // so it must not stay on the match after the session is gone; the destructor takes it off.
    return std::make_unique<ScriptedInput>([&session](std::uint64_t) -> std::optional<SlotInput> {
        if (session.clock - session.last_input > cfg::INPUT_TIMEOUT) return SlotInput{};
        return session.guest_input;
    });
}

}  // namespace

// The match may outlive its session: nothing the session hung on it may reach it afterwards.
DuelSession::~DuelSession() {
    // Goes through the handle because the raw scene pointer cannot tell whether the match still
    // exists. The carrier and the input source are removed only if they are still this session's
    // own, so a replacement set by someone else stays.
    FugitifMatch* match = scene_handle_.get();
    if (!match) return;
    if (match->duel_carrier() == this) match->set_duel_carrier(nullptr);
    if (guest_source_ && match->input_source(1) == guest_source_) match->set_input_source(1, nullptr);
    if (finished_) match->finished.disconnect(finished_);
}

void DuelSession::setup(FugitifMatch& match, std::unique_ptr<DuelLink> link) {
    scene = &match;
    scene_handle_ = &match;
    match.set_duel_carrier(this);
    codec.scene = &match;
    is_host = match.authority();
    match.set_network(true);
    match.set_waiting(true);
    transport = std::move(link);
    if (is_host) {
        std::unique_ptr<InputSource> source = guest_truck_input(*this);
        // The raw pointer is kept before ownership moves to the match; the destructor uses it only
        // for comparison.
        guest_source_ = source.get();
        match.set_input_source(1, std::move(source));
    }
    if (!transport) return;
    transport->on_received = [this](const std::string& sender, const Record& msg) { receive(sender, msg); };
    transport->on_connected = [this](const std::string& host) {
        if (is_host) return;
        // The remote must be set before the hello, since send drops messages while it is empty.
        remote = host;
        peer_connected = true;
        Record hello{{"type", "fugitif_hello"}, {"ruleset", std::string(cfg::RULESET)}, {"resume", resume_token}};
        send(hello, true);
    };
    transport->on_failed = [this](const std::string& reason) { scene->abort(reason.empty() ? "network_open_failed" : reason); };
    transport->on_peer_left = [this](const std::string& peer) {
        // The remote name is kept after a loss, so the same peer can simply say hello again, while
        // a different one needs the resume token.
        if (peer != remote) return;
        peer_connected = false;
        if (is_host) {
            disconnected_at = clock;
            scene->set_paused(true);
        } else {
            scene->abort("host_lost");
        }
    };
    finished_ = match.finished.connect([this](const Record& result) {
        if (is_host) send_result(result);
    });
}

Record DuelSession::message(const char* type) const {
    return Record{{"type", type}, {"ruleset", std::string(cfg::RULESET)}, {"match", scene->session_id()}};
}

void DuelSession::send(const Record& msg, bool reliable) {
    if (transport && !remote.empty()) transport->send_to(remote, msg, reliable);
}

// Ends the wait for a lost guest and falls back to the pause the players asked for, so a round
// paused by hand stays paused when the guest returns. Does nothing if the guest was not declared
// gone.
void DuelSession::guest_back() {
    if (disconnected_at < 0) return;
    disconnected_at = -1.0;
    scene->set_paused(manual_pause);
}

// The id can match only after the guest has adopted the host's id from the welcome. There must be
// one player row per rig, and each survival time must be finite and between 0 and the round limit,
// with 0.001 s of slack.
bool DuelSession::valid_result(const Record& result, const FugitifMatch& match) {
    if (!result.is_object() || field(result, "id") != match.session_id() || field(result, "ruleset") != std::string(cfg::RULESET) ||
        field(result, "mode") != std::string(cfg::MODE_ID))
        return false;
    const std::string status = records::get_text(result, "status");
    if (status != "finished" && status != "interrupted") return false;
    if (!field(result, "draw").is_boolean() || !field(result, "reason").is_string() || !field(result, "winner_slot").is_number_integer())
        return false;
    const Record& players = field(result, "players");
    if (!players.is_array() || players.size() != match.rigs().size()) return false;
    for (const auto& row : players) {
        if (!row.is_object() || !field(row, "slot").is_number_integer() || !field(row, "alive").is_boolean()) return false;
        const Record& s = field(row, "survival_seconds");
        if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() < 0 || s.get<double>() > cfg::LIMIT_SECONDS + 0.001)
            return false;
    }
    return true;
}

void DuelSession::receive(const std::string& sender, const Record& msg) {
    if (!scene || !msg.is_object() || field(msg, "ruleset") != std::string(cfg::RULESET)) return;
    const std::string type = records::get_text(msg, "type");
    FugitifMatch& m = *scene;
    // Handled ahead of the sender and match checks below, because a first hello comes from a peer
    // not yet known and carries no match id.
    if (is_host && type == "fugitif_hello") {
        if (!remote.empty() && sender != remote) {
            const bool resuming = disconnected_at >= 0 && !resume_token.empty() && field(msg, "resume") == resume_token;
            if (!resuming) {
                if (transport) transport->disconnect_peer(sender);
                return;
            }
        }
        remote = sender;
        peer_connected = true;
        // Made once and kept for the session's life, so the same token serves every later resume.
        if (resume_token.empty()) resume_token = random::secure_hex(18);
        Record welcome = message("fugitif_welcome");
        welcome["resume"] = resume_token;
        welcome["seed"] = m.seed_value();
        send(welcome, true);
        return;
    }
    if (remote.empty() || sender != remote) return;
    // Also precedes the match check: the guest still has its own id here. The seed must equal the
    // guest's own. Adopting the id comes before the ready message, which is stamped with the
    // current id and would otherwise be dropped by the host.
    if (!is_host && type == "fugitif_welcome") {
        const Record& match_id = field(msg, "match");
        if (!match_id.is_string() || match_id.get<std::string>().size() != 24 || field(msg, "seed") != m.seed_value()) return;
        m.adopt_session_id(match_id.get<std::string>());
        if (field(msg, "resume").is_string()) resume_token = msg["resume"];
        send(message("fugitif_ready"), true);
        last_packet = clock;
        return;
    }
    if (field(msg, "match") != m.session_id()) return;
    last_packet = clock;
    if (is_host) {
        if (type == "fugitif_ready") {
            session_ready = true;
            m.set_waiting(false);
            last_input = clock;
            // A resuming guest may count its inputs from 1 again; without the reset, those serials
            // would be refused as old.
            if (disconnected_at >= 0) {
                last_seq = -1;
                guest_back();
            }
            send(message("fugitif_begin"), true);
            // A guest that comes back after the round has ended gets the result again, since
            // send_result skips a disconnected peer.
            if (!m.result().empty()) send_result(m.result());
        } else if (type == "input") {
            const std::optional<InputPacket> packet = InputPacket::valid(msg);
            if (!session_ready || !packet || !next_serial(msg["seq"], last_seq)) return;
            last_seq = packet->seq;
            last_input = clock;
            // An accepted input alone ends a wait caused by silence; no new handshake is needed.
            guest_back();
            // The truck's step reads it, the defence counts among it.
            guest_input = packet->input;
        } else if (type == "pause") {
            // A guest's request takes the same path as the host's own pause, so both set the one
            // manual_pause and either player can lift it.
            if (field(msg, "value").is_boolean()) request_pause(msg["value"].get<bool>());
        } else if (type == "fugitif_leave") {
            m.abort("opponent_left", 1);
        }
        return;
    }
    if (type == "fugitif_begin") {
        session_ready = true;
        m.set_waiting(false);
    } else if (type == "snapshot") {
        codec.accept_snapshot(msg);
    } else if (type == "result") {
        // Checked for shape before it ends the guest's round.
        if (valid_result(field(msg, "result"), m)) m.finish(msg["result"]);
    } else if (type == "pause") {
        m.set_paused(field(msg, "value").is_boolean() && msg["value"].get<bool>());
    }
}

void DuelSession::step(double dt) {
    if (!scene) return;
    FugitifMatch& m = *scene;
    clock += dt;
    // Silence over 3 s pauses the round, and 15 s more aborts it, about 18 s after the last input.
    // When the link reports the loss, the 15 s start at once.
    if (is_host && session_ready && m.result().empty()) {
        const double silent = clock - last_input;
        if (silent > GUEST_SILENCE && disconnected_at < 0) {
            disconnected_at = clock;
            m.set_paused(true);
        }
        if (disconnected_at >= 0 && clock - disconnected_at > HOST_PATIENCE) {
            m.abort("connection_timeout");
            return;
        }
    }
    if (!is_host && session_ready && m.result().empty() && clock - last_packet > GUEST_PATIENCE) {
        m.abort("host_timeout");
        return;
    }
    if (!is_host) {
        // The guest blends toward the last snapshot at a rate of 25 per second.
        codec.interpolate(1.0 - std::exp(-25.0 * dt));
        // A step of 0 keeps the trucks' visuals from advancing while the round is paused or over.
        for (TruckRig* rig : m.rigs()) rig->update_visuals(m.paused() || !m.result().empty() ? 0.0 : dt, codec.target_velocity(rig->tractor));
    }
    send_clock += dt;
    // The small tolerance absorbs rounding: two steps of 1/60 s may add up to slightly under 1/30
    // s, and the send would then slip to a third step.
    if (!session_ready || !peer_connected || send_clock < SEND_PERIOD - 1e-9) return;
    send_clock = 0.0;
    if (is_host) {
        Record snap = codec.snapshot();
        send(snap, false);
    } else {
        SlotInput c = m.read_truck_input(1).value_or(SlotInput{});
        // A defence the guest's source asked (its request count went up) passes the guest's own
        // match first, as one asked on its screen does; each one it takes raises the count sent.
        m.ask_defenses(1, c);
        // At most one queued defence is taken per send. The counts are running totals, so if an
        // unreliable packet is lost, the next one still shows the request.
        if (const std::optional<std::string> asked = m.take_queued_defense(1)) ++defenses_asked[*asked == "brake" ? 0 : 1];
        c.brake_defense_serial = defenses_asked[0];
        c.boost_defense_serial = defenses_asked[1];
        send(InputPacket{++seq, c}.framed(message("input")), false);
    }
    if (transport) transport->flush_realtime();
}

// The host cannot lift the pause while it waits for its guest, so it sends the state that
// resulted, not the value asked for. The guest changes nothing here; its match pauses when the
// host's message arrives.
void DuelSession::request_pause(bool value) {
    if (!scene) return;
    if (is_host) {
        manual_pause = value;
        scene->set_paused(value || disconnected_at >= 0);
        if (peer_connected) {
            Record p = message("pause");
            p["value"] = scene->paused();
            send(p, true);
        }
    } else if (session_ready) {
        Record p = message("pause");
        p["value"] = value;
        send(p, true);
    }
}

void DuelSession::leave() {
    // Sent before the abort, while the round is still open.
    if (!remote.empty()) send(message("fugitif_leave"), true);
    if (scene) scene->abort("left", scene->local_slot());
}

void DuelSession::send_result(const Record& result) {
    if (!is_host || !peer_connected) return;
    Record r = message("result");
    r["result"] = result;
    send(r, true);
}

}  // namespace velkstra::game
