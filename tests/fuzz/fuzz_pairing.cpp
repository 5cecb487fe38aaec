// Fuzz target: the secure link's receive path (control packets of the pairing handshake, LAN
// frames, budgets) on a host link state at a stage picked by the first byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/lan/lan_access.hpp"
#include "game/lan/lan_link.hpp"

namespace velkstra::game {

struct LanLinkProbe {
    static void feed(LanLink& host, std::uint8_t stage, std::string_view packet) { host.feed_probe(stage, packet); }
};

}  // namespace velkstra::game

using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lan_access::Override access{[] { return true; }, [] { return 0u; }};
    static LanLink host;
    static const bool opened = host.open_host(0, "", "127.0.0.1") == Status::Ok;
    if (!opened || size < 2) return 0;
    LanLinkProbe::feed(host, data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
