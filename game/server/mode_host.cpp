/*
 * Hosts one match as a small state machine on a clock that adds up frame times. `host_assignment`
 * turns the job into `options` and `members`, opens the link and builds the round; from then on
 * the link's hooks bring messages in, `process` decides starts, drops, aborts and further rounds,
 * and the authority calls back for the snapshot and result forms. `active`, `running`,
 * `final_message` and `reported` hold the state: a held `final_message` bars an abort, and
 * `reported` lets one end through. A round is replaced whole: `clear_round` drops the authority
 * before the match it was built on, then `build_game` makes both again.
 */
#include "game/server/mode_host.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/server/match_link.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/core/numbers.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/online/coliseum_online_snapshot.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_round_setup.hpp"
#include "game/room/protocol.hpp"
#include "game/session/coliseum_authority.hpp"
#include "game/session/fugitif_authority.hpp"

namespace velkstra::game {

namespace {

using numbers::rounded;

// True for a number without a fraction inside both bounds, ends included. With `lo` equal to `hi`
// it is an equality test: for 2 and 2, the value 2 passes, 2.5 and 3 do not. NaN fails too, as it
// never equals itself.
bool whole(const Record& value, double lo, double hi) {
    const std::optional<double> v = records::as_number(value);
    return v && std::trunc(*v) == *v && *v >= lo && *v <= hi;
}

}  // namespace

// The link only waits here: it joins the tree and opens in `host_assignment`, so a host without a
// job talks to nobody.
ModeHost::ModeHost(std::unique_ptr<MatchLink> link) : MatchHost("ModeHost"), pending_link_(std::move(link)) {
    // After the game's own step, so a tick counts the step just taken.
    set_physics_process_priority(100);
    // Both steps run from construction and do nothing until `active` is set.
    set_process(true);
    set_physics_process(true);
}

// The authority goes first, while the link and the host state its hooks capture still exist.
ModeHost::~ModeHost() {
    // The link is a child, freed after this host's members: it must not call back into them.
    authority_.reset();
    if (link_) link_->clear_hooks();
}

void ModeHost::host_assignment(const WorkerJob& job) {
    // One host takes one job: a second is ignored while the first is active and also once an end
    // has been reported.
    if (active || reported) return;
    // The job is read before the link is taken, so a job refused here has no link to close.
    const Result<bool> read = read_job(job);
    if (!read.ok()) {
        refuse(read.reason());
        return;
    }
    if (!pending_link_) {
        on_failed("no_link");
        return;
    }
    link_ = add(std::move(pending_link_));
    // The hooks are set before `open`, so that anything the link reports during that call already
    // finds them.
    link_->on_received = [this](const std::string& sender, const Record& message) { receive(sender, message); };
    link_->on_peer_left = [this](const std::string& pid) { peer_left(pid); };
    link_->on_failed = [this](const std::string& reason) { on_failed(reason); };
    // The seats' preparation is counted from the worker's admission to the match.
    link_->on_joined = [this] {
        if (active && !running) load_started_ = clock;
    };
    active = true;
    load_started_ = clock;
    presence.clear();
    // Only people enter `presence`; a bot has no entry, so nobody waits for it, times it out or
    // sends to it. The pids come from `members`, which `read_job` has just filled.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (human(static_cast<int>(i))) presence.add(records::get_text(members[i], "pid"));
    const Result<bool> opened = link_->open(job);
    if (!opened.ok()) {
        on_failed(opened.reason());
        return;
    }
    // The game comes after the link because the authority is constructed over `*link_`.
    if (!build_game()) refuse("game");
    else log::info("server: " + game_mode + " match " + session_id + " hosted, " + std::to_string(race_count) + " seats");
}

// Used when the job itself cannot be hosted. `link_` is still null if `read_job` refused, and set
// if the game could not be built.
void ModeHost::refuse(const std::string& reason) {
    refusal = reason;
    active = false;
    log::info("server: the job cannot be hosted (" + reason + ")");
    if (link_) link_->close();
    report(Record{{"abandoned", true}});
}

// Fields are stored as they are read, so a refusal can leave some of them filled. The seat count
// must match exactly: a Coliseum job without "count" expects 10 players, and one with 8 fails as
// "seat_count" even if 8 is an allowed size.
Result<bool> ModeHost::read_job(const WorkerJob& job) {
    using R = Result<bool>;
    if (job.mode != modes::COLISEUM && job.mode != modes::FUGITIF) return R::failure("mode");
    game_mode = job.mode;
    session_id = job.id;
    build = job.build;
    rules = records::get_text(modes::rules(game_mode, build), "rules_version");
    options = job.options.is_object() ? job.options : Record::object();
    race_count = game_mode == modes::FUGITIF ? 2 : static_cast<int>(records::get_int(options, "count", 10));
    const auto& counts = coliseum_config::COUNTS;
    if (static_cast<int>(job.players.size()) != race_count ||
        (game_mode == modes::COLISEUM && std::find(counts.begin(), counts.end(), race_count) == counts.end()))
        return R::failure("seat_count");
    members = Record::array();
    for (const WorkerSeat& seat : job.players) {
        // The looks are copied first and the four seat keys written over them, so a "pid" or "bot"
        // inside the looks never replaces the job's own. The position in `members` is the slot
        // number used everywhere else.
        Record member = seat.looks.is_object() ? seat.looks : Record::object();
        member["pid"] = seat.pid;
        member["bot"] = seat.bot;
        member["name"] = seat.name;
        member["vehicle"] = seat.vehicle;
        members.push_back(std::move(member));
    }
    return R::success(true);
}

// Answers false for a slot out of range, so the -1 of `slot_for` can be passed in directly.
bool ModeHost::human(int slot) const {
    return slot >= 0 && slot < static_cast<int>(members.size()) && !records::get_bool(members[static_cast<std::size_t>(slot)], "bot");
}

int ModeHost::slot_for(const std::string& pid) const {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (records::get_text(members[i], "pid") == pid) return static_cast<int>(i);
    return -1;
}

// Reads `round_epoch` at the time of the call: a message for a new round must be made after the
// epoch was raised.
Record ModeHost::envelope(const std::string& type) const {
    return mode_packets::envelope(type, game_mode, rules, session_id, round_epoch);
}

bool ModeHost::has_next_round() const {
    return online_round_setup::has_next_round(options, round_epoch);
}

// Builds the game for the current `round_epoch` and seed, used for the first round and each later
// one. The match is added under the tree's root, and the host keeps a plain pointer that
// `clear_round` empties. On failure the match is queued for freeing and that pointer stays null,
// so it is not freed a second time.
bool ModeHost::build_game() {
    Node* root = tree() ? tree()->root() : nullptr;
    if (!root) return false;
    const std::int64_t seed = records::get_int(options, "seed", 0);
    const ModeRound round = ModeRound::match_server(game_mode, session_id, rules, members, round_epoch);
    if (game_mode == modes::COLISEUM) {
        auto made = std::make_unique<ArenaMatch>("OnlineArena");
        std::vector<int> seats(static_cast<std::size_t>(race_count));
        for (int i = 0; i < race_count; ++i) seats[static_cast<std::size_t>(i)] = i;
        ArenaSetup setup = online_round_setup::coliseum(options, seats);
        setup.authoritative = true;
        setup.online_roster = members;
        // The round's seed picks the bots' plans: one more per round, never 0 (0 draws afresh).
        setup.match_seed = static_cast<std::uint64_t>(seed) * 2 + 1;
        made->set_up(std::move(setup));
        ArenaMatch* a = static_cast<ArenaMatch*>(root->add_child(std::move(made)));
        if (!a->start_match(race_count, static_cast<int>(records::get_int(members[0], "vehicle", 0)))) {
            a->queue_free();
            return false;
        }
        a->set_menu_open(true);  // held before its countdown until the round starts
        // Each burst replaces the one before and raises `impact_seq`, so a snapshot carries the
        // latest burst with its number. A burst of 15 keeps its first 12.
        a->impact.connect(this, [this](const std::vector<ImpactEvent>& events) {
            ++impact_seq;
            impact_events = Record::array();
            for (std::size_t i = 0; i < events.size() && i < MAX_IMPACTS; ++i) impact_events.push_back(events[i].to_record());
        });
        // Set before the authority is wired, whose snapshot and result forms read this pointer.
        arena_ = a;
        make_authority(std::make_unique<ColiseumAuthority>(*link_, round, -1, *a, nullptr));
        return true;
    }
    auto made = std::make_unique<FugitifMatch>("OnlineFugitif");
    FugitifSetup setup = online_round_setup::fugitif(options, members, session_id, round_epoch);
    setup.authority = true;
    setup.local_slot = 0;
    made->configure(std::move(setup));
    FugitifMatch* f = static_cast<FugitifMatch*>(root->add_child(std::move(made)));
    if (f->rigs().size() < 2) {
        f->queue_free();
        return false;
    }
    fugitif_ = f;
    auto duel = std::make_unique<FugitifAuthority>(*link_, round, -1, *f, nullptr);
    // Taken before the move below, which leaves `duel` empty.
    duel_ = duel.get();
    make_authority(std::move(duel));
    return true;
}

// The wiring common to both modes. The hooks capture this host, so the authority must not outlive
// it.
void ModeHost::make_authority(std::unique_ptr<ModeAuthority> made) {
    ModeAuthority& a = *made;
    a.share_presence(presence);
    // The presence of the "weekly" key decides, whatever its value.
    a.rules.absent_to_bot = game_mode == modes::COLISEUM && !options.contains("weekly");
    a.rules.awaits_absent = true;  // the preparation window decides about the absent
    a.rules.resend_seconds = RESEND_SECONDS;
    a.send_clock = send_clock_;
    // The authority reads the host's clock, so its times and the timers in `process` can be
    // compared.
    a.clock = [this] { return clock; };
    a.on_go = [this] {
        running = true;
        started_at_ = clock;
    };
    // A round with a successor is only held, not reported; its facts reach the final report
    // through `round_history`.
    a.on_result = [this](const Record& result) {
        final_message = result;
        result_at_ = clock;
        heartbeat_clock_ = 0.0;  // the heartbeats keep step with the copies
        if (!has_next_round()) report(final_message);
    };
    // `process` feeds `heartbeat_clock_`; the first tick that finds a full second on it sends to
    // the connected seats and starts again from zero.
    a.on_tick = [this] {
        if (heartbeat_clock_ < RESEND_SECONDS) return;
        heartbeat_clock_ = 0.0;
        broadcast(envelope("heartbeat"), false);
    };
    a.snapshot_form = [this] { return snapshot(); };
    a.result_form = [this] { return result_message(); };
    authority_ = std::move(made);
    // The authority took the link's packets: the host reads them first (hello, next, the limits).
    link_->on_received = [this](const std::string& sender, const Record& message) { receive(sender, message); };
}

// Without an authority a neutral input is returned rather than an empty optional, because an empty
// one means the bot drives.
std::optional<SlotInput> ModeHost::command_for(int slot) const {
    return authority_ ? authority_->seat_command(slot) : std::optional<SlotInput>(SlotInput{});
}

bool ModeHost::rate_allows(const std::string& sender) {
    return rates_.allows(sender, clock);
}

void ModeHost::receive(const std::string& sender, const Record& message) {
    // The rate is tested before mode and rules, so messages dropped further down still count
    // towards the sender's limit.
    if (!active || !message.is_object() || !rate_allows(sender)) return;
    if (records::get_text(message, "mode") != game_mode || records::get_text(message, "rules") != rules) return;
    const std::string type = records::get_text(message, "type");
    // Handled before the id and epoch test, since it is the answering `begin` that gives a client
    // the current epoch.
    if (type == "hello") {
        admit(sender, message);
        return;
    }
    // The epoch test keeps rounds apart: a late "loaded" from round 1 that arrives in round 2 is
    // dropped and cannot make the seat ready for the new round.
    if (records::get_text(message, "id") != session_id || !whole(message.value("epoch", Record()), round_epoch, round_epoch) ||
        !presence.connected(sender))
        return;
    // Noted only after the tests above, so messages of another round do not keep a seat alive. A
    // ping matches no branch below: being heard is its whole effect.
    presence.heard(sender, clock);
    if (type == "loaded" || type == "input") {
        if (authority_) authority_->receive(sender, message);
    } else if (type == "next") {
        if (!final_message.is_null()) presence.ask_next(sender);
    } else if (type == "leave") {
        // Nothing clears `retired`, so a seat that leaves by message cannot return in this match,
        // while one dropped for silence can within its window.
        retired[sender] = true;
        peer_left(sender);
    }
}

// Seats a client, new or returning. A refused hello gets no answer. The `begin` carries the
// current epoch and `running`, which tells a returning client whether the round is already under
// way.
void ModeHost::admit(const std::string& pid, const Record& hello) {
    const int slot = slot_for(pid);
    if (records::get_text(hello, "build") != build || slot < 0 || !human(slot) || retired.count(pid)) return;
    if (presence.past_window(pid, clock, REJOIN_SECONDS)) return;
    presence.join(pid, clock);
    if (authority_) authority_->forget(pid);
    Record begin = envelope("begin");
    begin["players"] = members;
    begin["options"] = options;
    begin["slot"] = slot;
    begin["running"] = running;
    link_->send_to(pid, begin, true);
    // A seat that comes back between rounds also gets the held result. The abandon record is left
    // out: it is meant for `global_result` and has no envelope.
    if (final_message.is_object() && !final_message.contains("abandoned")) link_->send_to(pid, final_message, true);
}

// Reached from the link, from a "leave" message and from the silence timer; when `presence.leave`
// answers false, nothing more is done.
void ModeHost::peer_left(const std::string& pid) {
    if (!presence.leave(pid, clock)) return;
    if (authority_) authority_->forget(pid);
}

std::vector<std::string> ModeHost::connected_seats() const { return presence.connected(); }

void ModeHost::broadcast(const Record& message, bool reliable) {
    const std::vector<std::string> to = connected_seats();
    if (link_ && !to.empty()) link_->send_many(to, message, reliable);
}

// One frame of the match. The clock moves first, as every timer below compares with it, and each
// step that may end the match returns before the authority is used again.
void ModeHost::process(double delta) {
    if (!active) return;
    clock += delta;
    const bool held = final_message.is_object();
    if (held && has_next_round()) {
        const std::vector<std::string> seats = connected_seats();
        // With nobody connected `all_of` is true, so the next round starts without waiting the
        // eight seconds.
        const bool all_ready = std::all_of(seats.begin(), seats.end(), [this](const std::string& p) { return presence.asked_next(p); });
        if (clock - result_at_ >= NEXT_SECONDS || all_ready) advance_round();
        // A next round that could not be built has ended the match and left no authority to call
        // below.
        if (!active) return;
    }
    for (const std::string& pid : presence.silent(clock, running ? SILENT_RUNNING : SILENT_BEFORE_START)) peer_left(pid);
    if (!running) {
        const bool ready = authority_->all_loaded();
        // Past the limit a Fugitif match always ends here, so the `go` below on expired time
        // serves only a Coliseum round with at least one loaded seat.
        if (!ready && clock - load_started_ >= LOAD_SECONDS) {
            const bool any_loaded = std::any_of(presence.seats().begin(), presence.seats().end(),
                                                [](const SeatPresence::Seat& s) { return s.loaded; });
            if (game_mode == modes::FUGITIF || !any_loaded) {
                abort_host(PREPARATION_ABORTED);
                return;
            }
        }
        if (ready || clock - load_started_ >= LOAD_SECONDS) authority_->go();
    }
    // Only while no result is held: a driver who goes after the finish does not undo it.
    if (game_mode == modes::FUGITIF && final_message.is_null() && !presence.past_window(clock, REJOIN_SECONDS).empty()) {
        abort_host(DRIVER_LEFT);
        return;
    }
    // A match of bots alone plays on; one whose people are all gone is over.
    const bool has_people = std::any_of(members.begin(), members.end(), [](const Record& m) { return !records::get_bool(m, "bot"); });
    const std::optional<double> last_gone = presence.last_gone();
    // Two delays must both pass: more than 20 s since the start and 15 s since the last departure.
    // Started at 30 with the last person gone at 31, the match ends just after 50, not at 46; with
    // the last one gone at 60, it ends at 75.
    if (running && has_people && final_message.is_null() && !presence.anyone_connected() && clock - started_at_ > EMPTY_SECONDS &&
        (!last_gone || clock - *last_gone >= REJOIN_SECONDS)) {
        abort_host(MATCH_INTERRUPTED);
        return;
    }
    heartbeat_clock_ += delta;
    // The frame comes last, so no state is sent after an abort above has closed the match.
    authority_->frame(delta);
}

void ModeHost::physics_process(double) {
    if (active && (arena_ || fugitif_) && global_link) ++simulation_tick;
}

// Needs `arena_`, which `snapshot` checks before calling.
Record ModeHost::coliseum_snapshot() const {
    ColiseumOnlineSnapshot snapshot = ColiseumOnlineSnapshot::capture(*arena_);
    snapshot.seq = authority_ ? authority_->snapshot_serial : 0;
    snapshot.impact_seq = impact_seq;
    snapshot.impacts = impact_events;
    Record s = envelope("snapshot");
    if (global_link) s["physics_tick"] = simulation_tick;
    snapshot.write_into(s);
    return s;
}

Record ModeHost::snapshot() {
    if (arena_) return coliseum_snapshot();
    if (!fugitif_ || !duel_) return envelope("snapshot");
    Record s = duel_->duel_snapshot();
    const Record head = envelope("snapshot");
    // The envelope is written over the duel's own record, so the header keys are the host's.
    for (auto& [key, value] : head.items()) s[key] = value;
    s["paused"] = false;
    s["seq"] = authority_ ? authority_->snapshot_serial : 0;
    if (global_link) s["physics_tick"] = simulation_tick;
    return s;
}

// One row per slot, in slot order, or an empty array when there is no game. The combat lists are
// read with a length check each, and a missing entry counts as zero.
Record ModeHost::facts() const {
    Record out = Record::array();
    if (arena_) {
        const ArenaMatch& a = *arena_;
        const Combat& c = a.combat();
        for (int i = 0; i < race_count; ++i) {
            const auto u = static_cast<std::size_t>(i);
            const double hp = u < c.health.size() ? std::max(0.0, c.health[u]) : 0.0;
            // A missing or zero maximum becomes 1, so the ratio never divides by zero; 50 health
            // out of 200 gives 0.25.
            const double maximum = u < c.maximum.size() && c.maximum[u] > 0.0 ? c.maximum[u] : 1.0;
            Record victims = Record::array();
            if (u < c.credited_victims.size())
                for (int v : c.credited_victims[u]) victims.push_back(v);
            // Equal standings share a rank: one more than the seats standing strictly better.
            int rank = 1;
            // Two seats tied at the top both get rank 1 and the seat behind them rank 3.
            for (int j = 0; j < c.count(); ++j)
                if (j != i && c.better(j, i)) ++rank;
            out.push_back(Record{{"won", c.winner == i},
                                 {"vehicle", u < a.models_used().size() ? a.models_used()[u] : 0},
                                 {"distance", rounded(u < a.distances().size() ? a.distances()[u] : 0.0, 0.01)},
                                 {"damage", rounded(u < c.dealt.size() ? c.dealt[u] : 0.0, 0.01)},
                                 {"kills", u < c.kills.size() ? c.kills[u] : 0},
                                 {"victims", victims},
                                 {"health_ratio", rounded(std::max(0.0, hp / maximum), 1e-4)},
                                 {"assists", u < c.assists.size() ? c.assists[u] : 0},
                                 {"survival", rounded(u < c.survived.size() ? c.survived[u] : 0.0, 0.01)},
                                 {"health", rounded(hp, 0.01)},
                                 {"draw", c.is_draw(i)},
                                 {"rank", rank}});
        }
        return out;
    }
    if (!fugitif_) return out;
    const Record& result = fugitif_->result();
    const Record rows = records::get_list(result, "players");
    const std::int64_t winner = records::get_int(result, "winner_slot", -1);
    for (int i = 0; i < 2; ++i) {
        Record row = Record::object();
        // Rows are matched by their slot, not their position. A slot without a row keeps an empty
        // record, and a missing "winner_slot" is -1, so nobody has won.
        for (const Record& r : rows)
            if (records::get_int(r, "slot", -1) == i) row = r;
        out.push_back(Record{{"won", winner == i},
                             {"seconds", rounded(records::get_real(row, "survival_seconds"), 0.01)},
                             {"distance", rounded(records::get_real(row, "distance_m"), 0.01)},
                             {"defenses", records::get_int(records::get_record(row, "defense"), "effective", 0)}});
    }
    return out;
}

// The server's result message, or nothing when the round cannot be closed with one (the match
// is then abandoned or its link failed).
Record ModeHost::result_message() {
    if (!active || final_message.is_object()) return Record();
    if (fugitif_ && records::get_text(fugitif_->result(), "status") != "finished") {
        abort_host(FUGITIF_INTERRUPTED);
        return Record();
    }
    Record result = envelope("result");
    result["facts"] = facts();
    result["snapshot"] = snapshot();
    if (options.contains("weekly")) {
        const double elapsed = arena_ ? arena_->elapsed() : fugitif_ ? fugitif_->elapsed() : 0.0;
        // Hundredths of a second, rounded to the nearest: 83.456 s becomes 8346.
        result["weekly_elapsed_cs"] = static_cast<std::int64_t>(std::llround(elapsed * 100.0));
    }
    if (fugitif_) result["result"] = fugitif_->result();
    // Added before the history is copied, so the result of round 3 lists the facts of rounds 1, 2
    // and 3.
    round_history.push_back(result["facts"]);
    result["history"] = round_history;
    // Measured on the complete record, history included, which grows with each round; exactly
    // 48000 bytes still passes.
    const std::size_t bytes = records::to_json(result).size();
    if (bytes > MAX_RESULT_BYTES) {
        log::error("server: the result of round " + std::to_string(round_epoch) + " of match " + session_id + " takes " +
                   std::to_string(bytes) + " bytes, more than a frame carries (" + std::to_string(MAX_RESULT_BYTES) + ")");
        on_failed("result_too_large");
        active = false;  // nothing more goes out for this match
        return Record();
    }
    return result;
}

void ModeHost::clear_round() {
    if (authority_) {
        // Saved before the authority is destroyed, for `make_authority` to hand to the next one.
        send_clock_ = authority_->send_clock;
        authority_.reset();  // lets go of the match before it is freed
        duel_ = nullptr;
    }
    if (arena_) {
        // Physics stops first, so a match waiting to be freed takes no further step.
        arena_->set_physics_process(false);
        arena_->queue_free();
    }
    if (fugitif_) {
        fugitif_->set_physics_process(false);
        fugitif_->queue_free();
    }
    arena_ = nullptr;
    fugitif_ = nullptr;
    // Only the round's state is reset. `clock`, `round_history` and `retired` belong to the whole
    // match and stay.
    running = false;
    final_message = Record();
    presence.new_round();
    simulation_tick = 0;
    impact_seq = 0;
    impact_events = Record::array();
}

// Epoch and seed are raised before `build_game`, which reads both: seed 5 in round 1 becomes 6 in
// round 2, an arena seed of 13.
void ModeHost::advance_round() {
    clear_round();
    ++round_epoch;
    load_started_ = clock;
    options["seed"] = records::get_int(options, "seed", 0) + 1;
    if (!build_game()) {
        log::error("server: round " + std::to_string(round_epoch) + " of match " + session_id + " could not be built");
        // This abort takes effect because `clear_round` has emptied `final_message`; with a result
        // still held it would return at once.
        abort_host(MATCH_INTERRUPTED);
        return;
    }
    // Sent one by one because each `begin` names its receiver's slot.
    for (const std::string& pid : connected_seats()) {
        Record begin = envelope("begin");
        begin["players"] = members;
        begin["options"] = options;
        begin["slot"] = slot_for(pid);
        begin["running"] = false;
        link_->send_to(pid, begin, true);
    }
}

// "closed" goes out and the waiting frames are flushed while the host is still active; the report
// comes last, once the state is settled for its listeners. Unlike `refuse` and `on_failed`, it
// leaves the link open.
void ModeHost::abort_host(const std::string& reason) {
    if (!active || final_message.is_object()) return;
    broadcast(Record{{"type", "closed"}, {"reason", reason}}, true);
    link_->flush_realtime();
    final_message = Record{{"abandoned", true}};
    active = false;
    log::info("server: match " + session_id + " abandoned (" + reason + ")");
    report(final_message);
}

// May come after the match was reported; then it only stops the host and closes the link, and
// `report` ignores the abandon.
void ModeHost::on_failed(const std::string& reason) {
    if (!reported) log::info("server: the link of match " + session_id + " failed (" + reason + ")");
    // A failed link carries nothing more: the match stops here, reported abandoned unless its
    // final result was reported already.
    active = false;
    if (link_) link_->close();
    report(Record{{"abandoned", true}});
}

void ModeHost::report(const Record& result) {
    // The first end reported is the match's end: the launcher takes exactly one.
    if (reported) return;
    // Set before the signal, so a listener whose reaction leads back here finds the end already
    // reported.
    reported = true;
    global_result.emit(result);
}

}  // namespace velkstra::game
