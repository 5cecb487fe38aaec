// round_end_audio: the fade that closes a round's sound. fade_out starts, on `owner`, one fade
// that unpauses each still-existing player of the list and takes its volume to -80 dB over
// 0.45 s; when it is done it stops each still-existing player and calls `then` (when set). The
// returned fade may be killed to cancel it (the players keep the volume reached).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/node.hpp"

namespace velkstra {
class AudioStreamPlayer;
}

namespace velkstra::game::round_end_audio {

inline constexpr double FADE_SECONDS = 0.45;
inline constexpr float SILENT_DB = -80.0f;

class Fade : public Node {
public:
    Fade(const std::vector<AudioStreamPlayer*>& players, std::function<void()> then);
    /// Stops the fade where it stands; nothing more happens to the players.
    void kill();
    bool running() const { return !killed_ && !done_; }
    /// Advances the fade by `delta` seconds (the node does it every frame).
    void advance(double delta);

protected:
    void ready() override { set_process(true); }
    void process(double delta) override { advance(delta); }

private:
    std::vector<std::pair<Handle<AudioStreamPlayer>, float>> players_;
    std::function<void()> then_;
    double elapsed_ = 0.0;
    bool killed_ = false;
    bool done_ = false;
};

Fade* fade_out(Node& owner, const std::vector<AudioStreamPlayer*>& players, std::function<void()> then = {});

}  // namespace velkstra::game::round_end_audio
