// OnlineRoomLink: the link of a private online room as the room transport drives it, with the same
// four signals as the transport itself. The online folder's transport stands behind it; the room
// session plugs it in through `factory`, since the LAN side may not include the online folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/room/traffic_metrics.hpp"

namespace velkstra::game {

class OnlineRoomLink : public Node {
public:
    using Node::Node;

    Signal<std::string, std::string, std::string> connected;  ///< own id, host id, room key
    Signal<std::string, Record> received;
    Signal<std::string> peer_left;
    Signal<std::string> failed;

    virtual void open(std::string_view endpoint, bool create, std::string_view key) = 0;
    /// `encoded`: shared by the sends of one batch, so the text is made once.
    virtual bool send_to(const std::string& recipient, const Record& message, bool reliable, Record& encoded) = 0;
    virtual bool send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable, Record& encoded) = 0;
    virtual void disconnect_peer(const std::string& peer) = 0;
    virtual void close() = 0;
    /// The room's invitation endpoint once connected, "" before.
    virtual std::string invitation_endpoint() const = 0;

    /// Makes the link of one online open, counting into `traffic`; unset: no online rooms here.
    static std::function<std::unique_ptr<OnlineRoomLink>(std::shared_ptr<TrafficMetrics> traffic)> factory;
};

}  // namespace velkstra::game
