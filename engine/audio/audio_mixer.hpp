// AudioMixer: voices mixed into named buses, buses into the master bus, the master into the
// output. Pure computation behind one mutex: the device callback calls mix(), the game thread
// changes buses and voices; tests call mix() directly.
//
// Per block: each playing voice is resampled (linear, by pitch x stream rate / output rate),
// scaled by its volume and added to its bus (an unknown bus name means the master). Buses are
// then processed from the last to the first: the bus volume and mute apply, then its effects in
// order (hard limiter, capture), and the result is added to its send bus (the master when the
// send is unknown or not an earlier bus). The master's output is clamped to full scale, so the
// device never receives a sample beyond ±1.
//
// The hard limiter has an instant attack (a block never exceeds its ceiling) and a smooth
// release. At most `max_voices` play at once: a play beyond that is refused, not stolen.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_capture.hpp"
#include "engine/audio/audio_stream.hpp"

namespace velkstra {

using VoiceId = std::uint64_t;

class AudioMixer {
public:
    static constexpr const char* MASTER = "Master";
    explicit AudioMixer(int sample_rate = 48000, int max_voices = 32);
    ~AudioMixer();

    int sample_rate() const { return sample_rate_; }
    int max_voices() const { return max_voices_; }

    // --- buses (index 0 is "Master") ---
    int bus_count() const;
    // Appends a bus sending to the master; returns its index (the existing one for a known name).
    int add_bus(const std::string& name);
    int bus_index(const std::string& name) const;  // -1 when absent
    std::string bus_name(int index) const;
    void set_bus_volume_db(int bus, float db);
    float bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    void set_bus_send(int bus, const std::string& target);
    // Effects, applied in the order added.
    bool add_limiter(int bus, float ceiling_db);
    std::shared_ptr<AudioCapture> add_capture(int bus, int capacity_frames);
    // Removes a capture added by add_capture; false when the bus does not hold it.
    bool remove_capture(int bus, const std::shared_ptr<AudioCapture>& capture);
    int effect_count(int bus) const;
    bool has_limiter(int bus) const;

    // --- voices ---
    // 0 when refused (no stream, voice limit reached).
    VoiceId play(const AudioStreamRef& stream, const std::string& bus = MASTER, float volume_db = 0.0f, float pitch = 1.0f,
                 double from_seconds = 0.0);
    void stop(VoiceId voice);
    void stop_all();
    bool is_playing(VoiceId voice) const;
    void set_voice_volume_db(VoiceId voice, float db);
    void set_voice_pitch(VoiceId voice, float pitch);
    void set_voice_paused(VoiceId voice, bool paused);
    void set_voice_bus(VoiceId voice, const std::string& bus);
    double voice_position(VoiceId voice) const;  // seconds into the stream
    int active_voices() const;
    // Voices that reached the end of their stream since the last call.
    std::vector<VoiceId> take_finished();

    // --- output ---
    void mix(float* stereo_out, int frames);

private:
    struct Voice;
    struct Bus;
    void mix_voice(Voice& v, float* bus_buffer, int frames);
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;

    mutable std::mutex mutex_;
    int sample_rate_;
    int max_voices_;
    std::vector<std::unique_ptr<Bus>> buses_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<VoiceId> finished_;
    VoiceId next_id_ = 1;
    std::vector<float> scratch_;
};

// Decibels to a linear gain and back (-inf dB for silence).
float db_to_linear(float db);
float linear_to_db(float linear);

}  // namespace velkstra
