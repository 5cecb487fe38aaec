/*
 * Runs an SDL output device whose callback has the mixer fill each buffer. open starts SDL's audio
 * subsystem and then the device, and close undoes them in reverse; set_period_frames replaces only
 * the device and leaves the subsystem running. The callback holds a plain pointer to the mixer, so
 * the mixer must outlive the open device.
 */
#include "engine/audio/audio_device.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/log.hpp"

namespace velkstra {
namespace {

void callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(user);
    // SDL gives the length in bytes and a stereo float frame takes 8, so 8192 bytes are 1024
    // frames.
    mixer->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

// What the device is asked for: the mixer's rate, stereo floats, one period of `frames`.
SDL_AudioSpec wanted(AudioMixer& mixer, int frames) {
    SDL_AudioSpec want{};
    want.freq = mixer.sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames);
    want.callback = callback;
    want.userdata = &mixer;
    return want;
}

}  // namespace

AudioDevice::AudioDevice(AudioMixer& mixer) : mixer_(mixer) {}
AudioDevice::~AudioDevice() { close(); }

AudioDeviceStatus AudioDevice::open() {
    if (device_) return {true, {}, driver_};
    SDL_AudioSpec want = wanted(mixer_, period_frames_);
    auto try_open = [&]() -> bool {
        SDL_AudioSpec have{};
        // The final 0 allows no change of format: SDL converts for the hardware, and the callback
        // still sees the mixer's rate and stereo floats.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return device_ != 0;
    };
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    subsystem_started_ = ok;
    if (ok) ok = try_open();
    if (!ok) {
        // No sound card (servers, CI): the dummy driver keeps the same timing, silently.
        if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_started_ = false;
        // The driver is picked when the subsystem starts, so the hint works only because the first
        // attempt was shut down above.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            subsystem_started_ = true;
            ok = try_open();
        }
    }
    if (!ok) {
        log::warning(std::string("audio device unavailable: ") + SDL_GetError());
        close();
        return {false, "device_unavailable", {}};
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    paused_ = false;
    // SDL opens a device paused; this starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
    return {true, {}, driver_};
}

void AudioDevice::close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystem_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_started_ = false;
    }
}

void AudioDevice::set_period_frames(int frames) {
    frames = std::clamp(frames, 256, 8192);
    if (frames == period_frames_) return;
    period_frames_ = frames;
    // With no device open the size is just stored, for open to use.
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_AudioSpec want = wanted(mixer_, period_frames_);
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        log::warning(std::string("audio device lost on a new buffer size: ") + SDL_GetError());
        return;
    }
    // The replacement also begins paused, so the earlier pause state is applied to it.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
}

void AudioDevice::set_paused(bool paused) {
    paused_ = paused;
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace velkstra
