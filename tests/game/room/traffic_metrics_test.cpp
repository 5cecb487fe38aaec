/*
 * Tests the traffic counters and the node that reports them. TrafficMetrics takes records, drops
 * and timing samples and returns them all in one report; wire_type() finds the message type inside
 * a websocket frame. PerformanceTrace feeds frame timings into such a counter while it is in the
 * scene tree and prints the report when it is removed.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/crypto/crypto.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/room/traffic_metrics.hpp"

using namespace velkstra;
using velkstra::game::TrafficMetrics;

// A disabled counter ignores the calls but keeps the shape of its report, so a reader needs no
// special case for it.
TEST(TrafficMetrics, DisabledCountsNothing) {
    TrafficMetrics m(false);
    m.record("sent", "payload", "snapshot", 100);
    m.drop("coalesced");
    m.sample("frame_ms", 16);
    const Record r = m.report();
    EXPECT_EQ(r["enabled"], false);
    EXPECT_TRUE(r["layers"].empty());
    EXPECT_TRUE(r["samples"].empty());
    EXPECT_TRUE(r["drops"].empty());
    EXPECT_TRUE(r["scope"].is_string());
}

TEST(TrafficMetrics, OnlyTheVocabularyCounts) {
    TrafficMetrics m(true);
    // An unknown message type is still counted, under "other", whereas the unknown direction and
    // the unknown layer in the next two calls leave no entry at all.
    m.record("sent", "payload", "hello", 40);
    m.record("sideways", "payload", "snapshot", 40);
    m.record("sent", "wire", "snapshot", 40);
    m.record("received", "codec", "snapshot", -5, 0);
    m.record("received", "codec", "snapshot", 10, 200);
    m.drop("coalesced");
    m.drop("boredom");
    const Record r = m.report();
    EXPECT_EQ(r["layers"].size(), 2u);
    EXPECT_EQ(r["layers"]["sent:payload:other"]["bytes"], 40);
    // The -5 bytes add nothing, so 10 remain. Recipients are bounded as well: 0 and 200 taken as
    // given would make 200, while 65 is 1 plus 64.
    EXPECT_EQ(r["layers"]["received:codec:snapshot"], (Record{{"messages", 2}, {"bytes", 10}, {"recipients", 65}}));
    EXPECT_EQ(r["drops"], (Record{{"coalesced", 1}}));
}

TEST(TrafficMetrics, SampleWindowAndPercentiles) {
    TrafficMetrics m(true);
    // The window keeps the last 256 of the 300 samples, numbers 45 to 300, so the spike at number
    // 5 has long left it.
    for (int i = 1; i <= 300; ++i) m.sample("decode_us", i == 5 ? 10000.0 : i);
    // Not counted: the observations below stay at 300.
    m.sample("decode_us", std::nan(""));
    const Record s = m.report()["samples"]["decode_us"];
    EXPECT_EQ(s["observations"], 300);
    EXPECT_EQ(s["window"], 256);
    EXPECT_EQ(s["max"], 10000.0) << "the largest ever seen, though it left the window";
    TrafficMetrics ten(true);
    for (int i = 0; i < 10; ++i) ten.sample("frame_ms", i);
    const Record t = ten.report(true)["samples"]["frame_ms"];
    // With the values 0 to 9 in order, half of ten is the fifth value, which is 4. For p95, 9.5
    // rounds up to the tenth value, 9, and p99 ends there too.
    EXPECT_EQ(t["p50"], 4.0);
    EXPECT_EQ(t["p95"], 9.0);
    EXPECT_EQ(t["p99"], 9.0);
    EXPECT_TRUE(ten.report()["samples"].empty()) << "reset after the report";
}

TEST(TrafficMetrics, WireTypeOfWebsocketFrames) {
    // Builds a frame as it looks on the wire: the message as JSON, in base64, in the "data" field
    // under the given key.
    const auto frame = [](const Record& inner, const char* key = "match_data") {
        return Record{{key, {{"data", crypto::base64_encode(inner.dump())}}}}.dump();
    };
    // A zipped message is counted by its "kind", since its own type names just the wrapping. The
    // next frame likewise takes the type from inside "payload".
    EXPECT_EQ(TrafficMetrics::wire_type(frame({{"type", "qz_zip"}, {"kind", "snapshot"}})), "snapshot");
    EXPECT_EQ(TrafficMetrics::wire_type(frame({{"payload", {{"type", "input"}}}, {"to", "server"}}, "match_data_send")), "input");
    EXPECT_EQ(TrafficMetrics::wire_type("not json"), "other");
    EXPECT_EQ(TrafficMetrics::wire_type(R"({"match_data":{"data":"@@"}})"), "other");
}

namespace {

// A fixed step that costs the fake clock 4 ms.
class SlowStep : public Node {
public:
    explicit SlowStep(clock::FakeClock& clock) : Node("slow"), clock_(clock) { set_physics_process(true); }

protected:
    void physics_process(double) override { clock_.advance_msec(4); }

private:
    // Held by reference, so the clock has to outlive the node. The test declares the clock before
    // the tree, which makes it the last to be destroyed.
    clock::FakeClock& clock_;
};

}  // namespace

TEST(PerformanceTrace, SamplesFramesAndPrintsItsReportWhenItLeaves) {
    clock::FakeClock fake;
    SceneTree tree;
    TrafficMetrics metrics(true);
    tree.root()->add(std::make_unique<SlowStep>(fake));
    auto trace = std::make_unique<velkstra::game::PerformanceTrace>();
    // A plain pointer: the metrics must still exist when the trace prints on its removal.
    trace->traffic = &metrics;
    auto* node = tree.root()->add(std::move(trace));
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    ::testing::internal::CaptureStdout();
    tree.root()->remove_child(node);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match there alone, so this asks whether the output
    // starts with the marker.
    ASSERT_EQ(out.rfind("QZ_PERFORMANCE ", 0), 0u) << out;
    // The marker with its blank is 15 characters long, and the rest of the output is the JSON
    // report.
    const Record report = Record::parse(out.substr(15));
    EXPECT_EQ(report["samples"]["frame_ms"]["observations"], 3);
    // The engine's own measure of the last fixed step.
    EXPECT_NEAR(report["samples"]["physics_ms"]["max"].get<double>(), 4.0, 1e-9);
}
