// What the realtime link does with each text the relay sends it, from the envelope's text to the
// payload handed to its listener: the envelope read, its Base64 frame decoded, the frame read,
// the payload emitted. Three texts: a phone's input and a phone's snapshot_ack as a match
// server's instance receives them (sixty and ten a second per phone), and a packed King snapshot
// with its delivery seq as a phone receives it.
//
// Arg 0 is the general reading, every text parsed into a value (the envelope, then the whole
// frame) and the payload handed on by copy; arg 1 the relay's plain envelope and frame read in
// place, only the payload parsed, handed on by reference; arg 2 (the phone's texts, as a match
// server's instance reads them) as 1, then the payload's plain members offered to the host, which
// reads an input straight into its packet and an acknowledgement without any value built. In
// every reading the listener reads an input's packet, as the King host does.
//
// BM_LinkSendRounding: what the worker's link does to each snapshot and race_aux before it sends
// it, every number rounded to its thousandth (here the unpacked snapshot's record).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/json_depth.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/online/relay_frame.hpp"
#include "game/online/wire_codec.hpp"
#include "game/server/client_input.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

constexpr int OP_CODE = 28;
const std::string MATCH = "3f0c2a55-8d1e-4b7a-9c61-0e2d4f6a8b10.";
const std::string PHONE = "7b9e1c3d-2a4f-4e6b-8d0c-1f3a5b7c9e2d";

// An envelope as the relay writes it around a frame.
std::string envelope(const std::string& from, const Record& payload, const Record& delivery) {
    std::string frame = "{\"from\":" + records::to_json(Record(from)) + ",\"payload\":" + records::to_json(payload);
    if (!delivery.is_null()) frame += ",\"qz_delivery\":" + records::to_json(delivery);
    frame += "}";
    return records::to_json(Record{{"match_data",
                                    {{"match_id", MATCH},
                                     {"op_code", std::to_string(OP_CODE)},
                                     {"data", crypto::base64_encode(frame)},
                                     {"reliable", delivery.is_null()}}}});
}

double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

Record snapshot() {
    Record cars = Record::array();
    for (int i = 0; i < 6; ++i) {
        const double a = 2.0 + i;
        cars.push_back(Record::array({r3(std::sin(a) * 80.0), r3(1.2 + 0.1 * i), r3(std::cos(a) * 80.0), r3(std::sin(a * 0.5)),
                                      r3(std::cos(a * 0.5)), 0, 0, r3(std::cos(a) * 20.0), 0, r3(-std::sin(a) * 20.0),
                                      r3(std::sin(a * 3.0)), 1, 0, i == 2 ? 1 : 0, 0, 3, r3(0.4 * i)}));
    }
    return {{"type", "snapshot"}, {"epoch", 1}, {"tick", 240}, {"cars", cars}, {"trailer", {10.5, 0, 5, 0.7, 0.71}},
            {"holder", 2}, {"hold", 2.25}, {"clock", 8.017}};
}

const std::string& text_of(int which) {
    static const std::string input = envelope(
        PHONE,
        Record{{"type", "input"}, {"epoch", 1}, {"seq", 1234},
               {"input", {{"gas", true}, {"brake", false}, {"steering", -0.25}, {"boost", 2}}}},
        Record());
    static const std::string ack = envelope(PHONE, Record{{"type", "snapshot_ack"}, {"seq", 4321}}, Record());
    static const std::string snap = envelope("server", snapshot(), Record{{"seq", 77}});
    return which == 0 ? input : which == 1 ? ack : snap;
}

// The general reading, as the link read every text before its narrow one.
bool receive_general(const std::string& text, Signal<std::string, Record>& received) {
    if (records::nested_deeper_than(text, wire_codec::MAX_DEPTH)) return false;
    const auto parsed = records::parse_json(text, 96 * 1024);
    if (!parsed || !parsed->is_object()) return false;
    const relay_frame::MatchData data = relay_frame::read(*parsed, OP_CODE);
    if (!data.present || data.match_id != MATCH || !data.op_code || data.presence) return false;
    const auto raw = crypto::base64_decode(data.data);
    if (!raw) return false;
    auto frame = relay_frame::read_frame_general(*raw);
    if (!frame) return false;
    received.emit(frame->sender, frame->payload);
    return true;
}

bool receive_narrow(const std::string& text, Signal<const std::string&, const Record&>& received) {
    relay_frame::MatchData data;
    if (!relay_frame::read_plain(text, wire_codec::MAX_DEPTH, OP_CODE, data)) return false;
    if (!data.present || data.match_id != MATCH || !data.op_code || data.presence) return false;
    const auto raw = crypto::base64_decode(data.data);
    if (!raw) return false;
    auto frame = relay_frame::read_frame(*raw);
    if (!frame) return false;
    received.emit(frame->sender, frame->payload);
    return true;
}

// What the host keeps of a message: an input's packet, else the message's size.
std::size_t hear(const Record& message) {
    if (records::get_text(message, "type") == "input") {
        const auto input = client_input::read(message);
        return input ? static_cast<std::size_t>(input->packet.seq) : 0;
    }
    return message.size();
}

// As the worker's link offers a phone's plain payload to its host before parsing it.
bool receive_plain(const std::string& text, std::string& sender, std::size_t& heard,
                   Signal<const std::string&, const Record&>& received) {
    relay_frame::MatchData data;
    if (!relay_frame::read_plain(text, wire_codec::MAX_DEPTH, OP_CODE, data)) return false;
    if (!data.present || data.match_id != MATCH || !data.op_code || data.presence) return false;
    const auto raw = crypto::base64_decode(data.data);
    if (!raw) return false;
    relay_frame::PlainFrame frame;
    records::PlainMembers payload;
    if (relay_frame::read_plain_frame(*raw, frame) && !frame.payload.empty() && frame.payload.front() == '{' &&
        records::plain_members(frame.payload, wire_codec::MAX_DEPTH, payload) && payload.find("_qz_ack").empty()) {
        const std::string_view type = records::plain_string(payload.find("type"));
        sender.assign(frame.sender);
        client_input::ClientInput input;
        if (type == "input" && client_input::read_plain(payload, input)) {
            heard += static_cast<std::size_t>(input.packet.seq);
            return true;
        }
        if (type == "snapshot_ack") {
            heard += sender.size();
            return true;
        }
    }
    auto parsed = relay_frame::read_frame(*raw);
    if (!parsed) return false;
    received.emit(parsed->sender, parsed->payload);
    return true;
}

void receive(benchmark::State& state, int which) {
    const std::string& text = text_of(which);
    const int reading = static_cast<int>(state.range(0));
    std::size_t heard = 0;
    std::string sender;
    Signal<std::string, Record> by_copy;
    by_copy.connect([&](std::string, Record message) { heard += hear(message); });
    Signal<const std::string&, const Record&> by_reference;
    by_reference.connect([&](const std::string&, const Record& message) { heard += hear(message); });
    for (auto _ : state) {
        const bool ok = reading == 2   ? receive_plain(text, sender, heard, by_reference)
                        : reading == 1 ? receive_narrow(text, by_reference)
                                       : receive_general(text, by_copy);
        if (!ok) {
            state.SkipWithError("the text was refused");
            return;
        }
    }
    benchmark::DoNotOptimize(heard);
    state.counters["envelope_bytes"] = static_cast<double>(text.size());
}

void BM_LinkReceiveInput(benchmark::State& state) { receive(state, 0); }
void BM_LinkReceiveAck(benchmark::State& state) { receive(state, 1); }
void BM_LinkReceiveSnapshot(benchmark::State& state) { receive(state, 2); }

void BM_LinkSendRounding(benchmark::State& state) {
    const Record message = snapshot();
    std::size_t size = 0;
    for (auto _ : state) size += wire_codec::rounded(message).size();
    benchmark::DoNotOptimize(size);
}

BENCHMARK(BM_LinkSendRounding);
BENCHMARK(BM_LinkReceiveInput)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"narrow"});
BENCHMARK(BM_LinkReceiveAck)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"narrow"});
BENCHMARK(BM_LinkReceiveSnapshot)->Arg(0)->Arg(1)->ArgNames({"narrow"});

}  // namespace

BENCHMARK_MAIN();
