/*
 * Exercises the crash trace as a global node of a real tree, with a fake clock and a temporary
 * directory, and ends with the physics figures of the resource counters. Each record is printed
 * through a replaceable output and appended to a file, so the tests compare the two. Records come
 * from direct calls, from nodes and scenes entering the tree, from input notifications, from menu
 * buttons and from a sample taken when the clock has moved far enough during an iteration.
 * Stopping, by a limit, a setting, a storage error or leaving the tree, leaves its reason behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "engine/ui/button.hpp"
#include "game/diagnostics/observed_menu.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/resource_counters.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Its sample fields are fixed, so a test can recognise them inside a record of the trace and know
// that the live scene was asked.
struct FakeScene : Node, ObservedScene {
    explicit FakeScene(std::string mode) : Node("Scene"), mode(std::move(mode)) {}
    std::string mode;
    std::string observed_mode() const override { return mode; }
    Node* observed_node() override { return this; }
    Record observed_trace_sample() const override { return Record{{"phase", "racing"}, {"count", 8}}; }
};

struct FakeMenu : Node, ObservedMenu {
    // The tree owns the buttons and the pointers merely refer to them, so they stay valid as long
    // as the menu does. The three cards share one name, which leaves their position in the list to
    // tell them apart.
    FakeMenu() : Node("GarageMenu") {
        back = emplace_child<Button>("Back");
        garage = emplace_child<Button>("Garage");
        for (int i = 0; i < 3; ++i) cards.push_back(emplace_child<Button>("Card"));
    }
    Button* back;
    Button* garage;
    std::vector<Button*> cards;
    Node* observed_menu_node() override { return this; }
    BaseButton* observed_back_button() const override { return back; }
    BaseButton* observed_garage_button() const override { return garage; }
    std::vector<BaseButton*> observed_vehicle_cards() const override { return {cards.begin(), cards.end()}; }
};

// A tree with the trace as its global node, and everything it printed.
struct TraceFixture {
    test_support::TempDir dir;
    clock::FakeClock clock;
    // Declared before the tree, hence destroyed after it. The output callback writes here, and a
    // trace that leaves the tree while active still prints.
    std::vector<std::string> lines;
    SceneTree tree;
    CrashTrace* trace = nullptr;

    explicit TraceFixture(bool start = true) {
        auto node = std::make_unique<CrashTrace>();
        // Installed before the node joins the tree, because a trace can start as soon as it is
        // added.
        node->output = [this](std::string_view prefix, std::string_view text) {
            lines.push_back(std::string(prefix) + " " + std::string(text));
        };
        trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
        if (start) trace->start();
    }
    // Parses the printed records and skips other lines. The prefix with its space is 9 characters
    // long, so the JSON begins at index 9. A stop line has an underscore where the space would be
    // and does not match.
    std::vector<Record> records() const {
        std::vector<Record> out;
        for (const std::string& line : lines)
            if (line.rfind("QZ_CRASH {", 0) == 0) out.push_back(*records::parse_json(line.substr(9)));
        return out;
    }
    std::vector<std::string> stages() const {
        std::vector<std::string> out;
        for (const Record& r : records()) out.push_back(records::get_text(r, "stage"));
        return out;
    }
    std::string file(const char* name) const { return files::read_file(dir / name).bytes; }
};

}  // namespace

TEST(CrashTrace, RecordsMatchTheFileLineForLineWithConsecutiveSequences) {
    TraceFixture f;
    f.trace->record("garage_open");
    // Time passes on the clock alone and the iteration gets a delta of zero. The sample still
    // appears, so its interval is measured on the clock.
    f.clock.advance_msec(2500);
    f.tree.iteration(0.0);
    const std::vector<Record> recs = f.records();
    ASSERT_EQ(f.stages(), (std::vector<std::string>{"trace_start", "garage_open", "sample"}));
    const Record& first = recs[0];
    EXPECT_EQ(records::get_int(first["context"], "physics_hz"), 60);
    EXPECT_TRUE(records::get_bool(first["context"], "file_available"));
    EXPECT_EQ(records::get_int(first, "schema"), 1);
    for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(records::get_int(recs[i], "sequence"), int(i) + 1);
    EXPECT_TRUE(recs[2]["counters"].contains("nodes"));
    // Rebuilds the file from the printed lines: prefix cut off, one newline added to each. This
    // works while the trace is active, as a stop line has another prefix and would not be cut
    // correctly.
    std::string expected;
    for (const std::string& line : f.lines) expected += line.substr(9) + "\n";
    EXPECT_EQ(f.file(CrashTrace::TRACE_FILE), expected);
    EXPECT_EQ(f.trace->trace_bytes(), expected.size());
}

TEST(CrashTrace, FollowsScenesAndTheNodesAddedToTheTree) {
    TraceFixture f;
    auto* scene = static_cast<FakeScene*>(f.tree.set_current_scene_now(std::make_unique<FakeScene>("coliseum")));
    auto body = std::make_unique<RigidBody3D>();
    // Both values are set before the body is added. The record is made when the node enters the
    // tree, so anything set later would be absent from it.
    body->set_meta("coliseum_slot", 3);
    body->set_meta("model", 7);
    scene->add_child(std::move(body));
    scene->add_child(std::make_unique<Node>("DuneCollider12"));
    scene->add_child(std::make_unique<Node>("Dune"));  // not a world part
    f.clock.advance_msec(2000);
    f.tree.iteration(0.0);
    f.tree.set_current_scene_now(nullptr);
    const std::vector<Record> recs = f.records();
    ASSERT_EQ(f.stages(), (std::vector<std::string>{"trace_start", "scene_enter", "scene_ready", "vehicle_node_added",
                                                    "world_node_added", "sample", "scene_exiting"}));
    EXPECT_EQ(recs[1]["context"]["mode"], "coliseum");
    // The entering and the leaving record carry the same scene id, which lets a reader pair them.
    EXPECT_EQ(recs[1]["context"]["scene_id"], recs[6]["context"]["scene_id"]);
    EXPECT_EQ(recs[3]["context"], (Record{{"slot", 3}, {"vehicle", 7}}));
    EXPECT_EQ(recs[4]["context"], (Record{{"part", "DuneCollider12"}}));
    EXPECT_EQ(recs[5]["context"]["phase"], "racing") << "a live Coliseum sample carries the scene's fields";
    EXPECT_TRUE(records::get_bool(recs[5]["context"], "scene_alive"));
    // Four nodes have entered since the trace started: the scene, the body and the two Dune nodes.
    // The observer also counts the one for which no record was written.
    EXPECT_EQ(records::get_int(recs[6]["counters"], "node_observer_calls"), 4);
}

// Each platform event the input hears is written with its own code, the window's close and the
// system's low-memory warning included.
TEST(CrashTrace, EveryPlatformEventIsWrittenWithItsCode) {
    test_support::TempDir dir;
    clock::FakeClock clock;
    std::vector<std::string> lines;
    SceneTree tree;
    Input& input = tree.service<Input>();
    auto node = std::make_unique<CrashTrace>();
    node->output = [&lines](std::string_view, std::string_view text) { lines.push_back(std::string(text)); };
    auto* trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
    trace->start();
    const std::vector<std::pair<std::function<void()>, int>> events = {
        {[&] { input.notify_paused(true); }, CrashTrace::PAUSED},
        {[&] { input.notify_paused(false); }, CrashTrace::RESUMED},
        {[&] { input.notify_focus(false); }, CrashTrace::FOCUS_OUT},
        {[&] { input.notify_focus(true); }, CrashTrace::FOCUS_IN},
        {[&] { input.notify_low_memory(); }, CrashTrace::LOW_MEMORY},
        {[&] { input.notify_back_request(); }, CrashTrace::BACK_REQUEST},
        {[&] { input.notify_close_request(); }, CrashTrace::CLOSE_REQUEST},
    };
    for (const auto& [raise, code] : events) {
        // Drops what came before, the start record included, so that the size check proves one
        // line per event.
        lines.clear();
        raise();
        ASSERT_EQ(lines.size(), 1u) << code;
        const Record r = *records::parse_json(lines[0]);
        EXPECT_EQ(records::get_text(r, "stage"), "os_notification") << code;
        EXPECT_EQ(records::get_int(r["context"], "code"), code);
    }
}

TEST(CrashTrace, StopsAtItsByteLimitKeepingTheLastRecordThatFitted) {
    TraceFixture f;
    // Large records reach the limit in few rounds. Each takes more than 4000 bytes, so a limit of
    // 1048576 bytes, the value the report's manifest gives, holds at most 262 of them. The loop
    // that follows has no other exit than the trace stopping itself.
    const std::string padding(4000, 'p');
    while (f.trace->active) f.trace->record("sample", Record{{"pad", padding}});
    EXPECT_EQ(f.trace->stop_reason, "byte_limit");
    EXPECT_EQ(f.lines.back(), "QZ_CRASH_STOP byte_limit");
    const std::string text = f.file(CrashTrace::TRACE_FILE);
    EXPECT_LE(text.size(), CrashTrace::TRACE_LIMIT_BYTES);
    EXPECT_EQ(text.size(), f.trace->trace_bytes());
    // The last line is the stop, so the one before it is the last record. Its length minus the 9
    // characters of prefix, plus one newline, is the tail to compare: a printed line of 4109
    // characters stands for 4101 bytes at the end of the file. A record that did not fit must
    // therefore be neither printed nor partly written.
    const std::string& last_printed = f.lines[f.lines.size() - 2];
    EXPECT_EQ(text.substr(text.size() - (last_printed.size() - 9) - 1), last_printed.substr(9) + "\n");
}

TEST(CrashTrace, EndsAfterFiveMinutesEvenWhilePaused) {
    TraceFixture f;
    f.tree.set_paused(true);
    // One millisecond short of the limit the trace must go on, and exactly at the limit it must
    // end. The clock started with the trace, so no other time enters the sum.
    f.clock.advance_msec(CrashTrace::SESSION_LIMIT_MS - 1);
    f.tree.iteration(0.0);
    EXPECT_TRUE(f.trace->active);
    f.clock.advance_msec(1);
    f.tree.iteration(0.0);
    EXPECT_FALSE(f.trace->active);
    EXPECT_EQ(f.trace->stop_reason, "time_limit");
}

TEST(CrashTrace, LeavingTheTreeWritesTraceExitThenStops) {
    TraceFixture f;
    std::vector<std::string> kept;
    // A new collector from here on, so it holds just what leaving the tree prints. The trace
    // pointer is not used again after the removal, since the node may not outlive it.
    f.trace->output = [&kept](std::string_view p, std::string_view t) { kept.push_back(std::string(p) + " " + std::string(t)); };
    f.tree.root()->remove_child(f.trace);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0].find("\"stage\":\"trace_exit\""), std::string::npos);
    EXPECT_EQ(kept[1], "QZ_CRASH_STOP tree_exit");
}

TEST(CrashTrace, RotatesThreeGenerationsOfTracesAndErrorLogs) {
    TraceFixture f(false);
    // Four runs for three places: each start moves the older files one place on. Run 4 ends up in
    // the current file, 3 in the previous one and 2 in the older one, while run 1 is dropped.
    for (int run = 1; run <= 4; ++run) {
        f.trace->start();
        f.trace->record("garage_open", Record{{"run", run}});
        f.trace->stop("disabled");
    }
    // Reads the single digit after the key, which is 6 characters long with its quotes and colon.
    // Zero stands for a file without a run, and run numbers have to stay below ten.
    auto run_of = [&](const char* name) {
        const std::string text = f.file(name);
        return text.find("\"run\":") == std::string::npos ? 0 : text[text.find("\"run\":") + 6] - '0';
    };
    EXPECT_EQ(run_of(CrashTrace::TRACE_FILE), 4);
    EXPECT_EQ(run_of(CrashTrace::TRACE_PREVIOUS), 3);
    EXPECT_EQ(run_of(CrashTrace::TRACE_OLDER), 2);
    EXPECT_TRUE(files::exists(f.dir / CrashTrace::ERRORS_OLDER));
}

TEST(CrashTrace, EnablingSavesTheSettingAndKeepsTheFirstSince) {
    TraceFixture f(false);
    f.clock.set_unix_time(1000.5);
    ASSERT_EQ(f.trace->set_enabled(true), Status::Ok);
    EXPECT_TRUE(f.trace->active);
    // The clock moves on before the capture is turned off and on again. Had the second enabling
    // taken the current time, the value would be 2000 and not 1000.5.
    f.clock.set_unix_time(2000.0);
    ASSERT_EQ(f.trace->set_enabled(false), Status::Ok);
    EXPECT_EQ(f.trace->stop_reason, "disabled");
    ASSERT_EQ(f.trace->set_enabled(true), Status::Ok);
    EXPECT_DOUBLE_EQ(f.trace->since_s, 1000.5);
    ConfigFile saved;
    ASSERT_TRUE(saved.load(f.dir / CrashTrace::SETTINGS_FILE));
    EXPECT_TRUE(saved.get_bool("capture", "enabled"));
    EXPECT_DOUBLE_EQ(saved.get_real("capture", "since_s"), 1000.5);
    // No temporary file may remain beside the settings once they are saved.
    EXPECT_FALSE(files::exists(f.dir / (std::string(CrashTrace::SETTINGS_FILE) + ".tmp")));
}

TEST(CrashTrace, AFailedSaveChangesNothing) {
    TraceFixture f(false);
    // A directory where the settings file should be: it cannot be replaced.
    std::filesystem::create_directories(f.dir / CrashTrace::SETTINGS_FILE / "x");
    EXPECT_NE(f.trace->set_enabled(true), Status::Ok);
    // All three values keep their initial state, so neither the setting in memory nor the capture
    // runs ahead of what is on disk.
    EXPECT_FALSE(f.trace->enabled);
    EXPECT_FALSE(f.trace->active);
    EXPECT_DOUBLE_EQ(f.trace->since_s, 0.0);
}

TEST(CrashTrace, StartsFromTheSettingOrTheDeveloperSwitchWithoutWritingTheSetting) {
    {
        TraceFixture f(false);
        EXPECT_FALSE(f.trace->active) << "no setting, no switch";
    }
    {
        // Built by hand because the switch must be set before the node joins the tree. The
        // decision to start is taken there: the trace is active right after being added, without a
        // call to start.
        test_support::TempDir dir;
        SceneTree tree;
        auto node = std::make_unique<CrashTrace>();
        node->developer_switch = true;
        node->output = [](std::string_view, std::string_view) {};
        auto* trace = static_cast<CrashTrace*>(tree.add_global(std::move(node)));
        EXPECT_TRUE(trace->active);
        EXPECT_FALSE(files::exists(dir / CrashTrace::SETTINGS_FILE));
        trace->stop("disabled");
    }
}

TEST(CrashTrace, ARotationThatFailsEndsInStorageError) {
    TraceFixture f(false);
    // The older generation is a folder with something in it: the previous one cannot replace it.
    std::filesystem::create_directories(f.dir / CrashTrace::TRACE_PREVIOUS / "x");
    std::filesystem::create_directories(f.dir / CrashTrace::TRACE_OLDER / "y");
    int changes = 0;
    // Connected before the start, to count every change it announces. A failed start must be
    // announced once, not as a start followed by a stop.
    f.trace->changed.connect([&changes] { ++changes; });
    f.trace->start();
    EXPECT_FALSE(f.trace->active);
    EXPECT_EQ(f.trace->stop_reason, "storage_error");
    EXPECT_EQ(changes, 1);
}

TEST(CrashTrace, TheGarageMenusButtonsWriteTheirStagesOnce) {
    TraceFixture f;
    auto* menu = static_cast<FakeMenu*>(f.tree.root()->add_child(std::make_unique<FakeMenu>()));
    f.trace->stop("disabled");
    f.trace->start();  // the menu is found again in the tree: its buttons are not hooked twice
    // Removes the stop and start lines, so that only the presses remain. A button hooked twice
    // would write its stage twice and give six records instead of three.
    f.lines.clear();
    menu->back->pressed.emit();
    menu->garage->pressed.emit();
    menu->cards[2]->pressed.emit();
    const std::vector<Record> recs = f.records();
    ASSERT_EQ(f.stages(), (std::vector<std::string>{"garage_back", "garage_open", "vehicle_selected"}));
    // The third card reports 2: the value is its zero-based position in the list the menu returns.
    EXPECT_EQ(recs[2]["context"], (Record{{"vehicle", 2}}));
}

namespace {

// A fixed step that costs the fake clock 6 ms.
class SlowStep : public Node {
public:
    explicit SlowStep(clock::FakeClock& clock) : Node("slow"), clock_(clock) { set_physics_process(true); }

protected:
    void physics_process(double) override { clock_.advance_msec(6); }

private:
    clock::FakeClock& clock_;
};

}  // namespace

TEST(ResourceCounters, CarryTheLastPhysicsStepTimeAndFrameCounts) {
    clock::FakeClock fake;
    SceneTree tree;
    tree.root()->add(std::make_unique<SlowStep>(fake));
    EXPECT_EQ(resource_counters::read(&tree, 0, {})["physics_ms"].get<double>(), 0.0) << "before any step";
    // Two steps of 6 ms each. The time read afterwards is 6 and not 12, so it belongs to the last
    // step, whereas the frame count covers both.
    tree.step_physics(2);
    const Record c = resource_counters::read(&tree, 0, {});
    EXPECT_NEAR(c["physics_ms"].get<double>(), 6.0, 1e-9);
    EXPECT_EQ(records::get_int(c, "physics_frames"), 2);
    // Without a tree the counters can still be read, and the physics time is then zero, as it is
    // before the first step.
    EXPECT_EQ(resource_counters::read(nullptr, 0, {})["physics_ms"].get<double>(), 0.0);
}
