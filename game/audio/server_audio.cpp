#include "game/audio/server_audio.hpp"

namespace velkstra::game {

ServerAudio::ServerAudio() : ImpactAudio("ServerAudio") {}

ServerAudio::Observer ServerAudio::attach(Node& scene) {
    ServerAudio* audio = scene.add(std::make_unique<ServerAudio>());
    return [audio](const std::vector<const RigidBody3D*>& cars) {
        audio->capture_network_impacts(cars, true);
        return audio->network_events_record();
    };
}

void ServerAudio::ready() {
    rng.set_seed(random::secure_u64());
    set_process(true);
}

}  // namespace velkstra::game
