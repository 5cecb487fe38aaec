/*
 * Connects players to the mixer and reports back when their voices end. start plays a stream and
 * records which player owns the voice; frame_end collects finished voices, tells their owners and
 * stops voices whose owner no longer exists. Owners are kept as object ids, not pointers, so a
 * destroyed player is noticed at lookup.
 */
#include "engine/audio/audio_server.hpp"

#include "engine/audio/audio_stream_player.hpp"

namespace velkstra {

AudioServer::AudioServer(SceneTree&) {}

AudioServer::~AudioServer() {
    // The device callback uses mixer_, so output stops before the members are destroyed.
    if (device_) device_->close();
}

AudioDeviceStatus AudioServer::open_device() {
    if (mode_ == Mode::Silent) return {false, "silent", {}};
    if (!device_) device_ = std::make_unique<AudioDevice>(mixer_);
    // Set before open, so the device is opened once with the right size.
    device_->set_period_frames(low_latency_ ? AudioDevice::LOW_LATENCY_FRAMES : RELAXED_FRAMES);
    const AudioDeviceStatus s = device_->open();
    if (s.ok) mode_ = Mode::Device;
    return s;
}

void AudioServer::set_silent() {
    if (device_) device_->close();
    mixer_.stop_all();
    // With the owners forgotten, players are not told that these voices ended.
    owners_.clear();
    mode_ = Mode::Silent;
}

void AudioServer::set_device_paused(bool paused) {
    if (device_) device_->set_paused(paused);
}

void AudioServer::set_low_latency(bool on) {
    low_latency_ = on;
    if (device_) device_->set_period_frames(on ? AudioDevice::LOW_LATENCY_FRAMES : RELAXED_FRAMES);
}

VoiceId AudioServer::start(AudioStreamPlayer& player, const AudioStreamRef& stream, const std::string& bus, float volume_db,
                           float pitch, double from) {
    if (mode_ == Mode::Silent) return 0;
    const VoiceId id = mixer_.play(stream, bus, volume_db, pitch, from);
    if (id) owners_[id] = player.instance_id();
    return id;
}

void AudioServer::frame_end(double) {
    for (const VoiceId id : mixer_.take_finished()) {
        const auto it = owners_.find(id);
        // A voice played directly on the mixer has no owner here.
        if (it == owners_.end()) continue;
        const ObjectId owner = it->second;
        owners_.erase(it);
        // The id check skips a player that has meanwhile moved on to another voice.
        if (auto* p = dynamic_cast<AudioStreamPlayer*>(Object::from_id(owner)); p && p->voice() == id) p->voice_ended();
    }
    // Voices stopped by hand never finish: forget owners whose voice is gone.
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (!Object::from_id(it->second)) {
            mixer_.stop(it->first);
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace velkstra
