// ServerAudio: the dedicated server's silent impact observer. It plays nothing; it only fills
// the ring of impacts that the room replication relays to the clients. Its clock runs by the
// frame time of every frame, and its sequence numbers keep growing over the whole match.
#pragma once

#include <functional>
#include <vector>

#include "game/audio/impact_audio.hpp"

namespace velkstra::game {

class ServerAudio : public ImpactAudio {
public:
    /// What a match server runs after each step: observes its cars' contacts (by slot) and
    /// answers the ring of cues a snapshot carries, or null when the ring is the one it answered
    /// last (most steps hear nothing, and the caller need not compare the ring it keeps).
    /// The answer stays valid until the next call.
    using Observer = std::function<const Record*(const std::vector<const RigidBody3D*>& cars)>;

    ServerAudio();

    /// Adds a ServerAudio under `scene` (the match it listens to) and returns its observer.
    static Observer attach(Node& scene);

protected:
    void ready() override;
    void process(double delta) override { clock += delta; }
};

}  // namespace velkstra::game
