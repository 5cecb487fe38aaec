/*
 * Carries the duel's messages over a RoomTransport, renaming types on the way out and back on the
 * way in and dropping those that neither table knows. The constructor wires the transport's
 * signals to the DuelLink callbacks. host or join then sets hosting_, which the handlers read at
 * each call to pick the host's or the guest's checks. Outgoing messages go through send_to, and
 * poll drives the transport's update.
 */
#include "game/network/duel_room_link.hpp"

#include <array>
#include <utility>

#include "engine/core/log.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/lan_link.hpp"
#include "game/lan/room_transport.hpp"

namespace velkstra::game {

namespace {
// Duel types that share a name with a room type travel renamed.
constexpr std::array<std::pair<const char*, const char*>, 4> RENAMED = {{
    {"input", "fugitif_input"},
    {"snapshot", "fugitif_snapshot"},
    {"pause", "fugitif_pause"},
    {"result", "fugitif_result"},
}};
// The one subject the duel's resume tickets are issued to: a duel has a single guest.
constexpr const char* DUEL_SUBJECT = "fugitif_duel_guest";
// These are spelled alike on both sides and pass through unchanged.
constexpr std::array<const char*, 5> OWN = {"fugitif_hello", "fugitif_welcome", "fugitif_ready", "fugitif_begin",
                                            "fugitif_leave"};
}  // namespace

// Only duel names are matched: "input" gives "fugitif_input", while "fugitif_input" itself gives
// "".
std::string DuelRoomLink::wire_type(const std::string& type) {
    for (const auto& [duel, wire] : RENAMED)
        if (type == duel) return wire;
    for (const char* own : OWN)
        if (type == own) return type;
    return "";
}

// Only wire names are matched: a bare "input" from the wire gives "", so a room message of that
// name never reaches the duel.
std::string DuelRoomLink::duel_type(const std::string& wire) {
    for (const auto& [duel, name] : RENAMED)
        if (wire == name) return duel;
    for (const char* own : OWN)
        if (wire == own) return wire;
    return "";
}

DuelRoomLink::DuelRoomLink() : transport(std::make_unique<RoomTransport>()) {
    transport->received.connect([this](std::string sender, Record message) {
        // The type must be known to be a string before get reads it as one; a malformed message is
        // dropped without a reply.
        if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) return;
        const std::string type = duel_type(message["type"].get<std::string>());
        if (type.empty()) return;
        if (hosting_) {
            // Only a link that proved the room key may speak to the duel.
            if (!transport->is_authenticated(sender)) {
                transport->disconnect_peer(sender);
                return;
            }
            // The key is the duel's whole admission (no one admits by hand, as in a room): without
            // this the link drops its guest once the room's admission window closes.
            if (type == "fugitif_hello") transport->admit_peer(sender, DUEL_SUBJECT);
        } else if (sender != transport->host_id()) {
            return;
        }
        // The handler owns its copy of the message, so the duel's name can replace the wire name
        // in place.
        message["type"] = type;
        if (on_received) on_received(sender, message);
    });
    transport->connected.connect([this](std::string peer, std::string host, std::string) {
        // Reported on the guest's side only; the peer id stands in when the signal names no host.
        if (!hosting_ && on_connected) on_connected(host.empty() ? peer : host);
    });
    transport->failed.connect([this](std::string reason) {
        if (on_failed) on_failed(reason);
    });
    transport->peer_left.connect([this](std::string peer) {
        if (on_peer_left) on_peer_left(peer);
    });
}

DuelRoomLink::~DuelRoomLink() {
    if (transport) transport->close();
}

bool DuelRoomLink::host(std::uint16_t port, const std::string& address) {
    // Set before the transport opens, so a signal raised during opening already meets the right
    // role.
    hosting_ = true;
    if (!lan_access::allowed()) {
        last_error = "LAN play is closed for the active pilot (it needs a declared age of 13 or more)";
        return false;
    }
    if (transport->host_local(port, "", address) != Status::Ok) {
        last_error = "the secure duel link could not open";
        return false;
    }
    return true;
}

bool DuelRoomLink::join(const std::string& text) {
    hosting_ = false;
    const Record parsed = lan_identity::parse(text);
    if (!parsed.is_object() || parsed.empty()) {
        last_error = "not a room invitation (an address alone cannot pair with the host)";
        return false;
    }
    if (parsed.value("key", "").empty()) {
        last_error = "the invitation carries no room key";
        return false;
    }
    if (!lan_access::allowed()) {
        last_error = "LAN play is closed for the active pilot (it needs a declared age of 13 or more)";
        return false;
    }
    const auto port = static_cast<std::uint16_t>(parsed.value("port", 0));
    // The whole parsed record goes along with the address and port, which is how the room key
    // reaches the transport.
    if (transport->join_local(parsed.value("address", ""), port, parsed) != Status::Ok) {
        last_error = "the secure duel link could not open";
        return false;
    }
    return true;
}

std::string DuelRoomLink::invitation(const std::string& address) const {
    if (!transport->link()) return "";
    // The port is read from the open link, since host may have been asked for port 0.
    return transport->local_invitation(address + ":" + std::to_string(transport->link()->port()), true);
}

std::uint16_t DuelRoomLink::port() const { return transport->link() ? transport->link()->port() : 0; }

void DuelRoomLink::poll() { transport->update(); }

void DuelRoomLink::send_to(const std::string& peer, const Record& message, bool reliable) {
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) return;
    const std::string wire = wire_type(message["type"].get<std::string>());
    if (wire.empty()) return;
    // The renaming is done on a copy, so the caller can send the same record to another peer under
    // its duel name.
    Record out = message;
    out["type"] = wire;
    transport->send_to(peer, out, reliable);
}

void DuelRoomLink::flush_realtime() { transport->flush_realtime(); }
void DuelRoomLink::disconnect_peer(const std::string& peer) { transport->disconnect_peer(peer); }
void DuelRoomLink::close() { transport->close(); }

}  // namespace velkstra::game
