// AudioServer: the per-tree audio service, owning the mixer and (once open_device() is called)
// the output device. Three modes:
//   Manual: nothing pulls the mixer but whoever calls mixer().mix() (tests, headless tools);
//   Device: the SDL device pulls it (open_device(); falls back to the dummy driver);
//   Silent: the dedicated server: every play is refused at once, nothing is mixed.
// Each frame it raises the `finished` signal of players whose voice ended. Marks are process
// flags other code sets once (e.g. that the master limiter was added).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/audio_device.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra {

class AudioStreamPlayer;

class AudioServer : public TreeService {
public:
    enum class Mode { Manual, Device, Silent };
    explicit AudioServer(SceneTree& tree);
    ~AudioServer() override;

    AudioMixer& mixer() { return mixer_; }
    Mode mode() const { return mode_; }
    AudioDeviceStatus open_device();
    void set_silent();
    // Pauses the device while the app is in the background.
    void set_device_paused(bool paused);
    // Whether a new sound must start at once (a round: AudioDevice::LOW_LATENCY_FRAMES) or may
    // wait a longer device buffer, which wakes the sound thread half as often (menus, where music
    // plays and a click may come 43 ms late). Kept for a device opened later.
    static constexpr int RELAXED_FRAMES = 2048;
    void set_low_latency(bool on);
    bool low_latency() const { return low_latency_; }

    bool has_mark(const std::string& mark) const { return marks_.count(mark) != 0; }
    void set_mark(const std::string& mark) { marks_.insert(mark); }

    // Players register the voice they start, to hear of its end.
    VoiceId start(AudioStreamPlayer& player, const AudioStreamRef& stream, const std::string& bus, float volume_db,
                  float pitch, double from);
    void frame_end(double delta) override;

private:
    AudioMixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    Mode mode_ = Mode::Manual;
    bool low_latency_ = true;
    std::set<std::string> marks_;
    std::map<VoiceId, ObjectId> owners_;
};

}  // namespace velkstra
