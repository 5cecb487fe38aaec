/*
 * Adapts the private room transport to the room link interface: each call is handed straight to
 * `backend`, and its four signals are emitted again as the link's own. The constructor sets the
 * route and connects the signals before it returns, so a later `open` already has somewhere to
 * report to.
 */
#include "game/network/private_room_link.hpp"

#include "game/online/private_room_transport.hpp"
#include "game/room/online_endpoint.hpp"

namespace velkstra::game {

PrivateRoomLink::PrivateRoomLink(std::shared_ptr<TrafficMetrics> traffic) : OnlineRoomLink("PrivateRoomLink") {
    auto made = std::make_unique<PrivateRoomTransport>();
    const online_config::Route route = online_endpoint::route();
    made->scheme = route.ws;
    made->host = route.host;
    made->port = route.port;
    made->traffic = std::move(traffic);
    // `add` takes ownership of the transport and `backend` is only a borrowed pointer to it, so
    // nothing here deletes it. The route and traffic metrics are set beforehand, while `made`
    // still holds the object.
    backend = add(std::move(made));
    backend->connected.connect(this, [this](std::string own, std::string host, std::string key) { connected.emit(own, host, key); });
    backend->received.connect(this, [this](std::string sender, Record message) { received.emit(sender, message); });
    backend->peer_left.connect(this, [this](std::string peer) { peer_left.emit(peer); });
    backend->failed.connect(this, [this](std::string reason) { failed.emit(reason); });
}

void PrivateRoomLink::install() {
    // A factory already in place is kept, so calling this again changes nothing.
    if (!OnlineRoomLink::factory)
        OnlineRoomLink::factory = [](std::shared_ptr<TrafficMetrics> traffic) { return std::make_unique<PrivateRoomLink>(std::move(traffic)); };
}

void PrivateRoomLink::open(std::string_view endpoint, bool create, std::string_view key) { backend->open(endpoint, create, key); }

bool PrivateRoomLink::send_to(const std::string& recipient, const Record& message, bool reliable, Record& encoded) {
    return backend->send_to(recipient, message, reliable, encoded);
}

bool PrivateRoomLink::send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable, Record& encoded) {
    return backend->send_many(recipients, message, reliable, encoded);
}

void PrivateRoomLink::disconnect_peer(const std::string& peer) { backend->disconnect_peer(peer); }
void PrivateRoomLink::close() { backend->close(); }
std::string PrivateRoomLink::invitation_endpoint() const { return backend->invitation_endpoint; }

}  // namespace velkstra::game
