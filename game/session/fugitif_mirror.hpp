// FugitifMirror: a guest's mirror of a Fugitif round (see mode_mirror.hpp) over a FugitifMatch
// without authority: it takes the host's duel snapshots and ends its match with the host's
// result, which must carry the match's result: the final snapshot placed at once, then the
// match finished. The match never steps there, so on every frame the bodies move toward the
// host's state — through `timed_poses` when the owner gave one and the snapshots carry the
// host's physics tick, else blended at SMOOTHING per second — and the trucks' wheels, speed and
// lamps advance (by 0 under the guest's own pause).
//
// A snapshot with a damaged physics tick (not a whole number from 0 to MAX_TICK) is refused.
// With `own_pause` set (the match server never pauses a phone) the driver's own pause replaces
// the snapshots' and the result's.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/object.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/session/mode_mirror.hpp"
#include "game/session/timed_poses.hpp"

namespace velkstra::game {

class FugitifMatch;

class FugitifMirror : public ModeMirror {
public:
    static constexpr double SMOOTHING = 25.0;
    static constexpr long long MAX_TICK = 2147483647;
    // The codec's whole-number encoding of the bodies.
    static constexpr TimedPoses::Scales SCALES{0.01, 0.01, 0.001};

    FugitifMirror(MatchTransport& transport, ModeRound round, FugitifMatch& match, std::unique_ptr<InputSource> local);

    // --- set by the owner ---
    std::unique_ptr<TimedPoses> timed_poses;
    std::function<double()> clock;       ///< seconds, for the timed poses
    std::function<bool()> own_pause;

    FugitifMatch* match() const;
    const DuelSnapshot& codec() const { return codec_; }
    void follow(double delta) override;
    // The guest's own pause: its replica stops and its trucks show idle pedals.
    void pause(bool value);

protected:
    bool restore(const Record& state) override;
    bool accepts_result(const Record& packet) const override;
    void apply_result(const Record& packet) override;
    void start_racing() override;

private:
    double now() const { return clock ? clock() : 0.0; }
    bool paused() const { return own_pause ? own_pause() : paused_; }

    Handle<FugitifMatch> match_;
    DuelSnapshot codec_;
    bool paused_ = false;
};

}  // namespace velkstra::game
