// ModeHost: the only authority of one online Coliseum or Fugitif match on a server instance. It
// builds the round's game headless from the match job, admits the job's seats, drives each car
// from its seat's latest input or from a bot, sends the state to the seats, closes each round
// with its facts, chains further rounds when the match allows them and reports the match's end
// once through `global_result`.
//
// Messages (JSON records, every one but "closed" headed by the envelope {type, mode, rules, id,
// epoch}; `rules` is the mode's rules tag for the job's build, `epoch` the round from 1):
//   seat → server  hello {build} (each connection; its id and epoch are not checked), loaded,
//                  input {seq, input} (realtime; an InputPacket, match/slot_input.hpp: the
//                  Coliseum's boosts and shields and Fugitif's defences ride in its request
//                  counts), next, leave, ping
//   server → seat  begin {players, options, slot, running}, go, snapshot (realtime; reliable to
//                  a seat that loads while the round runs), result {facts, snapshot, history,
//                  result (Fugitif), weekly_elapsed_cs (weekly)}, heartbeat, closed {type, reason}
// Anything of another mode or rules tag, of another id or round, from a seat that has not said
// hello, or over 160 messages in a second from one sender, is dropped without a word.
//
// Timers (host clock: the frame times added up): a seat silent 25 s before the round starts or
// 3 s while it runs is dropped and may say hello again within 15 s; the round starts when every
// human seat has loaded (a Coliseum match with one loaded seat starts without the others after
// 25 s, any other is abandoned then); a Fugitif seat gone 15 s abandons the match; a running round
// with nobody connected for 20 s is abandoned. A result is sent again every second; the next
// round starts 8 s after it or as soon as every connected seat asked for it, with the seed one
// above the last. A result whose text would not fit a frame fails the link (logged); the report
// is then an abandon. `global_result` is raised exactly once: the last round's result, or
// {"abandoned": true}.
//
// The round itself is the session tier's: a ColiseumAuthority or FugitifAuthority over the
// worker's MatchLink, with the server's rules (an absent person's Coliseum car goes to its bot
// outside weekly matches, the go waits for every person, the result goes again every second)
// and the server's message forms. What stays here is the server's: the job, the seats' hello
// and begin, its timers, the rounds' chain, the heartbeat and the one report.
//
// The host speaks through the worker's MatchLink, which it owns: a seat's frames arrive by
// `on_received`, a client the relay saw leave by `on_peer_left`, a lost or refused link by
// `on_failed` (an abandon); the snapshot spacing is the link's `snapshot_interval`. A job it
// cannot host (the seats do not fit the mode, the game cannot be built) is reported abandoned at
// once, its reason kept in `refusal`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/core/signal.hpp"
#include "game/match/slot_input.hpp"
#include "game/server/match_host.hpp"
#include "game/server/worker_job.hpp"
#include "game/session/mode_authority.hpp"
#include "game/session/seat_presence.hpp"
#include "game/session/sender_rate.hpp"

namespace velkstra::game {

class ArenaMatch;
class FugitifMatch;
class FugitifAuthority;
class MatchLink;

class ModeHost : public MatchHost {
public:
    static constexpr double TICK_SECONDS = ModeAuthority::SEND_SECONDS;
    static constexpr double MAX_SPACING = 1.0;
    static constexpr double LOAD_SECONDS = 25.0;
    static constexpr double SILENT_BEFORE_START = 25.0;
    static constexpr double SILENT_RUNNING = 3.0;
    static constexpr double REJOIN_SECONDS = 15.0;
    static constexpr double EMPTY_SECONDS = 20.0;
    static constexpr double NEXT_SECONDS = 8.0;
    static constexpr double RESEND_SECONDS = 1.0;
    static constexpr int MESSAGES_PER_SECOND = 160;
    static constexpr std::size_t MAX_IMPACTS = 12;
    /// The largest result text a frame carries.
    static constexpr std::size_t MAX_RESULT_BYTES = 48000;

    inline static const std::string PREPARATION_ABORTED = "Préparation interrompue. Aucun XP attribué.";
    inline static const std::string DRIVER_LEFT = "Un conducteur a quitté la partie. Aucun XP attribué.";
    inline static const std::string MATCH_INTERRUPTED = "Partie interrompue.";
    inline static const std::string FUGITIF_INTERRUPTED = "Partie interrompue. Aucun XP attribué.";

    explicit ModeHost(std::unique_ptr<MatchLink> link);
    ~ModeHost() override;

    // --- set by the owner ---
    /// Over the game server's link snapshots carry the physics tick.
    bool global_link = true;

    /// Set-up from the job (after the node is in the tree): the link opens and the round's game
    /// is built. Refused (`refusal`, then an abandon) with "mode" for a King job, "seat_count"
    /// when the seats do not fit the mode, "game" when the game cannot be built.
    void host_assignment(const WorkerJob& job) override;
    /// A message from the link: `sender` is the seat's pid.
    void receive(const std::string& sender, const Record& message);
    /// The link says a seat's client is gone.
    void peer_left(const std::string& pid);
    /// The link is lost: the match is reported abandoned.
    void on_failed(const std::string& reason);
    /// Closes the match for every seat with `reason`; only while no result is held.
    void abort_host(const std::string& reason);

    // --- state (read by tests and the bench) ---
    std::string game_mode;
    std::string session_id;
    std::string rules;
    std::string build;
    Record options = Record::object();
    Record members = Record::array();
    int race_count = 0;
    int round_epoch = 1;
    bool active = false;
    bool running = false;
    Record final_message;  ///< the held result; {"abandoned": true} after an abort
    Record round_history = Record::array();
    double clock = 0.0;
    std::int64_t simulation_tick = 0;
    std::int64_t impact_seq = 0;
    Record impact_events = Record::array();
    bool reported = false;
    /// Why the job was not hosted; empty for a hosted one.
    std::string refusal;

    /// The human seats' presence: connected, last heard, gone since, loaded, asked for the next round.
    SeatPresence presence;
    std::map<std::string, bool> retired;

    MatchLink* link() const { return link_; }
    ArenaMatch* arena() const { return arena_; }
    FugitifMatch* fugitif() const { return fugitif_; }
    /// The running round's authority; none before the game is built or after it is cleared.
    ModeAuthority* authority() const { return authority_.get(); }
    bool has_next_round() const;
    int slot_for(const std::string& pid) const;
    Record envelope(const std::string& type) const;
    /// The state message of the round.
    Record snapshot();
    /// The command of a seat this step; nothing hands the car to its bot (Coliseum).
    std::optional<SlotInput> command_for(int slot) const;
    /// The facts of the finished round, one per seat.
    Record facts() const;

protected:
    void process(double delta) override;
    void physics_process(double delta) override;

private:

    Result<bool> read_job(const WorkerJob& job);
    void refuse(const std::string& reason);
    bool build_game();
    void clear_round();
    void advance_round();
    void make_authority(std::unique_ptr<ModeAuthority> made);
    Record result_message();
    void admit(const std::string& pid, const Record& hello);
    void broadcast(const Record& message, bool reliable);
    std::vector<std::string> connected_seats() const;
    bool human(int slot) const;
    bool rate_allows(const std::string& sender);
    void report(const Record& result);
    Record coliseum_snapshot() const;

    std::unique_ptr<MatchLink> pending_link_;
    MatchLink* link_ = nullptr;
    ArenaMatch* arena_ = nullptr;
    FugitifMatch* fugitif_ = nullptr;
    std::unique_ptr<ModeAuthority> authority_;
    FugitifAuthority* duel_ = nullptr;  // authority_, for a Fugitif round
    SenderRate rates_{MESSAGES_PER_SECOND};
    double load_started_ = 0.0;
    double started_at_ = 0.0;
    double result_at_ = 0.0;
    double send_clock_ = 0.0;  // carried from round to round
    double heartbeat_clock_ = 0.0;
};

}  // namespace velkstra::game
