// Fuzz target: the invitation parsers (LAN and online) and the round trip of what they accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/lan/lan_identity.hpp"
#include "game/room/protocol.hpp"

using namespace velkstra;
using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Record lan = lan_identity::parse(text);
    (void)protocol::parse_invitation(text);
    if (!lan.empty()) {
        // What parses must print back to a text that parses to the same record.
        const std::string again = lan_identity::invitation(lan["endpoint"].get<std::string>(), lan, true);
        if (lan_identity::parse(again) != lan) std::abort();
    }
    return 0;
}
