// KingOnlineHost: the host of one King online match on a server instance. Its rounds run on the
// King authority (session/king_authority: inputs, go, snapshots packed at the link's spacing,
// race_aux, the result and its copies, catch-ups) over the worker's MatchLink; this host keeps
// the job, the seats, their admission and presence, and the online rules: only the job's reserved human seats may join, every seat of the job is a member
// from the start (bots included) and none is ever removed, an absent human's car is driven by
// its bot, rounds chain by themselves, and the match's end goes to `global_result`.
//
// Timers, on the host's clock (seconds of frame time since the job, tested once per frame):
//   fill       15 s after the worker joined, the match starts even if humans are missing;
//   loading    20 s after a begin, humans that did not report loaded are marked gone;
//   late join  a human admitted during the match must report loaded within 20 s;
//   silence    a connected human silent for more than 3 s (20 s while loading) is marked gone;
//   window     a human gone for more than 15 s may not come back during the match;
//   heartbeat  every 1 s, with the silence and abandonment checks;
//   re-send    the result again every 1 s during its first 5 s;
//   next       the next round 8 s after a result, earlier once every connected human asked;
//   abandon    more than 20 s without a connected human outside the result phase.
//
// Reports (once, the first wins): the final result message of a complete match, in the step its
// last round ended; {"abandoned": true} when the match is abandoned, when the link fails or is
// refused before the match is complete. Nothing after the first.
//
// Each sender may send RoomSession::RATE_LIMIT messages per second; the rest is dropped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"
#include "game/server/client_input.hpp"
#include "game/server/match_host.hpp"
#include "game/server/worker_job.hpp"
#include "game/server/server_instance.hpp"
#include "game/session/host_phase.hpp"
#include "game/session/king_authority.hpp"
#include "game/session/result_resend.hpp"
#include "game/session/seat_presence.hpp"
#include "game/session/seat_timers.hpp"
#include "game/session/sender_rate.hpp"

namespace velkstra::game {

class MatchLink;
class CollisionKingBuilder;
class KingRound;

class KingOnlineHost : public MatchHost {
public:
    static constexpr double FILL_SECONDS = 15.0;
    static constexpr double LOADING_SECONDS = seat_timers::LOADING_SECONDS;
    static constexpr double SILENT_SECONDS = seat_timers::SILENT_SECONDS;
    static constexpr double WINDOW_SECONDS = seat_timers::WINDOW_SECONDS;
    static constexpr double HEARTBEAT_SECONDS = seat_timers::HEARTBEAT_SECONDS;
    static constexpr double RESEND_SECONDS = 1.0;
    static constexpr double RESEND_FOR_SECONDS = 5.0;
    static constexpr double NEXT_SECONDS = 8.0;
    static constexpr double ABANDON_SECONDS = 20.0;
    static constexpr double AUXILIARY_SECONDS = KingAuthority::AUXILIARY_SECONDS;
    /// The build a job of the older King-only queue speaks.
    static constexpr const char* COMPAT_HELLO_BUILD = "qz-global-v1";

    KingOnlineHost(std::unique_ptr<MatchLink> link, ServerInstance::SilentAudio silent_audio);
    ~KingOnlineHost() override;

    void host_assignment(const WorkerJob& job) override;

    // --- state (read by the instance and the tests) ---
    using Phase = HostPhase;
    static std::string phase_name(Phase phase) { return host_phase_name(phase); }
    std::string phase() const { return phase_name(phase_); }
    std::int64_t epoch() const { return epoch_; }
    const Record& members() const { return members_; }
    bool reserved(const std::string& pid) const { return reservations_.count(pid) > 0; }
    /// One label per seat: the name, " · BOT" after an absent human's during the match
    /// (" · DÉCONNECTÉ" in a weekly match).
    std::vector<std::string> names() const;
    KingRound* scene() const { return scene_; }
    /// The authority of the match's rounds (none before the link is open).
    const KingAuthority* authority() const { return king_.get(); }
    MatchLink* link() const { return link_; }
    double now() const { return clock_; }
    /// Whether the job speaks the mode table's build (else the older King-only protocol).
    bool modern() const { return modern_; }

protected:
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    void on_joined();
    void on_received(const std::string& pid, const Record& message);
    bool on_plain(const std::string& pid, std::string_view type, const records::PlainMembers& payload);
    bool listening(const std::string& pid) const;
    void take_input(const std::string& pid, const client_input::ClientInput& input);
    void on_failed(const std::string& reason);
    bool rate_allows(const std::string& pid);
    void accept_hello(const std::string& pid, const Record& message);
    void reject(const std::string& pid, const std::string& reason);
    void mark_gone(const std::string& pid);
    bool in_match() const;
    bool can_start() const;
    void start_match();
    void prepare_round();
    void maybe_start();
    void heartbeat();
    void report(Record result);
    void broadcast(const Record& message, bool reliable = true);
    std::vector<std::string> connected_pids() const;
    int seat_of(const std::string& pid) const;
    Record begin_message() const;
    Record result_message() const;
    Record seat_facts() const;
    Record game_profile() const;

    std::unique_ptr<MatchLink> pending_link_;
    MatchLink* link_ = nullptr;
    ServerInstance::SilentAudio silent_audio_;
    ServerInstance::CueObserver cues_;
    // The builder outlives the scene: the scene is a child node, freed after these members.
    std::unique_ptr<CollisionKingBuilder> builder_;
    KingRound* scene_ = nullptr;
    std::unique_ptr<KingAuthority> king_;

    WorkerJob job_;
    bool modern_ = true;
    bool weekly_ = false;
    Record options_ = Record::object();
    Record members_ = Record::array();
    Phase phase_ = Phase::Closed;
    std::int64_t epoch_ = 0;
    std::int64_t result_epoch_ = -1;
    double clock_ = 0.0;
    double joined_at_ = 0.0;
    double loading_started_ = 0.0;
    double result_at_ = 0.0;
    double heartbeat_clock_ = 0.0;
    std::set<std::string> reservations_;
    SeatPresence presence_;  // the human seats
    std::map<std::string, double> reconnect_loading_;  // a late joiner's deadline to load
    SenderRate rates_;  // the room's limit
    bool reported_ = false;
};

}  // namespace velkstra::game
