// AudioStreamPlayer: a node that plays one stream at a time, not positioned in space, on a named
// bus with a volume (dB) and a pitch factor. `finished` is raised (in the frame after the voice
// ended) when a non-looping stream reaches its end; stop() raises nothing. Leaving the tree stops it.
#pragma once

#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/node.hpp"

namespace velkstra {

class AudioStreamPlayer : public Node {
public:
    explicit AudioStreamPlayer(std::string name = "AudioStreamPlayer") : Node(std::move(name)) {}

    AudioStreamRef stream;
    std::string bus = AudioMixer::MASTER;

    float volume_db() const { return volume_db_; }
    void set_volume_db(float db);
    float pitch_scale() const { return pitch_; }
    void set_pitch_scale(float pitch);
    void set_bus(const std::string& name);

    // Starts the stream from `from` seconds; false when refused (no stream, voice limit,
    // silent server, not in a tree).
    bool play(double from = 0.0);
    void stop();
    bool is_playing() const;
    bool stream_paused() const { return paused_; }
    void set_stream_paused(bool paused);
    double playback_position() const;
    VoiceId voice() const { return voice_; }

    Signal<> finished;
    void voice_ended();  // called by the audio server

protected:
    void engine_exit_tree() override { stop(); }

private:
    AudioMixer* mixer() const;
    float volume_db_ = 0.0f;
    float pitch_ = 1.0f;
    bool paused_ = false;
    VoiceId voice_ = 0;
};

}  // namespace velkstra
