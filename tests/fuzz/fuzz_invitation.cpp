// Fuzz target: the invitation parsers (LAN and online). Each input is parsed as a whole text,
// and also spliced into one field (picked by its first byte) of a fresh valid invitation, so the
// deeper checks (expiry, Base64, certificate armour) are reached. What parses must print back
// to a text that parses to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/lan/lan_identity.hpp"
#include "game/room/protocol.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void check(std::string_view text) {
    const Record lan = lan_identity::parse(text);
    (void)lan_identity::parse_invitation(text);
    if (lan.empty()) return;
    const std::string again = lan_identity::invitation(lan["endpoint"].get<std::string>(), lan, true);
    if (lan_identity::parse(again) != lan) std::abort();
}

std::vector<std::string> fields_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find('#', start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> valid = [] {
        const auto room = lan_identity::create();
        return fields_of(lan_identity::invitation("192.168.1.20:28909", room, true));
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    if (size == 0 || valid.size() != 5) return 0;
    std::vector<std::string> fields = valid;
    fields[data[0] % 5] = std::string(text.substr(1));
    std::string spliced = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) spliced += "#" + fields[i];
    check(spliced);
    return 0;
}
