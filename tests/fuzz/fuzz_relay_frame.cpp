// Fuzz target: the realtime link's narrow readings against the parser on any bytes. Whatever the
// narrow reader reads must be what the parser reads; what it declines, the parser judges. The
// first byte picks the reading: 0 an object's members, 1 a relay envelope's match data, 2 a
// frame (sender, payload, delivery), 3 a phone's input (its packet and epoch).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/json_depth.hpp"
#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"
#include "game/online/relay_frame.hpp"
#include "game/online/wire_codec.hpp"
#include "game/server/client_input.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void members(std::string_view text) {
    records::PlainMembers read;
    if (!records::plain_members(text, wire_codec::MAX_DEPTH, read)) return;
    const auto parsed = records::parse_json(text);
    if (!parsed || !parsed->is_object() || records::nested_deeper_than(text, wire_codec::MAX_DEPTH)) std::abort();
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < read.count; ++i) {
        const std::string_view key = read.members[i].key;
        keys.insert(key);
        const auto value = records::parse_json(read.find(key));
        if (!value || records::to_json(*value) != records::to_json(records::field(*parsed, key))) std::abort();
    }
    if (keys.size() != parsed->size()) std::abort();
}

void envelope(std::string_view text) {
    relay_frame::MatchData narrow;
    if (!relay_frame::read_plain(text, wire_codec::MAX_DEPTH, 28, narrow)) return;
    const auto parsed = records::parse_json(text);
    if (!parsed || !parsed->is_object() || records::nested_deeper_than(text, wire_codec::MAX_DEPTH)) std::abort();
    const relay_frame::MatchData general = relay_frame::read(*parsed, 28);
    if (narrow.present != general.present || narrow.match_id != general.match_id || narrow.op_code != general.op_code ||
        narrow.presence != general.presence || narrow.data != general.data)
        std::abort();
}

void frame(std::string_view text) {
    const auto narrow = relay_frame::read_frame(text);
    const auto general = relay_frame::read_frame_general(text);
    if (narrow.has_value() != general.has_value()) std::abort();
    if (!narrow) return;
    if (narrow->sender != general->sender || records::to_json(narrow->payload) != records::to_json(general->payload) ||
        narrow->delivery.has_value() != general->delivery.has_value())
        std::abort();
    if (narrow->delivery && records::to_json(*narrow->delivery) != records::to_json(*general->delivery)) std::abort();
}

void input(std::string_view text) {
    records::PlainMembers members;
    if (!records::plain_members(text, wire_codec::MAX_DEPTH, members)) return;
    client_input::ClientInput narrow;
    if (!client_input::read_plain(members, narrow)) return;
    const auto parsed = records::parse_json(text);
    if (!parsed) std::abort();
    const auto general = client_input::read(*parsed);
    if (!general || general->epoch != narrow.epoch || general->packet.seq != narrow.packet.seq) std::abort();
    const SlotInput& a = general->packet.input;
    const SlotInput& b = narrow.packet.input;
    // The same bits: a steering of -0.0 and one of 0 are not the same reading.
    if (!(a == b) || std::signbit(a.drive.steer) != std::signbit(b.drive.steer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: members(rest); break;
        case 1: envelope(rest); break;
        case 2: frame(rest); break;
        default: input(rest); break;
    }
    return 0;
}
