// Fuzz target: the secure link's receive path (control packets of the pairing handshake, LAN
// frames, budgets) on a host link state at a stage picked by the first byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "game/lan/lan_access.hpp"
#include "game/lan/lan_link.hpp"

namespace velkstra::game {

struct LanLinkProbe {
    static void feed(LanLink& host, std::uint8_t stage, std::string_view packet) {
        auto link = std::make_unique<LanLink::Link>();
        link->id = "2";
        link->peer = 0;  // no channel peer: whatever the link answers goes nowhere
        link->address = "127.0.0.1";
        link->deadline = 1e18;
        static constexpr const char* STAGES[] = {"offer", "confirm", "ready"};
        link->stage = STAGES[stage % 3];
        link->server_nonce = std::string(64, 'a');
        link->client_nonce = std::string(64, 'b');
        link->transcript = std::string(64, 'c');
        link->authenticated = link->stage == "ready";
        LanLink::Link& raw = *link;
        host.links_["2"] = std::move(link);
        host.on_receive(raw, packet);
        host.links_.clear();
    }
};

}  // namespace velkstra::game

using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lan_access::Override access{[] { return true; }, [] { return 0u; }};
    static LanLink host;
    static const bool opened = host.open_host(0, "", "127.0.0.1") == velkstra::Status::Ok;
    if (!opened || size < 2) return 0;
    LanLinkProbe::feed(host, data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
