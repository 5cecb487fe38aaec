/*
 * Runs one match as a state machine fed from two sides: messages arriving through `receive`, and
 * time arriving through `frame`, which advances the `clock` behind every deadline. A round goes
 * hello, begin, loaded, go, snapshots, result; the held result (`final_message`) stops racing and
 * silence checks and opens the way to the next begin. A link failure lays a recovery over this,
 * cleared in two steps: a valid server message drops the deadline, then a go or a result gives the
 * pilot's pause back. Clearing `active` ends everything, since each entry point tests it first.
 */
#include "game/online/mode_client.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/online/mode_result_data.hpp"
#include "game/online/modes.hpp"

namespace velkstra::game {

namespace {

// 6 and 6.0 pass for 2 to 15; 6.5, a non-number and NaN do not.
bool whole_in(const Record& v, double lo, double hi) {
    const std::optional<double> n = records::as_number(v);
    return n && std::trunc(*n) == *n && *n >= lo && *n <= hi;
}

}  // namespace

ModeClient::ModeClient(MatchTransport& transport, std::string mode, std::string negotiated)
    : link(transport), game_mode(std::move(mode)), build(std::move(negotiated)) {
    rules = records::get_text(modes::rules(game_mode, build), "rules_version");
    link.on_received = [this](const std::string& sender, const Record& message) { receive(sender, message); };
}

// The handler captures `this` and the link is only borrowed, so it must outlive the client and
// lose the handler here.
ModeClient::~ModeClient() { link.on_received = nullptr; }

Record ModeClient::envelope(const std::string& type) const {
    return mode_packets::envelope(type, game_mode, rules, session_id, round_epoch);
}

ModeRound ModeClient::round() const { return ModeRound::match_server(game_mode, session_id, rules, members, round_epoch); }

// The intake is taken back after `release_intake`, so messages reach the mirror only once
// `receive` has checked them. Until a mirror is attached, snapshots are dropped.
void ModeClient::attach(ModeMirror* mirror) {
    mirror_ = mirror;
    if (!mirror_) return;
    mirror_->server_form = true;
    mirror_->holds_input = [this] { return holds_input(); };
    mirror_->release_intake();
    link.on_received = [this](const std::string& sender, const Record& message) { receive(sender, message); };
}

void ModeClient::connected() {
    if (!active) return;
    linked_ = true;
    hello_at_ = clock;
    // Restarts the silence count, giving a fresh link its full 3 s. The reconnect deadline stays:
    // only a message from the server clears it.
    last_packet = clock;
    Record hello = envelope("hello");
    hello["build"] = build;
    link.send_to(MatchTransport::SERVER, hello, true);
}

// All checks come before the first change of state, so a refused begin leaves the current round as
// it was.
bool ModeClient::accept_begin(const Record& m) {
    const Record epoch = m.value("epoch", Record());
    // In round 1, epoch 1 is a first or repeated begin, 2 is the next round and 3 is refused.
    const bool next = whole_in(epoch, round_epoch + 1, round_epoch + 1);
    if (!whole_in(epoch, round_epoch, round_epoch) && !next) return false;
    if (next && (!holds_result() || records::get_int(options, "settings_version", 0) != 1)) return false;
    if (!m.contains("options") || !m["options"].is_object()) return false;
    const Record& opts = m["options"];
    const bool fugitif = game_mode == modes::FUGITIF;
    const Record count_value = fugitif ? Record(2) : opts.value("count", Record(10));
    if (!whole_in(count_value, 2, 15)) return false;
    const int count = static_cast<int>(count_value.get<double>());
    const int allowed[] = {2, 6, 8, 10, 12, 15};
    // The range alone would let 7 through, hence the list; 2 seats are for Fugitif only, whose
    // count ignores the options.
    if (std::find(std::begin(allowed), std::end(allowed), count) == std::end(allowed) || (!fugitif && count == 2)) return false;
    if (!m.contains("players") || !m["players"].is_array() || static_cast<int>(m["players"].size()) != count) return false;
    const Record track = opts.value("track", Record());
    if (fugitif && records::get_int(opts, "settings_version", 0) == 1) {
        if (!whole_in(track, 0, 5)) return false;
    } else {
        const Record tracks = fugitif ? Record::array({"docks_duel"}) : records::get_list(modes::rules(game_mode, build), "tracks");
        if (std::find(tracks.begin(), tracks.end(), track) == tracks.end()) return false;
    }
    const std::string id = records::get_text(m, "id");
    // A repeated begin must keep the id once the game exists; the next round's may bring a new
    // one.
    if (id.empty() || (has_game && !next && id != session_id)) return false;
    const Record seat = m.value("slot", Record());
    if (!whole_in(seat, 0, count - 1)) return false;
    const int s = static_cast<int>(seat.get<double>());
    // `s` is below `count`, which equals the number of players, so the index is in range.
    if (records::get_text(m["players"][static_cast<std::size_t>(s)], "pid") != link.local_id()) return false;

    if (next) {
        // Called while the seats, slot and id are still the old round's. Dropping `has_game` then
        // makes `receive` build the new game.
        if (clear_game) clear_game();
        has_game = false;
        racing = false;
        final_message = Record();
        last_snapshot = -1;
        ++round_epoch;
    }
    race_count = count;
    slot = s;
    members = m["players"];
    options = opts;
    session_id = id;
    // Own seat first, the others in order: slot 2 of 6 gives 2, 0, 1, 3, 4, 5.
    mapping.assign(1, slot);
    for (int i = 0; i < count; ++i)
        if (i != slot) mapping.push_back(i);
    return true;
}

void ModeClient::receive(const std::string& sender, const Record& m) {
    if (!active || !m.is_object()) return;
    const std::string type = records::get_text(m, "type");
    // Tested before mode and rules, so a closed need not carry them.
    if (sender == MatchTransport::SERVER && type == "closed") {
        const std::string reason = records::get_text(m, "reason");
        leave(reason.empty() ? CONNECTION_LOST : reason);
        return;
    }
    if (records::get_text(m, "mode") != game_mode || records::get_text(m, "rules") != rules) return;
    if (sender != MatchTransport::SERVER) return;
    if (type == "begin") {
        if (!accept_begin(m)) return;
        last_packet = clock;
        reconnect_deadline.reset();
        if (!has_game) {
            has_game = true;
            if (build_game) build_game();
        }
        // Sent for a repeated begin too, so a rejoining client answers without rebuilding its
        // game.
        link.send_to(MatchTransport::SERVER, envelope("loaded"), true);
        return;
    }
    // Drops latecomers of an earlier round before they can count as a sign of life.
    if (records::get_text(m, "id") != session_id || !whole_in(m.value("epoch", Record()), round_epoch, round_epoch)) return;
    last_packet = clock;
    reconnect_deadline.reset();
    if (type == "go") {
        if (recovering) {
            recovering = false;
            personal_pause = paused_before_;
        }
        // A go arriving after the result must not set the round racing again.
        if (!holds_result()) racing = true;
        if (mirror_) mirror_->receive(sender, m);
    } else if (type == "snapshot") {
        if (!has_game) return;
        // The mirror's checks (its form's, whole) and its serial.
        if (!mirror_) return;
        mirror_->receive(sender, m);
        last_snapshot = mirror_->snapshot_serial;
    } else if (type == "result") {
        take_result(m);
    }
}

void ModeClient::take_result(const Record& m) {
    if (!has_game) return;
    const Record facts = records::get_list(m, "facts");
    if (static_cast<int>(facts.size()) != race_count || !m.contains("snapshot") || !m["snapshot"].is_object()) return;
    if (game_mode == modes::FUGITIF && (!m.contains("result") || !m["result"].is_object())) return;
    if (!holds_result()) {
        // Stored before the callbacks run, so `holds_result` is already true inside them and a
        // repeated copy skips this block.
        final_message = m;
        racing = false;
        // A result heard while reconnecting (the match ended meanwhile, and the game server gave
        // the rejoining seat its result) ends the reconnection as a go would: no go follows it.
        if (recovering) {
            recovering = false;
            personal_pause = paused_before_;
        }
        mode_result_data::collect(m, round_epoch, result_rounds);
        if (on_result) on_result(m);
    }
    // Tested again because `on_result` may have left the match.
    if (on_result_copy && active && holds_result()) on_result_copy(m);
}

void ModeClient::failed(const std::string& reason) {
    if (!active) return;
    linked_ = false;
    // Without a game there is no round to resume, so the session ends at once.
    if (session_id.empty() || !has_game) {
        leave(reason);
        return;
    }
    if (holds_result()) return;
    // The driver's own pause is noted once per reconnection: a failure after the server was
    // heard again (deadline cleared, no go yet) would otherwise note the reconnect's own pause.
    if (!recovering) paused_before_ = personal_pause;
    // Repeated failures do not extend the window: one at 20 s sets the deadline to 35, and another
    // at 24 only moves the next attempt to 25.
    if (!reconnect_deadline) reconnect_deadline = clock + RECONNECT_WINDOW;
    recovering = true;
    retry_at = clock + FIRST_ATTEMPT;
    personal_pause = true;
}

void ModeClient::frame(double delta) {
    if (!active) return;
    link.flush_realtime();
    clock += delta;
    if (reconnect_deadline) {
        if (clock > *reconnect_deadline) {
            leave(result_rounds.empty() ? RECONNECT_EXPIRED_NO_RESULT : RECONNECT_EXPIRED);
            return;
        }
        if (clock >= retry_at) {
            // After a single failure at 20 s, attempts fall at about 21, 24, 27, 30 and 33 s.
            retry_at = clock + NEXT_ATTEMPT;
            if (reconnect) reconnect();
        }
    } else if (has_game && !holds_result() && clock - last_packet > SILENCE_SECONDS) {
        failed(CONNECTION_LOST);
    }
    if (!has_game) {
        if (linked_ && clock - hello_at_ >= HELLO_RETRY) connected();
        return;
    }
    send_clock_ += delta;
    heartbeat_clock_ += delta;
    while (send_clock_ >= TICK_SECONDS) {
        send_clock_ -= TICK_SECONDS;
        // The clock returns to zero rather than losing one second, so a 2.5 s frame sends one
        // ping, not two.
        if (heartbeat_clock_ >= 1.0) {
            heartbeat_clock_ = 0.0;
            link.send_to(MatchTransport::SERVER, envelope("ping"), false);
        }
        link.flush_realtime();
    }
}

void ModeClient::request_next() {
    if (!active || !holds_result()) return;
    // Changes nothing locally; the round advances when the next begin is accepted.
    link.send_to(MatchTransport::SERVER, envelope("next"), true);
}

void ModeClient::leave(const std::string& reason) {
    if (!active) return;
    // Cleared before the callback, so a `leave` called from inside it returns at once.
    active = false;
    left_reason = reason;
    if (on_leave) on_leave(reason);
}

std::string ModeClient::reconnect_text(bool english) const {
    if (reconnect_deadline && *reconnect_deadline > clock) {
        // Rounded up: 14.2 s left reads 15. The tiny subtraction keeps rounding noise just above
        // 12 from reading 13.
        const int left = std::max(1, static_cast<int>(std::ceil(*reconnect_deadline - clock - 1e-9)));
        return english ? "Reconnecting… " + std::to_string(left) + " s remaining"
                       : "Reconnexion… encore " + std::to_string(left) + " s";
    }
    return english ? "Resynchronizing the race…" : "Resynchronisation de la course…";
}

}  // namespace velkstra::game
