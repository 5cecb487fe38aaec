/*
 * Folds traffic events into in-memory tallies and turns them into a report of totals and
 * percentiles. A recording call first passes the enabled flag and a fixed list of names, so the
 * maps can hold only a bounded set of keys. Websocket frames are unwrapped to find their message
 * type and then land in the same buckets as direct calls. The trace node feeds in timings on each
 * process call and logs the report when it leaves the tree.
 */
#include "game/room/traffic_metrics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/crypto/crypto.hpp"

namespace velkstra::game {

namespace {

constexpr std::array<std::string_view, 14> TYPES = {"input", "snapshot", "race_aux", "mode_packet", "begin",
                                                    "result", "pause", "lobby", "closed", "ping",
                                                    "pong", "heartbeat", "wire_capabilities", "other"};
constexpr std::array<std::string_view, 4> REASONS = {"coalesced", "backpressure", "invalid", "barrier"};
constexpr std::array<std::string_view, 6> SAMPLES = {"buffer_bytes", "snapshot_age_ms", "decode_us",
                                                     "encode_us", "frame_ms", "physics_ms"};
constexpr std::string_view SCOPE =
    "Application payload/codec/message bytes; TCP, TLS, WebSocket framing and retransmission excluded";

template <std::size_t N>
bool known(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Gives a null record, not an empty object, when the key is missing or holds something else;
// wire_type relies on that to try its second envelope key.
Record object_entry(const Record& r, std::string_view key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_object() ? *it : Record();
}

}  // namespace

TrafficMetrics::TrafficMetrics(std::optional<bool> enabled)
    : enabled_(enabled.value_or(os::has_user_arg(ARGUMENT))) {}

std::string TrafficMetrics::kind(std::string_view type_name) {
    return known(TYPES, type_name) ? std::string(type_name) : std::string("other");
}

void TrafficMetrics::record(std::string_view direction, std::string_view layer, std::string_view type_name,
                            std::int64_t count, std::int64_t recipients) {
    if (!enabled_) return;
    if (direction != "sent" && direction != "received") return;
    if (layer != "payload" && layer != "codec" && layer != "message") return;
    // A key reads like "sent:message:ping". Since kind() folds unknown types into "other", there
    // can be at most 2 x 3 x 14 = 84 buckets.
    Bucket& b = buckets_[std::string(direction) + ":" + std::string(layer) + ":" + kind(type_name)];
    b.messages += 1;
    // A negative count still adds one message but no bytes. Recipients are held to 1 to 64, so 0
    // counts as 1 and 200 as 64.
    b.bytes += std::max<std::int64_t>(0, count);
    b.recipients += std::clamp<std::int64_t>(recipients, 1, 64);
}

void TrafficMetrics::drop(std::string_view reason) {
    if (!enabled_ || !known(REASONS, reason)) return;
    drops_[std::string(reason)] += 1;
}

void TrafficMetrics::sample(std::string_view name, double value) {
    if (!enabled_ || !known(SAMPLES, name) || !std::isfinite(value)) return;
    Sample& s = samples_[std::string(name)];
    if (s.values.size() < SAMPLE_LIMIT) s.values.push_back(value);
    else s.values[s.cursor] = value;
    // The cursor also advances while the vector is filling, so after the 256th value it is back at
    // 0, the oldest entry, and overwriting starts there.
    s.cursor = (s.cursor + 1) % SAMPLE_LIMIT;
    s.count += 1;
    s.max = std::max(s.max, value);
}

// Unwraps the layers in turn: frame JSON, match_data or match_data_send, base64 text, inner JSON,
// then an optional "payload" object. A layer that fails to parse or has the wrong shape ends the
// search with "other".
std::string TrafficMetrics::wire_type(std::string_view frame_bytes) {
    const auto frame = records::parse_json(frame_bytes, 1u << 20);
    if (!frame || !frame->is_object()) return "other";
    Record data = object_entry(*frame, "match_data");
    if (data.is_null()) data = object_entry(*frame, "match_data_send");
    if (!data.is_object() || !data.contains("data") || !data["data"].is_string()) return "other";
    const auto decoded = crypto::base64_decode(data["data"].get<std::string>());
    if (!decoded) return "other";
    const auto inner = records::parse_json(*decoded, 1u << 20);
    if (!inner || !inner->is_object()) return "other";
    const Record payload = inner->contains("payload") ? (*inner)["payload"] : *inner;
    if (!payload.is_object()) return "other";
    const std::string type = records::get_text(payload, "type", "other");
    // A "qz_zip" message is counted under the type named in its "kind" field, not under its own
    // type.
    if (type == "qz_zip") return kind(records::get_text(payload, "kind", "other"));
    return kind(type);
}

void TrafficMetrics::websocket(std::string_view direction, std::string_view frame_bytes) {
    // record() checks the flag too, but its arguments are evaluated first: without this test each
    // frame would be parsed and decoded even with metrics off.
    if (!enabled_) return;
    record(direction, "message", wire_type(frame_bytes), static_cast<std::int64_t>(frame_bytes.size()));
}

Record TrafficMetrics::report(bool reset) {
    Record out = Record::object();
    out["enabled"] = enabled_;
    Record layers = Record::object();
    for (const auto& [key, b] : buckets_) layers[key] = {{"messages", b.messages}, {"bytes", b.bytes}, {"recipients", b.recipients}};
    Record samples = Record::object();
    for (const auto& [name, s] : samples_) {
        // Keeps size() - 1 below from wrapping around on an empty vector.
        if (s.values.empty()) continue;
        // Sorts a copy, because the ring's order tells the cursor which value is oldest.
        std::vector<double> sorted = s.values;
        std::sort(sorted.begin(), sorted.end());
        const double last = static_cast<double>(sorted.size() - 1);
        auto at = [&](double index) { return sorted[static_cast<std::size_t>(index)]; };
        // Percentiles pick an existing value and do not interpolate. With a full ring, last is
        // 255, giving indexes 127, 243 and 253. Observations and max cover everything since the
        // last reset, not just the window.
        samples[name] = {{"observations", s.count}, {"window", sorted.size()}, {"p50", at(std::floor(last * 0.5))},
                         {"p95", at(std::ceil(last * 0.95))}, {"p99", at(std::ceil(last * 0.99))}, {"max", s.max}};
    }
    Record drops = Record::object();
    for (const auto& [reason, n] : drops_) drops[reason] = n;
    out["layers"] = std::move(layers);
    out["samples"] = std::move(samples);
    out["drops"] = std::move(drops);
    out["scope"] = SCOPE;
    if (reset) {
        buckets_.clear();
        samples_.clear();
        drops_.clear();
    }
    return out;
}

PerformanceTrace::PerformanceTrace() : Node("PerformanceTrace") { set_process(true); }

void PerformanceTrace::process(double delta) {
    // The pointer is borrowed and may stay null; when set, the object must outlive this node's
    // exit_tree().
    if (!traffic) return;
    traffic->sample("frame_ms", delta * 1000.0);
    traffic->sample("physics_ms", (tree() ? tree()->last_physics_step_seconds() : 0.0) * 1000.0);
}

void PerformanceTrace::exit_tree() {
    if (traffic) log::line("QZ_PERFORMANCE", records::to_json(traffic->report()));
}

}  // namespace velkstra::game
