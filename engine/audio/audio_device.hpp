// AudioDevice: the SDL2 audio output pulling from an AudioMixer (stereo float at the mixer's
// rate). With no usable sound card it falls back to SDL's "dummy" driver, which consumes audio
// in real time without sound, so timing and capture behave the same.
#pragma once

#include <memory>
#include <string>

namespace velkstra {

class AudioMixer;

struct AudioDeviceStatus {
    bool ok = false;
    std::string reason;  // snake_case when not ok
    std::string driver;  // the SDL driver in use
};

class AudioDevice {
public:
    explicit AudioDevice(AudioMixer& mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioDeviceStatus open();
    void close();
    bool is_open() const { return device_ != 0; }
    void set_paused(bool paused);
    const std::string& driver() const { return driver_; }

    // Frames per device buffer: the latency of a new sound, and how often the sound thread wakes
    // (48 kHz: 1024 frames = 21 ms, 47 wakes a second). An open device is opened again with the
    // new size; the mixer's voices go on where they were.
    static constexpr int LOW_LATENCY_FRAMES = 1024;
    void set_period_frames(int frames);
    int period_frames() const { return period_frames_; }

private:
    AudioMixer& mixer_;
    unsigned device_ = 0;
    std::string driver_;
    bool subsystem_started_ = false;
    int period_frames_ = LOW_LATENCY_FRAMES;
    bool paused_ = false;
};

}  // namespace velkstra
