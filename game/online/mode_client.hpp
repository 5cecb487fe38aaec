// ModeClient: a phone's side of an online Coliseum or Fugitif match, the part that speaks to
// the server instance's host (server/mode_host.hpp has the messages): hello on every
// connection, the checks of a begin, loaded, pings, the intake of snapshots and results, the
// next round, and the reconnect window. It draws nothing: its owner builds the round's game when
// `build_game` is asked for and shows the result. The round is followed by the room guest's own
// mirror of its mode (session/coliseum_mirror, fugitif_mirror) in the server's forms: the owner
// attaches it once built (`attach`), the client passes the go and the snapshots on to it, and the
// owner hands it the result when its views are ready for it. The mirror sends the pilot's inputs
// as a room guest's does; the client only tells it when the link holds them idle (`holds_input`).
//
// Intake (from the server only): a closed ends the session with its reason ("Connexion
// interrompue." without one); anything else of another mode or rules tag is dropped; a begin
// must be for this round or, once its result is held in a match with settings_version 1, for
// the next, with a record of options, a seat count the mode allows, exactly that many players,
// a valid track, an id (the session's once in a match) and the slot of this client's own pid;
// every other message must carry the session id and round. A snapshot goes to the mirror, whose
// form checks it whole (a Coliseum one by ColiseumOnlineSnapshot::read); a result needs one fact
// row per seat and a snapshot record (Fugitif: its result too).
//
// Reconnection: a link failure or 3 s without a word from the server during a round opens a 15 s
// window (attempts 1 s later, then every 3 s, through `reconnect`); past it the session leaves
// with "Reconnexion expirée. Le résultat confirmé reste récupérable dans la sauvegarde." when a
// round of the match had its result, else with RECONNECT_EXPIRED_NO_RESULT: a match abandoned
// before any result has nothing to recover. A failure while the round's result is held changes
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/session/match_transport.hpp"
#include "game/session/mode_mirror.hpp"
#include "game/session/mode_round.hpp"

namespace velkstra::game {

class ModeClient {
public:
    static constexpr double SILENCE_SECONDS = 3.0;
    static constexpr double RECONNECT_WINDOW = 15.0;
    static constexpr double FIRST_ATTEMPT = 1.0;
    static constexpr double NEXT_ATTEMPT = 3.0;
    static constexpr double TICK_SECONDS = 1.0 / 30.0;
    /// A hello unanswered this long goes again (the relay drops what reaches a match before its
    /// server instance has joined it).
    static constexpr double HELLO_RETRY = 2.0;
    inline static const std::string CONNECTION_LOST = "Connexion interrompue.";
    inline static const std::string RECONNECT_EXPIRED =
        "Reconnexion expirée. Le résultat confirmé reste récupérable dans la sauvegarde.";
    inline static const std::string RECONNECT_EXPIRED_NO_RESULT = "Reconnexion expirée. Aucun résultat de cette partie n’a été reçu.";

    ModeClient(MatchTransport& link, std::string mode, std::string build);
    ~ModeClient();
    ModeClient(const ModeClient&) = delete;
    ModeClient& operator=(const ModeClient&) = delete;

    // --- set by the owner ---
    std::function<void()> build_game;                       ///< the first begin: build the round's game
    std::function<void()> clear_game;                       ///< the next round's begin: free it
    std::function<void(const Record& result)> on_result;    ///< the round's result, once per round
    /// Every copy of the held round's result, the first included (the server repeats it, and a
    /// later copy may carry the XP receipt).
    std::function<void(const Record& result)> on_result_copy;
    std::function<void(const std::string& reason)> on_leave;
    std::function<void()> reconnect;                        ///< rejoin the assigned match

    // --- state ---
    MatchTransport& link;
    const std::string game_mode;
    const std::string build;
    std::string rules;
    std::string session_id;
    int round_epoch = 1;
    Record options = Record::object();
    Record members = Record::array();
    int race_count = 0;
    int slot = -1;
    std::vector<int> mapping;  ///< Coliseum: the seat shown by each local car, own seat first
    bool active = true;
    bool has_game = false;
    bool racing = false;
    bool personal_pause = false;
    bool recovering = false;
    Record final_message;  ///< the round's result once held
    std::map<int, Record> result_rounds;
    std::int64_t last_snapshot = -1;
    double clock = 0.0;
    double last_packet = 0.0;
    std::optional<double> reconnect_deadline;
    double retry_at = 0.0;
    std::string left_reason;

    /// The link (re)connected: hello, again every HELLO_RETRY until the round's game exists.
    void connected();
    void receive(const std::string& sender, const Record& message);
    void failed(const std::string& reason);
    /// Once per frame: silence, the reconnect window, pings.
    void frame(double delta);
    /// Asks for the next round while its result is held.
    void request_next();
    void leave(const std::string& reason = "");
    std::string reconnect_text(bool english = false) const;
    bool holds_result() const { return final_message.is_object(); }
    /// The driver's inputs go idle (asking for nothing): the pilot's own pause, a reconnect
    /// window, the round's result held.
    bool holds_input() const { return personal_pause || reconnect_deadline.has_value() || holds_result(); }
    /// The round as its mirror frames it: this session's id, round, rules tag and seats.
    ModeRound round() const;
    /// The round's mirror (null: none); the client keeps the link's intake and holds the
    /// mirror's inputs by `holds_input`.
    void attach(ModeMirror* mirror);
    ModeMirror* mirror() const { return mirror_; }

private:
    Record envelope(const std::string& type) const;
    bool accept_begin(const Record& message);
    void take_result(const Record& message);

    ModeMirror* mirror_ = nullptr;
    double send_clock_ = 0.0;
    double heartbeat_clock_ = 0.0;
    bool paused_before_ = false;
    bool linked_ = false;  ///< connected, until the link fails
    double hello_at_ = 0.0;
};

}  // namespace velkstra::game
