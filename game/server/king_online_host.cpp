/*
 * Runs one King match for a server instance as a phase machine: it connects, fills a lobby, then
 * loops through loading, racing and result until the match completes, is abandoned or loses its
 * link. Link callbacks change who is connected and loaded, process() runs the timers on clock_,
 * and physics_process() steps the authority and notices the end of a round. The phase, the epoch
 * and the seat list are shared by these paths, and most messages are judged against them. A job
 * must be assigned first, because that opens the link and creates the authority the other paths
 * use.
 */
#include "game/server/king_online_host.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/log.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/king_replica.hpp"
#include "game/network/room_session.hpp"
#include "game/online/modes.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/round/king_round.hpp"
#include "game/server/client_input.hpp"
#include "game/server/collision_king_builder.hpp"
#include "game/server/match_link.hpp"

namespace velkstra::game {

namespace {

// The online form of the clients' messages: the room schema's, except the hello (only the build
// and the resume token, no profile) and `next`, which a room does not speak.
Record clean_client_message(const Record& value) {
    // Each refusal here returns an empty record, which on_received drops without an answer.
    if (!value.is_object()) return {};
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string()) return {};
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "hello") {
        // A missing resume token counts as an empty string, while a missing build goes to the
        // check as null.
        const Record build = value.value("build", Record());
        const Record resume = value.value("resume", Record(""));
        if (!room_schema::text(build, 128) || !room_schema::text(resume, 128)) return {};
        return Record{{"type", "hello"}, {"build", build}, {"resume", resume}};
    }
    if (t == "next") {
        const Record epoch = value.value("epoch", Record());
        if (!room_schema::integer(epoch, 0, 1e12)) return {};
        // The bound makes the cast harmless: whole numbers up to 1e12 are held exactly by a double
        // and fit easily in 64 bits.
        return Record{{"type", "next"}, {"epoch", static_cast<std::int64_t>(epoch.get<double>())}};
    }
    if (t != "input" && t != "loaded" && t != "ping" && t != "pause" && t != "leave") return {};
    return room_schema::message(value);
}

bool is_input(const Record& value) {
    if (!value.is_object()) return false;
    const auto type = value.find("type");
    return type != value.end() && type->is_string() && type->get_ref<const std::string&>() == "input";
}

}  // namespace

// The link stays in pending_link_ until a job arrives; only then does it join the tree and get its
// hooks.
KingOnlineHost::KingOnlineHost(std::unique_ptr<MatchLink> link, ServerInstance::SilentAudio silent_audio)
    : MatchHost("KingOnlineHost"),
      pending_link_(std::move(link)),
      silent_audio_(std::move(silent_audio)),
      rates_(RoomSession::RATE_LIMIT) {
    // After the scene's own step: the audio and the result read the step just taken.
    set_physics_process_priority(100);
}

// link_ is null when no job was ever assigned; the link, if there is one, is then still owned by
// pending_link_ and goes with it.
KingOnlineHost::~KingOnlineHost() {
    // The link is a child, freed after this host's members: it must not call back into them.
    if (link_) {
        link_->clear_hooks();
        link_->on_plain = nullptr;
    }
}

void KingOnlineHost::host_assignment(const WorkerJob& job) {
    // Closed is both the starting phase and the one after a failure, so reported_ is tested as
    // well: a host that has reported never takes a second job.
    if (phase_ != Phase::Closed || reported_) return;
    job_ = job;
    modern_ = job_.build == modes::BUILD;
    weekly_ = job_.weekly.has_value();
    options_ = job_.options;
    if (weekly_) options_["weekly"] = *job_.weekly;
    // Set after the job's options are copied, so a mode given there is overwritten.
    options_["mode"] = "king";
    members_ = Record::array();
    reservations_.clear();
    presence_.clear();
    reconnect_loading_.clear();
    for (const WorkerSeat& seat : job_.players) {
        // The looks come first and the host's own keys are written over them, so a look cannot
        // replace a pid or a flag. Entries follow the order of job_.players, and that index is the
        // slot number used by the scene, the authority and the seat facts.
        Record m = seat.looks;
        m["pid"] = seat.pid;
        m["bot"] = seat.bot;
        m["name"] = seat.name;
        m["connected"] = false;
        m["ready"] = true;
        members_.push_back(std::move(m));
        // Bots get neither a reservation nor a presence entry, so a hello that uses a bot's pid is
        // rejected.
        if (seat.bot) continue;
        reservations_.insert(seat.pid);
        presence_.add(seat.pid);
    }
    // This must precede every call that can fail: on_failed ignores a Closed host, and on_joined
    // accepts only a Connecting one.
    phase_ = Phase::Connecting;
    set_process(true);
    set_physics_process(true);
    if (!pending_link_) {
        on_failed("Connexion au serveur de course interrompue.");
        return;
    }
    // The tree owns the link from here on, and link_ is only a pointer to it. The hooks and the
    // authority are set up before open(), so they are in place for whatever the link reports from
    // then on.
    link_ = add(std::move(pending_link_));
    link_->on_joined = [this] { on_joined(); };
    link_->on_received = [this](const std::string& pid, const Record& message) { on_received(pid, message); };
    link_->on_plain = [this](const std::string& pid, std::string_view type, const records::PlainMembers& payload) {
        return on_plain(pid, type, payload);
    };
    link_->on_peer_left = [this](const std::string& pid) { mark_gone(pid); };
    link_->on_failed = [this](const std::string& reason) { on_failed(reason); };
    king_ = std::make_unique<KingAuthority>(*link_, KingReplica::wire(true));
    king_->clock = [this] { return now(); };
    king_->recipients = [this] { return connected_pids(); };
    king_->result_message = [this] { return result_message(); };
    king_->resend.emplace(RESEND_SECONDS, RESEND_FOR_SECONDS);
    const Result<bool> opened = link_->open(job_);
    // A failure may come both through the hook and through this return value; the second call
    // finds the phase Closed and does nothing.
    if (!opened.ok()) on_failed(opened.reason());
}

void KingOnlineHost::on_joined() {
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Lobby;
    joined_at_ = loading_started_ = now();
    heartbeat_clock_ = 0.0;
    log::info("server: joined match " + job_.match_id + ", " + std::to_string(reservations_.size()) + " reserved seats");
}

// The order matters: the players are told while the link is still open, the phase is closed before
// the link is, and the report comes last. After an abandonment the players get no closing message,
// and report() ignores the second result.
void KingOnlineHost::on_failed(const std::string& reason) {
    if (phase_ == Phase::Closed) return;
    log::info("server: the match link failed (" + reason + ")");
    const bool complete = scene_ && scene_->match_info().phase == MatchPhase::Finished && scene_->match_info().is_complete();
    if (link_ && phase_ != Phase::Abandoned) broadcast(Record{{"type", "closed"}, {"reason", reason}});
    phase_ = Phase::Closed;
    if (scene_) {
        scene_->set_menu_open(true);
        scene_->freeze_participants(true);
    }
    if (link_) link_->close();
    // A link lost after the final result adds nothing: the first report stands. Before it, the
    // match is reported abandoned, as a mode host does: without a report the launcher would wait
    // for this instance until its own time-out.
    if (!complete) report(Record{{"abandoned", true}});
}

// Both message paths draw on this one budget per sender, so switching between plain and parsed
// messages gains nothing.
bool KingOnlineHost::rate_allows(const std::string& pid) {
    return rates_.allows(pid, now());
}

bool KingOnlineHost::listening(const std::string& pid) const {
    // An abandoned match has been reported: nobody is admitted into it any more.
    return phase_ != Phase::Closed && phase_ != Phase::Connecting && phase_ != Phase::Abandoned && !pid.empty();
}

// What every seat sends every step, and its acknowledgements, read where they lie; whatever is
// not in the phones' own form goes to on_received, parsed.
bool KingOnlineHost::on_plain(const std::string& pid, std::string_view type, const records::PlainMembers& payload) {
    if (type == "input") {
        client_input::ClientInput input;
        // Leaves before the rate is touched: the message comes back through on_received and is
        // counted once, there.
        if (!client_input::read_plain(payload, input)) return false;
        if (listening(pid) && rate_allows(pid)) take_input(pid, input);
        // True means consumed, even when the input was dropped for its rate or phase, so it is not
        // parsed a second time.
        return true;
    }
    // An acknowledgement is the relay's: here it only counts against its sender's rate.
    if (type == "snapshot_ack") {
        if (listening(pid)) rate_allows(pid);
        return true;
    }
    return false;
}

void KingOnlineHost::take_input(const std::string& pid, const client_input::ClientInput& input) {
    const int seat = seat_of(pid);
    if (seat < 0 || !reserved(pid) || !presence_.connected(pid)) return;
    // Noted before the phase and epoch tests, so an input that comes too early or too late still
    // proves its sender is alive.
    presence_.heard(pid, now());
    // An input without an epoch is taken as current. With epoch_ at 3, one stamped 2 belongs to
    // the previous round and is dropped.
    if (phase_ != Phase::Racing || input.epoch.value_or(epoch_) != epoch_) return;
    king_->take_input(pid, input.packet);
}

void KingOnlineHost::on_received(const std::string& pid, const Record& raw) {
    // The phase is tested first, so messages that arrive before the lobby opens do not use up the
    // sender's rate.
    if (!listening(pid) || !rate_allows(pid)) return;
    // An input is read straight into its packet: the room's rule for it rewrites the record from
    // this very packet (with its epoch, when given, a serial) and the packet read back from that
    // record is this one, so the rewritten record is skipped.
    if (is_input(raw)) {
        if (const std::optional<client_input::ClientInput> input = client_input::read(raw)) take_input(pid, *input);
        return;
    }
    const Record message = clean_client_message(raw);
    if (message.empty()) return;
    const std::string type = message["type"];
    // Handled before the presence test below, since a player saying hello is not connected yet.
    if (type == "hello") {
        accept_hello(pid, message);
        return;
    }
    const int seat = seat_of(pid);
    if (seat < 0 || !reserved(pid) || !presence_.connected(pid)) return;
    presence_.heard(pid, now());
    if (type == "loaded") {
        // A missing epoch reads as -1, which no round has, so such a message is ignored, as is a
        // late one from an earlier round.
        if (message.value("epoch", std::int64_t{-1}) != epoch_) return;
        presence_.set_loaded(pid, true);
        // With its deadline gone, the player falls under the ordinary silence rule at the next
        // heartbeat.
        reconnect_loading_.erase(pid);
        // While loading, this may be the last player the round was waiting for. Once the race or
        // result is on, the player is brought up to date alone.
        if (phase_ == Phase::Loading) maybe_start();
        else if (in_match()) king_->catch_up(pid, false);
    } else if (type == "next") {
        if (phase_ == Phase::Result && message.value("epoch", std::int64_t{-1}) == epoch_) presence_.ask_next(pid);
    } else if (type == "ping") {
        link_->send_to(pid, Record{{"type", "pong"}, {"stamp", message.value("stamp", 0.0)}}, false);
    } else if (type == "leave") {
        // Leaving is final: without its reservation the pid fails the first test of accept_hello.
        // The entry stays in members_, marked retired, so the slot numbers of the others do not
        // shift.
        mark_gone(pid);
        members_[static_cast<std::size_t>(seat)]["retired"] = true;
        reservations_.erase(pid);
    }
    // A client never pauses an online race: `pause` changes nothing.
}

// Admits a first arrival and a returning player alike. The refusals come before any change, so a
// rejected hello leaves the seat and its presence as they were.
void KingOnlineHost::accept_hello(const std::string& pid, const Record& message) {
    const std::string expected = modern_ ? std::string(modes::BUILD) : std::string(COMPAT_HELLO_BUILD);
    if (message.value("build", "") != expected || !reserved(pid)) {
        reject(pid, "Accès à cette course non autorisé.");
        return;
    }
    const int seat = seat_of(pid);
    if (seat < 0 || members_[static_cast<std::size_t>(seat)].value("retired", false)) {
        reject(pid, "La place de cette course a expiré.");
        return;
    }
    // A reserved human who never came may join at any time; one gone past the window may not.
    if (in_match() && presence_.past_window(pid, now(), WINDOW_SECONDS)) {
        reject(pid, "La fenêtre de reconnexion est terminée.");
        return;
    }
    Record& member = members_[static_cast<std::size_t>(seat)];
    member["connected"] = true;
    member["ready"] = true;
    presence_.join(pid, now());
    king_->forget_input(pid);
    link_->send_to(pid, Record{{"type", "welcome"}, {"pid", pid}, {"resume", pid}});
    broadcast(Record{{"type", "room"}, {"players", members_}, {"options", options_}});
    // Arriving during the match means loading the round in progress, so this player gets a begin
    // message of its own with the current epoch.
    if (in_match()) {
        presence_.set_loaded(pid, false);
        // A repeated hello keeps the first deadline: admitted at 100 s, a player has until 120 s
        // even if it says hello again at 110 s. Only mark_gone or a loaded report clears it.
        if (!reconnect_loading_.count(pid)) reconnect_loading_[pid] = now() + LOADING_SECONDS;
        link_->send_to(pid, begin_message());
    }
}

void KingOnlineHost::reject(const std::string& pid, const std::string& reason) {
    link_->send_to(pid, Record{{"type", "reject"}, {"reason", reason}, {"code", ""}});
    link_->flush_realtime();
}

// The common exit for a lost peer, a player who leaves, a late loader and a silent one. The seat
// keeps its reservation here, so coming back within the window remains possible.
void KingOnlineHost::mark_gone(const std::string& pid) {
    reconnect_loading_.erase(pid);
    const int seat = seat_of(pid);
    if (seat < 0) return;
    // False when the player was not connected, which keeps a second departure from being broadcast
    // again.
    if (!presence_.leave(pid, now())) return;
    members_[static_cast<std::size_t>(seat)]["connected"] = false;
    // The departure hook is installed before king_ is created, hence the test.
    if (king_) king_->forget_input(pid);
    broadcast(Record{{"type", "room"}, {"players", members_}, {"options", options_}});
}

bool KingOnlineHost::in_match() const { return phase_ == Phase::Loading || phase_ == Phase::Racing || phase_ == Phase::Result; }

bool KingOnlineHost::can_start() const {
    if (phase_ != Phase::Lobby) return false;
    // The lobby ends at the fill limit or as soon as no human is missing; a job with only bots
    // starts on the first frame of the lobby.
    if (now() - joined_at_ >= FILL_SECONDS) return true;
    for (const Record& m : members_)
        if (!m.value("bot", false) && !m.value("connected", false)) return false;
    return true;
}

Record KingOnlineHost::game_profile() const {
    Record profile = job_.king_profile();
    return profile;
}

void KingOnlineHost::start_match() {
    // Made before the scene, which is handed a bare pointer to it.
    builder_ = std::make_unique<CollisionKingBuilder>();
    auto made = std::make_unique<KingRound>("KingMatch");
    KingRound& m = *made;
    m.set_builder(builder_.get());
    // Seat 0 is a seat like the others, and the server has no pilots whose names the bots
    // would avoid.
    m.set_bot_for_slot_zero(true);
    m.set_avoids_local_pilots(false);
    m.set_match_seed(job_.match_seed());
    Record looks = Record::array();
    for (const WorkerSeat& seat : job_.players) looks.push_back(seat.looks);
    m.set_seat_looks(std::move(looks));
    // Asked for anew at each call, so the labels follow players who leave or return during the
    // match.
    m.set_seat_names([this] { return names(); });
    scene_ = add(std::move(made));
    if (silent_audio_) cues_ = silent_audio_(*scene_);
    // The authority is attached and the human seats are registered before start_game, and the
    // first epoch begins only after it succeeds.
    king_->attach(scene_);
    king_->observe_cues = cues_;
    for (std::size_t slot = 0; slot < job_.players.size(); ++slot) {
        if (job_.players[slot].bot) continue;
        // Away, the car coasts in a weekly match and its bot drives it elsewhere.
        king_->seat(static_cast<int>(slot), job_.players[slot].pid, [this, slot] { return members_[slot].value("connected", false); },
                    weekly_ ? std::optional<SlotInput>(SlotInput{}) : std::nullopt);
    }
    if (!scene_->start_game(game_profile(), false, false)) {
        log::error("server: the King match of job " + job_.id + " could not start");
        // This closes the host and reports the match abandoned; returning here keeps prepare_round
        // from opening a round on it.
        on_failed("Le serveur de course est indisponible.");
        return;
    }
    log::info("server: match " + job_.match_id + " starts, " + std::to_string(job_.players.size()) + " seats on track " +
              std::to_string(scene_->track_id()));
    prepare_round();
}

// Opens the first round and each later one. The epoch rises before anything is sent, so the begin
// message carries the new number and answers stamped with the old one no longer match.
void KingOnlineHost::prepare_round() {
    ++epoch_;
    king_->begin(epoch_);
    // Only the connected humans' loads are waited for: bots and absent humans never hold a round.
    presence_.new_round();
    phase_ = Phase::Loading;
    loading_started_ = now();
    scene_->set_menu_open(true);
    scene_->freeze_participants(true);
    broadcast(begin_message());
    // Needed when nobody is connected: no loaded message would ever come, and the round must start
    // with the bots alone.
    maybe_start();
}

// Starts the race once no connected player is still loading. It is called after each event that
// can make this true: a new round, a loaded report, and the removal of late players.
void KingOnlineHost::maybe_start() {
    if (phase_ != Phase::Loading) return;
    for (const std::string& pid : presence_.connected())
        if (!presence_.loaded(pid)) return;
    phase_ = Phase::Racing;
    scene_->set_menu_open(false);
    scene_->freeze_participants(false);
    king_->go();
}

void KingOnlineHost::process(double delta) {
    clock_ += delta;
    if (phase_ == Phase::Closed || phase_ == Phase::Connecting || phase_ == Phase::Abandoned) return;
    const bool complete = scene_ && scene_->match_info().is_complete();
    // A complete match stops here and stays in the result phase. The time is cleared before the
    // next round opens, so one result leads to one new round.
    if (phase_ == Phase::Result && !complete && result_at_ > 0.0) {
        // At least one human connected, and every connected one asked.
        const std::vector<std::string> here = presence_.connected();
        const bool all_ready =
            !here.empty() && std::all_of(here.begin(), here.end(), [this](const std::string& pid) { return presence_.asked_next(pid); });
        // With a result at 50 s, the next round opens at 58 s, or sooner if all the players
        // present have asked.
        if (now() - result_at_ >= NEXT_SECONDS || all_ready) {
            result_at_ = 0.0;
            scene_->next_round();
            prepare_round();
        }
    }
    // The phase is read again, so nothing is re-sent once the lines above have opened a new round.
    if (phase_ == Phase::Result) king_->resend_result(delta);
    if (phase_ == Phase::Lobby && can_start()) start_match();
    if (phase_ == Phase::Loading && now() - loading_started_ > LOADING_SECONDS) {
        std::vector<std::string> late;
        for (const std::string& pid : presence_.connected())
            if (!presence_.loaded(pid)) late.push_back(pid);
        // Marked after the loop, so presence does not change while it is being walked. Those left
        // have all loaded, so the call below can start the race, even with nobody left.
        for (const std::string& pid : late) mark_gone(pid);
        maybe_start();
    }
    // Packed: a third of the ordinary text, so a phone's downstream stays small.
    if (phase_ == Phase::Racing && scene_) king_->send_realtime(delta);
    heartbeat_clock_ += delta;
    if (heartbeat_clock_ >= HEARTBEAT_SECONDS) {
        // Reset to zero, not reduced by a second, so beats are at least 1 s apart and a long frame
        // gives just one. With frames of 0.4 s, the beat falls on every third frame, at 1.2 s,
        // then 2.4 s.
        heartbeat_clock_ = 0.0;
        heartbeat();
    }
    // Comes last, so what this frame queued leaves together; the phase is tested again because
    // starting the match may have closed the host.
    if (link_ && phase_ != Phase::Closed) link_->flush_realtime();
}

void KingOnlineHost::heartbeat() {
    broadcast(Record{{"type", "heartbeat"}}, false);
    const double t = now();
    const double quiet = phase_ == Phase::Loading ? LOADING_SECONDS : SILENT_SECONDS;
    // A late joiner answers to its loading deadline, every other connected human to its silence.
    std::vector<std::string> gone;
    for (const std::string& pid : presence_.connected()) {
        const auto deadline = reconnect_loading_.find(pid);
        // A late joiner is not judged on silence: it may be quiet for longer than 3 s while it
        // loads.
        if (deadline != reconnect_loading_.end() ? t > deadline->second : presence_.silent(pid, t, quiet)) gone.push_back(pid);
    }
    for (const std::string& pid : gone) mark_gone(pid);
    // Checked after the removals above, so a match whose last player was just dropped counts as
    // empty from this beat.
    const std::optional<double> empty_since = presence_.empty_check(t);
    // The result phase is exempt, so a finished match is never turned into an abandoned one. As
    // this runs once per beat, the end can come about a second after the limit.
    if (empty_since && phase_ != Phase::Result && t - *empty_since > ABANDON_SECONDS) {
        // Abandoned rather than Closed, so a later link failure still passes through on_failed and
        // closes the link.
        phase_ = Phase::Abandoned;
        log::info("server: match " + job_.match_id + " abandoned, no player for " + std::to_string(int(ABANDON_SECONDS)) + " s");
        if (scene_) {
            scene_->set_menu_open(true);
            scene_->freeze_participants(true);
        }
        report(Record{{"abandoned", true}});
    }
}

void KingOnlineHost::physics_process(double) {
    if (!scene_ || !in_match()) return;
    king_->step();
    // Only the step that first sees the round finished gets through: the phase changes at once,
    // and result_epoch_ records that this epoch has had its result.
    if (phase_ == Phase::Racing && scene_->match_info().phase == MatchPhase::Finished && result_epoch_ != epoch_) {
        phase_ = Phase::Result;
        result_epoch_ = epoch_;
        result_at_ = now();
        king_->finish();
        // finish() comes first, since result() is read after it. The rounds before the last one
        // are sent to the players but not reported.
        if (scene_->match_info().is_complete()) report(king_->result());
    }
}

void KingOnlineHost::report(Record result) {
    if (reported_) return;
    // Set before the signal goes out, so a listener that leads back here cannot cause a second
    // report.
    reported_ = true;
    global_result.emit(result);
}

void KingOnlineHost::broadcast(const Record& message, bool reliable) {
    if (!link_) return;
    const std::vector<std::string> to = connected_pids();
    if (!to.empty()) link_->send_many(to, message, reliable);
}

std::vector<std::string> KingOnlineHost::connected_pids() const { return presence_.connected(); }

// Returns the slot number, or -1 for a pid that has no seat; callers test for this before they
// index members_.
int KingOnlineHost::seat_of(const std::string& pid) const {
    // Read in place: every input asks, and a copy of each seat's pid would be an allocation.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto found = members_[i].find("pid");
        if (found != members_[i].end() && found->is_string() && found->get_ref<const std::string&>() == pid) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> KingOnlineHost::names() const {
    std::vector<std::string> out;
    for (const Record& m : members_) {
        std::string label = m.value("name", "");
        if (in_match() && !m.value("bot", false) && !m.value("connected", false))
            label += weekly_ ? " · DÉCONNECTÉ" : " · BOT";
        out.push_back(std::move(label));
    }
    return out;
}

Record KingOnlineHost::begin_message() const {
    // Serves both the start of a round and a single late joiner, so it describes the match as it
    // stands at the moment of the call.
    return Record{{"type", "begin"},   {"session", job_.id},    {"epoch", epoch_},
                  {"players", members_}, {"options", options_}, {"match", scene_ ? scene_->match_info().to_record() : Record::object()},
                  {"mode", "king"}};
}

Record KingOnlineHost::seat_facts() const {
    const MatchState& info = scene_->match_info();
    // In a match of several wins, "won" refers to the round just ended; in a match of a single
    // win, it refers to the champions.
    const std::vector<int>& winners = info.target_wins > 1 ? info.round_winners : info.champions;
    Record facts = Record::array();
    for (std::size_t slot = 0; slot < members_.size(); ++slot) {
        // A slot with no record from the last round starts from an empty object, so each seat
        // still gets a fact, in slot order.
        Record fact = slot < info.last_round.size() && info.last_round[slot].is_object() ? info.last_round[slot] : Record::object();
        fact["won"] = std::find(winners.begin(), winners.end(), static_cast<int>(slot)) != winners.end();
        fact["vehicle"] = members_[slot].value("vehicle", 0);
        fact["track"] = scene_->track_id();
        facts.push_back(std::move(fact));
    }
    return facts;
}

Record KingOnlineHost::result_message() const {
    Record labels = Record::array();
    for (const std::string& n : names()) labels.push_back(n);
    Record message{{"type", "result"},
                   {"epoch", epoch_},
                   {"id", job_.id + ":" + std::to_string(epoch_)},
                   {"match", scene_->match_info().to_record()},
                   {"snapshot", scene_->to_record()},
                   {"names", std::move(labels)},
                   {"mode", "king"}};
    if (modern_) {
        const modes::ModeDefinition* king = modes::definition(modes::KING);
        message["rules"] = king ? std::string(king->rules_version) : std::string();
        message["facts"] = seat_facts();
    }
    // Hundredths of a second, rounded to the nearest: 83.456 s becomes 8346.
    if (weekly_) message["weekly_elapsed_cs"] = static_cast<std::int64_t>(std::llround(scene_->elapsed() * 100.0));
    return message;
}

}  // namespace velkstra::game
