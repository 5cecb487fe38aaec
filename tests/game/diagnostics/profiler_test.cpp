#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/diagnostics/frame_stats.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/performance_context.hpp"
#include "game/diagnostics/profiler.hpp"
#include "game/scene/run_profile.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(FrameStats, BinsPercentilesAndTheHistogramLimit) {
    FrameStats exact;
    exact.add(0.25);
    EXPECT_EQ(exact.bin(1), 1u);
    EXPECT_EQ(exact.report()["p50_ms_upper"], 0.25);
    FrameStats top;
    top.add(1000.0);
    EXPECT_EQ(top.bin(4000), 1u);
    EXPECT_EQ(top.report()["p50_ms_upper"], 1000.0) << "within the limit, the last bin still answers";
    top.add(1000.1);
    EXPECT_EQ(top.bin(4000), 2u);
    EXPECT_EQ(top.report()["frames_above_histogram_limit"], 1);
    EXPECT_TRUE(top.report()["p50_ms_upper"].is_null()) << "a percentile in the last bin is unknown past the limit";

    FrameStats mixed;
    for (int i = 0; i < 98; ++i) mixed.add(16.6);
    mixed.add(60.0);
    mixed.add(120.0);
    for (const double ignored : {0.0, -1.0, std::nan("")}) mixed.add(ignored);
    const Record r = mixed.report();
    EXPECT_EQ(r["frames"], 100);
    EXPECT_EQ(r["p50_ms_upper"], 16.75);
    EXPECT_EQ(r["p99_ms_upper"], 60.0);
    EXPECT_EQ(r["max_ms"], 120.0);
    EXPECT_EQ(r["frames_above_50ms"], 2);
    EXPECT_EQ(r["frames_above_100ms"], 1);
    EXPECT_NEAR(r["effective_fps"].get<double>(), 100 * 1000.0 / (98 * 16.6 + 180.0), 1e-9);

    const Record empty = FrameStats().report();
    for (const char* key : {"mean_ms", "effective_fps", "p50_ms_upper", "p95_ms_upper", "p99_ms_upper"})
        EXPECT_TRUE(empty[key].is_null()) << key;
    EXPECT_EQ(empty["frames"], 0);
}

namespace {

struct KingLike : Node, ObservedScene {
    KingLike() : Node("Main") {}
    std::string phase = "countdown";
    bool menu = false;
    bool started = true;
    std::string observed_mode() const override { return "king"; }
    Node* observed_node() override { return this; }
    std::optional<std::string> observed_phase() const override { return phase; }
    std::optional<bool> observed_menu_open() const override { return menu; }
    std::optional<bool> observed_session_started() const override { return started; }
    std::optional<int> observed_track_id() const override { return 9; }
    std::optional<int> observed_cars() const override { return 6; }
    std::vector<int> observed_models() const override { return {0, 3, 5, 7, 11, 13}; }
    std::optional<double> observed_game_clock() const override { return 12.5; }
};

}  // namespace

TEST(PerformanceContext, SnapshotsSegmentTheSituation) {
    KingLike scene;
    EXPECT_EQ(performance_context::segment_key(performance_context::snapshot(scene, "king", false)),
              "king/forest/countdown/false/solo") << "a track id past the list is clamped";
    scene.menu = true;
    scene.started = false;
    const Record menu = performance_context::snapshot(scene, "king", true);
    EXPECT_EQ(performance_context::segment_key(menu), "king/forest/menu/true/solo");
    EXPECT_EQ(menu["cars"], 6);
    EXPECT_TRUE(menu["alive"].is_null());
    EXPECT_EQ(menu["alive_unit"], "not_applicable");
    EXPECT_EQ(performance_context::snapshot(scene, "king", false)["models"], Record::array());
}

TEST(Profiler, AKingCaptureOnASyntheticClock) {
    test_support::TempDir dir;
    clock::FakeClock clock;
    SceneTree tree;
    auto* scene = static_cast<KingLike*>(tree.set_current_scene_now(std::make_unique<KingLike>()));
    auto* profiler = scene->add(std::make_unique<Profiler>());
    std::vector<std::string> printed;
    profiler->output = [&](std::string_view prefix, std::string_view text) { printed.push_back(std::string(prefix) + " " + std::string(text)); };
    Profiler::Options options;
    options.game_mode = "king";
    ASSERT_TRUE(profiler->start(*scene, options));
    EXPECT_FALSE(profiler->start(*scene, options)) << "already active";
    // Frames of 1/64 s: exact in binary, so the warm-up ends on a frame boundary.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance_seconds(1.0 / 64.0);
            tree.iteration(0.0);
        }
    };
    frames(1);    // the first frame only sets the clock
    frames(640);  // 10 s of warm-up
    EXPECT_TRUE(profiler->segments().empty());
    scene->phase = "racing";
    frames(320);  // 5 s counted
    profiler->set_focused(false);
    frames(100);  // in the background: skipped, not counted
    profiler->set_focused(true);
    frames(1);
    EXPECT_DOUBLE_EQ(profiler->focused_seconds(), 15.0);
    ASSERT_EQ(profiler->segments().size(), 1u);
    ASSERT_EQ(profiler->segments().count("king/forest/racing/false/solo"), 1u);
    EXPECT_EQ(profiler->segments().at("king/forest/racing/false/solo").count(), 320u);
    EXPECT_EQ(profiler->samples().size(), 5u);

    tree.set_current_scene_now(nullptr);  // the scene ends before the capture's 70 s
    ASSERT_EQ(printed.size(), 1u);
    const std::string path = printed[0].substr(std::string("QZ_COLISEUM_CAPTURE ").size());
    EXPECT_NE(path.find("/coliseum-performance/capture-"), std::string::npos);
    const auto saved = records::parse_json(files::read_file(path).bytes);
    ASSERT_TRUE(saved);
    const Record meta = records::get_record(*saved, "metadata");
    EXPECT_EQ(meta["game_mode"], "king");
    EXPECT_EQ(meta["schema"], 2);
    EXPECT_EQ(meta["warmup_seconds"], 10);
    EXPECT_EQ(meta["duration_seconds"], 60);
    EXPECT_EQ(meta["scenario"], "live");
    EXPECT_EQ(records::get_text(*saved, "stop_reason"), "scene_exit");
    // The first frame after the focus went is no interval: 99 of the 100 were skipped.
    EXPECT_EQ(records::get_int(*saved, "skipped_background_intervals"), 99);
    const Record sample = records::get_list(*saved, "render_samples")[0];
    EXPECT_EQ(sample["game_clock_s"], 12.5);
    EXPECT_EQ(sample["context"]["cars"], 6);
    EXPECT_EQ(sample["context"]["focused"], true);
}

// The report speaks of the display the program has, and its samples of the frames it counted.
TEST(Profiler, TheReportCarriesWhatTheProgramKnowsOfItsDisplay) {
    struct Restore {
        ~Restore() { Profiler::set_platform({}); }
    } restore;
    struct Case {
        const char* adapter;
        bool software;
    };
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"Gallium SoftPipe", true},
                          Case{"Mali-G78 MC20", false}, Case{"", false}}) {
        SCOPED_TRACE(c.adapter);
        Profiler::Platform platform;
        platform.renderer = "gl";
        platform.driver = "x11";
        platform.adapter = c.adapter;
        platform.vsync = 1;
        platform.window_size = [] { return std::pair<int, int>(844, 390); };
        platform.viewport_size = [] { return std::pair<int, int>(1688, 780); };
        platform.physics_step_ms = [] { return 1.25; };
        Profiler::set_platform(platform);
        test_support::TempDir dir;
        clock::FakeClock clock;
        SceneTree tree;
        auto* scene = static_cast<KingLike*>(tree.set_current_scene_now(std::make_unique<KingLike>()));
        auto* profiler = scene->add(std::make_unique<Profiler>());
        profiler->output = [](std::string_view, std::string_view) {};
        Profiler::Options options;
        options.game_mode = "king";
        options.warmup_seconds = 0;
        ASSERT_TRUE(profiler->start(*scene, options));
        for (int i = 0; i < 1 + 128; ++i) {
            clock.advance_seconds(1.0 / 64.0);
            tree.iteration(0.0);
        }
        const std::string path = profiler->stop();
        const auto saved = records::parse_json(files::read_file(path).bytes);
        ASSERT_TRUE(saved);
        const Record meta = records::get_record(*saved, "metadata");
        EXPECT_EQ(meta["renderer"], "gl");
        EXPECT_EQ(meta["rendering_driver"], "x11");
        EXPECT_EQ(meta["adapter"], c.adapter);
        EXPECT_EQ(meta["software_renderer"], c.software);
        EXPECT_EQ(meta["window_size"], "(844, 390)");
        EXPECT_EQ(meta["viewport"], "(1688, 780)");
        EXPECT_EQ(meta["render_target_size"], "(1688, 780)");
        EXPECT_EQ(meta["vsync"], 1);
        const Record samples = records::get_list(*saved, "render_samples");
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_DOUBLE_EQ(samples[0]["fps_last_second"].get<double>(), 64.0);
        EXPECT_DOUBLE_EQ(samples[0]["physics_monitor_ms"].get<double>(), 1.25);
    }
}

TEST(Profiler, ACaptureEndsAfterWarmUpAndDurationOfFocusedPlay) {
    test_support::TempDir dir;
    clock::FakeClock clock;
    SceneTree tree;
    auto* scene = static_cast<KingLike*>(tree.set_current_scene_now(std::make_unique<KingLike>()));
    auto* profiler = scene->add(std::make_unique<Profiler>());
    profiler->output = [](std::string_view, std::string_view) {};
    std::string completed = "-";
    profiler->completed.connect([&](std::string path) { completed = path; });
    Profiler::Options options;
    options.game_mode = "king";
    options.warmup_seconds = 1.0;
    options.duration_seconds = 2.0;
    ASSERT_TRUE(profiler->start(*scene, options));
    int steps = 0;
    for (; steps < 400 && profiler->active; ++steps) {
        clock.advance_seconds(1.0 / 64.0);
        tree.iteration(0.0);
    }
    EXPECT_FALSE(profiler->active);
    EXPECT_EQ(steps, 1 + 3 * 64) << "the first frame is no interval";
    EXPECT_DOUBLE_EQ(profiler->focused_seconds(), 3.0);
    EXPECT_EQ(records::get_text(profiler->completed_report, "stop_reason"), "duration");
    EXPECT_EQ(completed, profiler->output_path);
}

TEST(Profiler, TheCommandLineChoosesWhichModesAreProfiled) {
    struct Case {
        std::vector<std::string> args;
        bool king, coliseum, fugitif;
    };
    const Case cases[] = {
        {{}, false, false, false},
        {{"--qz-coliseum-profile"}, false, true, false},
        {{"--qz-performance-profile"}, true, true, true},
    };
    for (const Case& c : cases) {
        const auto run = RunProfile::from_args(c.args, false);
        ASSERT_TRUE(run.ok());
        Profiler::set_request(run.value().performance_profile, run.value().coliseum_profile);
        EXPECT_EQ(Profiler::requested("king"), c.king);
        EXPECT_EQ(Profiler::requested("coliseum"), c.coliseum);
        EXPECT_EQ(Profiler::requested("fugitif"), c.fugitif);
    }
    Profiler::set_request(true, false);
    {
        test_support::TempDir dir;
        SceneTree tree;
        auto* scene = static_cast<KingLike*>(tree.set_current_scene_now(std::make_unique<KingLike>()));
        Profiler* capture = Profiler::attach(*scene, "king");
        ASSERT_NE(capture, nullptr);
        EXPECT_TRUE(capture->active);
        EXPECT_EQ(Profiler::attach(*scene, "king"), capture) << "one capture per scene";
        EXPECT_EQ(Profiler::attach(*scene, "race"), nullptr);
        capture->output = [](std::string_view, std::string_view) {};
    }
    Profiler::set_request(false, false);
}
