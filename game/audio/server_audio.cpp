#include "game/audio/server_audio.hpp"

namespace velkstra::game {

ServerAudio::ServerAudio() : ImpactAudio("ServerAudio") {}

void ServerAudio::ready() {
    rng.set_seed(random::secure_u64());
    set_process(true);
}

}  // namespace velkstra::game
