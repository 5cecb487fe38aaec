// ColiseumAudio: the sound of one Coliseum round on a rendering device, over ModeAudio: the race
// music from the playlist bag, the engine loop of the car the camera follows, one impact sound
// and the results music after the round-end fade. One node per round: the view makes a new one
// at every round start (never where the scene is quiet) and frees it at the next.
//
// Impact rule: at most one sound per step, "impact_heavy_01" at 0.8 of the effects gain, for the
// first event (wall scrapes skipped) that involves the spectated slot, and none within 0.15 s of
// round time of the last one (`last_hit` starts at 0, so the first 0.15 s of racing are silent).
#pragma once

#include "game/audio/mode_audio.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumAudio : public ModeAudio {
public:
    static constexpr const char* ENGINE_CUE = "engine_compact_run";
    static constexpr const char* IMPACT_CUE = "impact_heavy_01";
    static constexpr double ENGINE_GAIN = 0.3;
    static constexpr double IMPACT_GAIN = 0.8;
    static constexpr double IMPACT_GAP = 0.15;
    static constexpr double TOP_PITCH_SPEED = 18.0;

    explicit ColiseumAudio(ArenaMatch& scene);

    ArenaMatch* scene = nullptr;
    double last_hit = 0.0;

    void on_impact(const std::vector<ImpactEvent>& events);
    void on_finished();
    /// The per-frame rules: pauses and the engine's pitch.
    void follow_scene();

protected:
    void enter_tree() override;
    void process(double) override { follow_scene(); }
};

}  // namespace velkstra::game
