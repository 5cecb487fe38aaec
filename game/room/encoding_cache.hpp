// The encoding cache that travels with one message from the room transport down to the link,
// so the work done for one recipient is reused for the others of the same batch: the compact
// JSON bytes (made at the first send) and the LAN frame (made by the LAN link at the first send).
#pragma once

#include <cstdint>
#include <string>

namespace velkstra::game {

struct EncodingCache {
    std::int64_t private_batch = -1;  ///< the batch serial of `send_many`, -1 for a single send
    std::string bytes;                ///< compact UTF-8 JSON of the message
    std::string lan_frame;            ///< the framed bytes of the LAN link
};

}  // namespace velkstra::game
