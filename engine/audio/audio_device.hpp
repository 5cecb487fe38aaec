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

private:
    AudioMixer& mixer_;
    unsigned device_ = 0;
    std::string driver_;
    bool subsystem_started_ = false;
};

}  // namespace velkstra
