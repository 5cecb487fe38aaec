// DuelCarrier: what a Fugitif round played between two programs asks of the session that carries
// it to its peer (session/duel_session). The local player's pause and leave go through it, so
// that the peer hears them, and it tells whether the round waits for a gone peer. The round only
// tells it and asks it; the session drives the round from above through the round's own calls.
#pragma once

namespace velkstra::game {

class DuelCarrier {
public:
    virtual ~DuelCarrier() = default;

    // The local player's pause: applied and told to the peer, or asked of the host.
    virtual void request_pause(bool value) = 0;
    // The local player quits: the peer is warned and the round ends "left" with the local truck.
    virtual void leave() = 0;
    // The host waits for its gone guest: the pause can't be lifted meanwhile.
    virtual bool waiting_for_peer() const = 0;
};

}  // namespace velkstra::game
