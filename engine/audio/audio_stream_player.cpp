#include "engine/audio/audio_stream_player.hpp"

#include <cmath>

#include "engine/audio/audio_server.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra {

AudioMixer* AudioStreamPlayer::mixer() const { return tree() ? &tree()->service<AudioServer>().mixer() : nullptr; }

void AudioStreamPlayer::set_volume_db(float db) {
    if (std::isnan(db)) return;
    // The voice plays at the player's level from its start: the same level again (a mix that
    // holds still, set every frame) needs no trip to the mixer, whose lock the sound thread shares.
    if (db == volume_db_) return;
    volume_db_ = db;
    if (voice_) if (AudioMixer* m = mixer()) m->set_voice_volume_db(voice_, db);
}

void AudioStreamPlayer::set_pitch_scale(float pitch) {
    if (!std::isfinite(pitch) || pitch <= 0.0f) return;
    if (pitch == pitch_) return;
    pitch_ = pitch;
    if (voice_) if (AudioMixer* m = mixer()) m->set_voice_pitch(voice_, pitch);
}

void AudioStreamPlayer::set_bus(const std::string& name) {
    bus = name;
    if (voice_) if (AudioMixer* m = mixer()) m->set_voice_bus(voice_, name);
}

bool AudioStreamPlayer::play(double from) {
    if (!tree() || !stream) return false;
    stop();
    voice_ = tree()->service<AudioServer>().start(*this, stream, bus, volume_db_, pitch_, from);
    paused_ = false;
    return voice_ != 0;
}

void AudioStreamPlayer::stop() {
    if (!voice_) return;
    if (AudioMixer* m = mixer()) m->stop(voice_);
    voice_ = 0;
    paused_ = false;
}

bool AudioStreamPlayer::is_playing() const {
    const AudioMixer* m = mixer();
    return voice_ && m && m->is_playing(voice_);
}

void AudioStreamPlayer::set_stream_paused(bool paused) {
    paused_ = paused;
    if (voice_) if (AudioMixer* m = mixer()) m->set_voice_paused(voice_, paused);
}

double AudioStreamPlayer::playback_position() const {
    const AudioMixer* m = mixer();
    return voice_ && m ? m->voice_position(voice_) : 0.0;
}

void AudioStreamPlayer::voice_ended() {
    voice_ = 0;
    finished.emit();
}

}  // namespace velkstra
