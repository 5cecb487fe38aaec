/*
 * Keeps a handle and a starting volume for each player, so one clock ramps them all and they reach
 * silence in the same frame.
 */
#include "game/audio/round_end_audio.hpp"

#include <algorithm>

#include "engine/audio/audio_stream_player.hpp"

namespace velkstra::game::round_end_audio {

Fade::Fade(const std::vector<AudioStreamPlayer*>& players, std::function<void()> then)
    : Node("RoundEndFade"), then_(std::move(then)) {
    for (AudioStreamPlayer* p : players) {
        if (!p) continue;
        p->set_stream_paused(false);
        players_.emplace_back(Handle<AudioStreamPlayer>(p), p->volume_db());
    }
}

void Fade::kill() {
    killed_ = true;
    queue_free();
}

void Fade::advance(double delta) {
    // kill() only queues the removal, so this check keeps a later frame from moving the volumes
    // again.
    if (!running()) return;
    elapsed_ += delta;
    const double u = std::clamp(elapsed_ / FADE_SECONDS, 0.0, 1.0);
    // The ramp is linear in decibels: from -10 dB, half the time gives -45 dB.
    for (auto& [handle, from] : players_)
        if (AudioStreamPlayer* p = handle.get()) p->set_volume_db(static_cast<float>(from + (SILENT_DB - from) * u));
    if (u < 1.0) return;
    done_ = true;
    for (auto& [handle, from] : players_)
        if (AudioStreamPlayer* p = handle.get()) p->stop();
    // done_ is already set, so re-entering advance() from here returns at once.
    if (then_) then_();
    queue_free();
}

Fade* fade_out(Node& owner, const std::vector<AudioStreamPlayer*>& players, std::function<void()> then) {
    return owner.add(std::make_unique<Fade>(players, std::move(then)));
}

}  // namespace velkstra::game::round_end_audio
