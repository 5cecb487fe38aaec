// ModeMirror: a guest's side of a Coliseum or Fugitif round, the same in shape for both modes:
// snapshots in, inputs out, over a MatchTransport (see mode_round.hpp for the packets). Its
// match never steps; it shows the host's.
//
// Only packets from the host (MatchTransport::SERVER) framed as the round's are taken. A snapshot
// counts only with a serial above the last one taken (realtime packets may arrive late or twice)
// and a state the mode's match restores; nothing is taken after the result. The result is taken
// once, when its facts name every slot of the round and it carries the final snapshot (and, for
// Fugitif, the match's result). The local pilot's input goes to the host on every change and at
// least at 30 Hz (InputCadence), numbered from 1 in each round; it is idle, asking for nothing,
// before the go, after the result and while the owner holds it (`holds_input`: the online link's
// pause, reconnect window or held result). Every guest of these modes sends its input this way.
//
// Forms: the room's packets unless the owner picks the match server's (`server_form`): there a
// snapshot is the state itself, its serial under `seq` (a number above the last one taken,
// kept cut toward zero; the mode's codec may ask it whole). A session that reads the link itself
// (the phone's online client: its hello, begin and reconnect window) takes the link's intake
// back (`release_intake`) and passes the round's packets on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/input_cadence.hpp"
#include "game/session/match_transport.hpp"
#include "game/session/mode_round.hpp"

namespace velkstra::game {

class ModeMirror {
public:
    ModeMirror(MatchTransport& transport, ModeRound round, std::unique_ptr<InputSource> local);
    virtual ~ModeMirror();
    ModeMirror(const ModeMirror&) = delete;
    ModeMirror& operator=(const ModeMirror&) = delete;

    MatchTransport& transport;
    const ModeRound round;
    bool server_form = false;

    // --- events out, set by the owner ---
    std::function<void()> on_go;
    std::function<void(const Record& result)> on_result;
    std::function<void()> on_closed;  ///< the host closed the round
    /// The owner's own reasons for idle controls, besides the round's; unset, none.
    std::function<bool()> holds_input;

    // --- state ---
    bool racing = false;
    Record result;  ///< the host's result packet once taken (null before)
    int accepted_snapshots = 0;
    std::int64_t snapshot_serial = -1;  ///< the serial of the last snapshot taken

    // Tells the host this phone is ready (once its match is built), or that it leaves.
    void loaded();
    void leave();
    void receive(const std::string& sender, const Record& packet);
    // Once per fixed step: the local pilot's input, to the host at its cadence.
    void step(double delta);
    // The local pilot's source, where it comes after the mirror (the views built on its match).
    void set_local(std::unique_ptr<InputSource> local) { local_ = std::move(local); }
    // Once per rendered frame: the link's realtime packets, then `follow`.
    void frame(double delta);
    // Moves the shown match toward the host's state (a frame without the link's flush).
    virtual void follow(double /*delta*/) {}
    // The owner's session reads the link from now on; the mirror no longer touches its intake.
    void release_intake();

protected:
    virtual bool restore(const Record& state) = 0;
    virtual bool accepts_result(const Record& packet) const;
    virtual void apply_result(const Record& packet) = 0;
    virtual void start_racing() = 0;

private:
    std::unique_ptr<InputSource> local_;
    bool owns_intake_ = true;
    InputCadence cadence_;
    std::int64_t input_seq_ = 0;
    std::uint64_t steps_ = 0;
};

}  // namespace velkstra::game
