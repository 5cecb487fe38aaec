/*
 * Drives one ModeAudio kit from a match in two ways. Match signals, connected once in ready(),
 * fire the defence cue, the horn and the results music, while step() polls the match each frame
 * for what changes continuously: the pause state of the engine and music, and the engine's pitch.
 * Once the results have started, step() no longer touches either pause state.
 */
#include "game/fugitif_view/fugitif_audio.hpp"

#include <algorithm>

#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/clock.hpp"
#include "game/audio/mode_audio.hpp"
#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {

FugitifAudio::FugitifAudio(FugitifMatch& match) : Node("FugitifAudio"), match_(match) {
    auto made = std::make_unique<ModeAudio>("FugitifSound", std::vector<std::string>{"music", "engine", "fx", "horn"},
                                            ModeAudio::RepeatGuard::BringFarEnd);
    made->may_draw = [this] { return match_.result().empty(); };
    kit = add(std::move(made));
    set_process(true);
}

FugitifAudio::~FugitifAudio() = default;

// Linear from 0.72 at rest to 1.4 at 15 m/s, and flat beyond: 7.5 m/s gives t = 0.5 and a pitch of
// 1.06.
double FugitifAudio::engine_pitch(double speed) {
    const double t = std::clamp(speed / 15.0, 0.0, 1.0);
    return 0.72 + (1.4 - 0.72) * t;
}

void FugitifAudio::ready() {
    // A second ready() would connect each signal again and double every cue.
    if (started_) return;
    started_ = true;
    match_.defense_started.connect(this, [this](int slot, const std::string& kind) { on_defense(slot, kind); });
    match_.truck_ejected.connect(this, [this](int slot) { on_ejected(slot); });
    match_.finished.connect(this, [this](const Record&) { on_finished(); });
    kit->play("engine", "engine_truck_run", kit->gain_fx() * 0.32);
    kit->next_song();
}

void FugitifAudio::on_defense(int, const std::string& kind) {
    kit->play("fx", kind == "brake" ? "truck_air_brake" : "truck_swerve", kit->gain_fx());
}

void FugitifAudio::on_ejected(int slot) {
    if (slot != match_.local_slot()) return;
    const std::int64_t now = clock_ms ? clock_ms() : static_cast<std::int64_t>(clock::monotonic_usec() / 1000);
    // A gap of exactly 600 is still refused. Starting last_horn at -1000 lets the first horn sound
    // even when the clock reads 0.
    if (now - last_horn <= HORN_GAP_MS) return;
    last_horn = now;
    kit->play("horn", "truck_horn", kit->gain_fx());
}

void FugitifAudio::on_finished() { kit->start_results({"engine", "music"}); }

void FugitifAudio::step() {
    if (AudioStreamPlayer* engine = kit->player("engine")) {
        if (!kit->results_started()) engine->set_stream_paused(match_.paused() || match_.waiting() || match_.countdown() > 0.0);
        const int slot = match_.local_slot();
        // The local slot can be out of range or its rig without a tractor; the pitch then keeps
        // its last value.
        if (slot >= 0 && slot < match_.rig_count() && match_.rigs()[static_cast<std::size_t>(slot)]->tractor)
            engine->set_pitch_scale(static_cast<float>(engine_pitch(match_.rigs()[static_cast<std::size_t>(slot)]->tractor->linear_velocity().length())));
    }
    if (AudioStreamPlayer* music = kit->player("music"); music && !kit->results_started()) music->set_stream_paused(match_.paused());
}

}  // namespace velkstra::game
