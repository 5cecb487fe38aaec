// Fuzz target: an incoming realtime text through the wire codec, as a client receives it (the
// size and depth bounds, the JSON parse, strict Base64, the bounded inflate, the message check).
// The first byte picks what the rest is: 0 the whole received text; 1 a zlib stream carried in
// an otherwise valid frame (its size from the next two bytes); 2 a message that must survive
// encode then receive unchanged (unless it is itself a frame).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/online/wire_codec.hpp"

using namespace velkstra;
using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: (void)wire_codec::receive(rest); break;
        case 1: {
            if (rest.size() < 2) return 0;
            const unsigned announced = (static_cast<unsigned char>(rest[0]) << 8) | static_cast<unsigned char>(rest[1]);
            const Record frame{{"type", "qz_zip"},
                               {"codec", wire_codec::NAME},
                               {"kind", "snapshot"},
                               {"size", announced},
                               {"data", crypto::base64_encode(rest.substr(2))}};
            const Record message = wire_codec::decode(frame);
            if (!message.empty() && records::get_text(message, "type") != "snapshot") std::abort();
            break;
        }
        default: {
            const auto message = wire_codec::parse(rest);
            if (!message || records::get_text(*message, "type") == wire_codec::FRAME_TYPE) return 0;
            const std::string plain = records::canonical_json(*message);
            const Record back = wire_codec::receive(wire_codec::encode(*message, plain));
            // What was sent, plain or compressed, must come back as the same message.
            if (plain.size() <= wire_codec::MAX_FRAME_BYTES && records::canonical_json(back) != plain) std::abort();
            break;
        }
    }
    return 0;
}
