// Fuzz target: the room message gate and the whole-message schema. Any bytes a peer can send go
// through the same calls the transport and the guest session make.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/match/slot_input.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"

using namespace velkstra;
using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Record parsed = room_schema::parse(bytes);
    if (parsed.empty()) return 0;
    const Record message = room_schema::message(parsed);
    if (message.empty()) return 0;
    const std::string pid = "0123456789abcdef0123456789abcdef";
    (void)protocol::room_message(message, pid);
    (void)protocol::room_message(parsed, pid, "fedcba9876543210fedcba9876543210");
    if (message.contains("profile")) (void)protocol::clean_profile(message["profile"]);
    if (message.contains("options")) (void)protocol::clean_options(message["options"]);
    (void)InputPacket::valid(parsed);
    return 0;
}
