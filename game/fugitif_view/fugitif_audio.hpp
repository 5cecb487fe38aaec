// FugitifAudio: the sound of a Fugitif match that renders: the race music from a no-repeat bag,
// the truck's engine loop pitched by the local tractor's speed, a cue when any truck starts a
// defence (an air brake for "brake", a swerve for the boost), a horn when the local truck throws
// a pursuer off (at most one per 600 ms of wall time), and after the round the results music once
// the engine and music have faded. Effects and the horn keep sounding through a pause; the engine
// is silent while paused, waiting or counting down; the music pauses with the match.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/node.hpp"

namespace velkstra::game {

class FugitifMatch;
class ModeAudio;

class FugitifAudio : public Node {
public:
    static constexpr std::int64_t HORN_GAP_MS = 600;

    explicit FugitifAudio(FugitifMatch& match);
    ~FugitifAudio() override;

    ModeAudio* kit = nullptr;
    std::int64_t last_horn = -1000;
    // Monotonic milliseconds; the system clock when unset (tests set it).
    std::function<std::int64_t()> clock_ms;

    static double engine_pitch(double speed);
    void on_defense(int slot, const std::string& kind);
    void on_ejected(int slot);
    void on_finished();
    void step();

protected:
    // After the sound kit's players exist (children are ready first).
    void ready() override;
    void process(double) override { step(); }

private:
    FugitifMatch& match_;
    bool started_ = false;
};

}  // namespace velkstra::game
