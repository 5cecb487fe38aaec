/*
 * Forwards what the link receives to `deliver` from construction to destruction; the link must
 * outlive this object, whose destructor still uses it.
 */
#include "game/online/online_match_transport.hpp"

namespace velkstra::game {

OnlineMatchTransport::OnlineMatchTransport(RealtimeMatchLink& link) : link_(link) {
    connection_ = link_.received.connect([this](const std::string& sender, const Record& packet) { deliver(sender, packet); });
}

OnlineMatchTransport::~OnlineMatchTransport() { link_.received.disconnect(connection_); }

}  // namespace velkstra::game
