// Traffic metrics: what the multiplayer transports send and receive, what they drop, and a few
// timing and size samples, turned into one TrafficReport with percentiles. Costs nothing unless
// the program was started with "--qz-net-metrics": without it every recording call returns at
// once. Only the fixed vocabulary below is counted; anything else is ignored (unknown message
// types count as "other").
//
// TrafficReport: {"enabled", "layers": {"<direction>:<layer>:<type>": {messages, bytes,
// recipients}}, "samples": {name: {observations, window, p50, p95, p99, max}}, "drops":
// {reason: count}, "scope": text}. Sample rings keep the last 256 values per name.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game {

class TrafficMetrics {
public:
    static constexpr std::size_t SAMPLE_LIMIT = 256;
    static constexpr std::string_view ARGUMENT = "--qz-net-metrics";

    /// `enabled` unset: read from the command-line user arguments.
    explicit TrafficMetrics(std::optional<bool> enabled = std::nullopt);

    bool enabled() const { return enabled_; }
    static std::string kind(std::string_view type_name);
    void record(std::string_view direction, std::string_view layer, std::string_view type_name, std::int64_t count,
                std::int64_t recipients = 1);
    void drop(std::string_view reason);
    void sample(std::string_view name, double value);
    /// The message type inside a game-server websocket frame.
    static std::string wire_type(std::string_view frame_bytes);
    void websocket(std::string_view direction, std::string_view frame_bytes);
    Record report(bool reset = false);

private:
    struct Bucket {
        std::int64_t messages = 0, bytes = 0, recipients = 0;
    };
    struct Sample {
        std::vector<double> values;
        std::size_t cursor = 0;
        std::int64_t count = 0;
        double max = 0.0;
    };
    bool enabled_;
    std::map<std::string, Bucket> buckets_;
    std::map<std::string, Sample> samples_;
    std::map<std::string, std::int64_t> drops_;
};

// While it lives in the tree, samples the frame time and the physics step time into `traffic`,
// and prints "QZ_PERFORMANCE <report>" on standard output when it leaves.
class PerformanceTrace : public Node {
public:
    PerformanceTrace();
    TrafficMetrics* traffic = nullptr;

protected:
    void process(double delta) override;
    void exit_tree() override;
};

}  // namespace velkstra::game
