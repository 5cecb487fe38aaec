#include "game/audio/server_audio.hpp"

namespace velkstra::game {

ServerAudio::ServerAudio() : ImpactAudio("ServerAudio") {}

ServerAudio::Observer ServerAudio::attach(Node& scene) {
    ServerAudio* audio = scene.add(std::make_unique<ServerAudio>());
    // The ring changes only when an impact is heard, a few times a second at most: its record is
    // made again then, not at each of the 60 steps a second that ask for it.
    return [audio, seen = std::uint64_t{0}, cues = Record::array()](const std::vector<const RigidBody3D*>& cars) mutable -> const Record* {
        audio->capture_network_impacts(cars, true);
        if (audio->network_events_version == seen) return nullptr;
        seen = audio->network_events_version;
        cues = audio->network_events_record();
        return &cues;
    };
}

void ServerAudio::ready() {
    rng.set_seed(random::secure_u64());
    set_process(true);
}

}  // namespace velkstra::game
