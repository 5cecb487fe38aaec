// The Fugitif duel over the room transport: the DuelLink the duel session speaks through, on the
// secure LAN link. The duel's own message names go on the wire under the room schema's
// "fugitif_*" types ("input" as "fugitif_input", "snapshot", "pause" and "result" likewise), so
// the schema checks them by their own rules and they never meet a room's King messages.
//
// The host hands out its invitation (with the room key) and accepts only links that paired with
// that key: a guest that holds only an address is refused, never served unauthenticated. A guest
// that paired and says hello is admitted at once (the key is the duel's admission), so the link
// keeps it past the room's admission window for the whole round.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/record.hpp"
#include "game/session/duel_link.hpp"

namespace velkstra::game {

class RoomTransport;

class DuelRoomLink : public DuelLink {
public:
    DuelRoomLink();
    ~DuelRoomLink() override;

    // Opens the host's end on `port` (0: any free port) bound to `address`; false when it cannot.
    bool host(std::uint16_t port, const std::string& address = "0.0.0.0");
    // Joins with a full invitation ("QZ14@…"); false when the text is no invitation or the link
    // cannot open. A bare address carries no key and is refused here.
    bool join(const std::string& invitation);
    // The invitation a guest joins with (empty before `host`).
    std::string invitation(const std::string& address) const;
    std::uint16_t port() const;
    // Polls the transport; call every fixed step before the duel session's.
    void poll();

    void send_to(const std::string& peer, const Record& message, bool reliable) override;
    void flush_realtime() override;
    void disconnect_peer(const std::string& peer) override;
    void close() override;

    // The wire name of a duel message type and back ("" for a type the duel does not speak).
    static std::string wire_type(const std::string& type);
    static std::string duel_type(const std::string& wire);

    std::string last_error;
    std::unique_ptr<RoomTransport> transport;

private:
    bool hosting_ = false;
};

}  // namespace velkstra::game
