// ServerAudio: the dedicated server's silent impact observer. It plays nothing; it only fills
// the ring of impacts that the room replication relays to the clients. Its clock runs by the
// frame time of every frame, and its sequence numbers keep growing over the whole match.
#pragma once

#include "game/audio/impact_audio.hpp"

namespace velkstra::game {

class ServerAudio : public ImpactAudio {
public:
    ServerAudio();

protected:
    void ready() override;
    void process(double delta) override { clock += delta; }
};

}  // namespace velkstra::game
