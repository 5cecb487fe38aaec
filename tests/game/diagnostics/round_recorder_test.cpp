/*
 * Drives RoundRecorder against a scripted plugin and a scene whose observed values the tests set.
 * A test changes the plugin's state or the scene's phase, round or countdown, runs a frame, then
 * reads the recorder's flags, its texts and the plugin's call list. Influence runs both ways: the
 * recorder learns the state from getState as JSON text, and its commands change that state in
 * turn. The fake clock stands still unless a test advances it, and the steps a platform would
 * take, such as reaching recording or finishing a save, are set by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/native_recorder.hpp"
#include "game/diagnostics/backend_probe.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/round_recorder.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A plugin whose state the test sets; it records the calls it receives.
struct FakeRecorder : NativeRecorder {
    std::vector<std::string> offered = {"isSupported", "getState", "startRecording", "stopRecording",
                                        "setPaused",   "openLast", "shareLast"};
    std::string state = "idle";
    int seconds = 0;
    // Goes out as saved_sequence. A rise from 0 to 1 while the scene runs brings the saved notice,
    // whereas a value already there at setup brings none.
    int saved = 0;
    std::string raw;  // when set, answered as is
    std::vector<std::string> calls;
    bool has_method(std::string_view name) const override {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    }
    bool isSupported() override { return true; }
    // Text in raw replaces the JSON built from the fields, so a test can send an answer that does
    // not parse. An empty raw means the normal answer.
    std::string getState() override {
        if (!raw.empty()) return raw;
        return records::to_json(Record{{"state", state}, {"seconds", seconds}, {"audio", true}, {"saved_sequence", saved}});
    }
    void startRecording(const std::string& name) override {
        calls.push_back("start " + name);
        // Starting goes no further than requesting, as if a permission dialog were open; the test
        // itself sets recording to grant it.
        state = "requesting";
    }
    void stopRecording() override {
        calls.push_back("stop");
        // A running or paused video needs finalizing, while a request has nothing to save and
        // falls back to idle. The second test cannot undo the first, since finalizing is not
        // requesting.
        if (state == "recording" || state == "paused") state = "finalizing";
        if (state == "requesting") state = "idle";
    }
    void setPaused(bool paused) override {
        calls.push_back(paused ? "pause" : "resume");
        state = paused ? "paused" : "recording";
    }
};

struct RoundScene : Node, ObservedScene {
    RoundScene() : Node("Main") {}
    double countdown = 4.0;
    std::string phase = "countdown";
    int round = 1;
    bool network = false;
    std::string observed_mode() const override { return "king"; }
    Node* observed_node() override { return this; }
    std::optional<std::string> observed_phase() const override { return phase; }
    std::optional<int> observed_round_number() const override { return round; }
    std::optional<bool> observed_menu_open() const override { return false; }
    std::optional<bool> observed_session_started() const override { return true; }
    std::optional<double> observed_countdown() const override { return countdown; }
    // Takes the larger value, so the countdown can be lengthened but not cut: raising to 3.0 turns
    // 1.2 into 3.0 and leaves 4.0 alone.
    void raise_countdown(double s) override { countdown = std::max(countdown, s); }
    bool observed_network_in_match() const override { return network; }
};

// A complete plugin, a scene and a recorder, already set up. The tree takes the scene and the
// scene takes the recorder through unique_ptr, so scene and recorder are borrowed pointers that
// must not be deleted here. The plugin is shared, which lets a test keep changing it after setup.
struct RecorderFixture {
    clock::FakeClock clock;
    SceneTree tree;
    RoundScene* scene = nullptr;
    RoundRecorder* recorder = nullptr;
    std::shared_ptr<FakeRecorder> plugin = std::make_shared<FakeRecorder>();

    RecorderFixture() {
        scene = static_cast<RoundScene*>(tree.set_current_scene_now(std::make_unique<RoundScene>()));
        recorder = scene->add(std::make_unique<RoundRecorder>());
        recorder->setup(*scene, plugin);
    }
    void frame(double seconds = 1.0 / 60.0) {
        // The clock moves before the tree runs, so code reading the time during the frame sees the
        // same step as the one passed to iteration.
        clock.advance_seconds(seconds);
        tree.iteration(seconds);
    }
};

}  // namespace

TEST(RoundRecorder, APendingPermissionHoldsTheCountdownThenResumesFromThreeSeconds) {
    RecorderFixture f;
    f.scene->countdown = 1.2;
    f.recorder->toggle_recording();
    EXPECT_EQ(f.plugin->calls, (std::vector<std::string>{"start manche_01"}));
    EXPECT_TRUE(f.recorder->requesting);
    EXPECT_TRUE(f.recorder->blocks_countdown());
    EXPECT_EQ(f.recorder->button_text(), "ANNULER");
    EXPECT_EQ(f.recorder->status_text(), "Autorisation…");
    f.frame();
    EXPECT_TRUE(f.recorder->blocks_countdown()) << "still waiting for the user";
    f.plugin->state = "recording";
    f.frame();
    EXPECT_FALSE(f.recorder->requesting);
    EXPECT_FALSE(f.recorder->blocks_countdown());
    EXPECT_DOUBLE_EQ(f.scene->countdown, 3.0);
    EXPECT_EQ(f.recorder->button_text(), "■ STOP");
}

TEST(RoundRecorder, ANetworkMatchNeverHoldsItsCountdown) {
    RecorderFixture f;
    f.scene->network = true;
    f.recorder->toggle_recording();
    EXPECT_TRUE(f.recorder->requesting);
    EXPECT_FALSE(f.recorder->blocks_countdown());
}

TEST(RoundRecorder, LosingTheFocusWhileThePermissionDialogIsUpNeitherPausesNorStops) {
    RecorderFixture f;
    f.recorder->toggle_recording();
    // The return value tells whether the scene should pause. It is false during a request, as the
    // permission dialog itself can take the focus, and a stop sent now would cancel the request.
    EXPECT_FALSE(f.recorder->app_focus_lost());
    EXPECT_TRUE(f.recorder->requesting);
    EXPECT_EQ(f.plugin->calls.size(), 1u) << "no stop sent";
    f.plugin->state = "recording";
    f.frame();
    EXPECT_TRUE(f.recorder->app_focus_lost()) << "recording: the scene pauses";
    EXPECT_EQ(f.plugin->calls.back(), "stop");
}

TEST(RoundRecorder, TheRoundsEndLetsTheRecordingRunTwoSecondsMore) {
    RecorderFixture f;
    f.recorder->toggle_recording();
    f.plugin->state = "recording";
    f.scene->phase = "racing";
    f.frame();
    f.plugin->seconds = 65;
    f.frame();
    // 65 seconds is 1 minute and 5 seconds, with both parts padded to two digits.
    EXPECT_EQ(f.recorder->status_text(), "01:05");
    // Paused at the end: unpaused first.
    f.recorder->pause_changed(true);
    EXPECT_EQ(f.plugin->calls.back(), "pause");
    f.scene->phase = "finished";
    f.frame();
    EXPECT_EQ(f.plugin->calls.back(), "resume");
    EXPECT_TRUE(f.recorder->tail_pending());
    // The two-second tail is bracketed: after 1.9 s the video still runs, and 0.2 s later, at 2.1
    // s, the stop has gone out.
    f.frame(1.9);
    EXPECT_EQ(f.plugin->state, "recording");
    f.frame(0.2);
    EXPECT_EQ(f.plugin->calls.back(), "stop");
    EXPECT_EQ(f.plugin->state, "finalizing");
    // Saved: the notice offers to see and share the video.
    f.plugin->state = "idle";
    f.plugin->saved = 1;
    f.frame(0.3);
    EXPECT_TRUE(f.recorder->notice_visible());
    EXPECT_EQ(f.recorder->notice_text(), "Vidéo enregistrée dans la galerie");
}

TEST(RoundRecorder, ANewRoundNumberStopsTheVideo) {
    RecorderFixture f;
    f.recorder->toggle_recording();
    f.plugin->state = "recording";
    f.scene->phase = "racing";
    f.frame();
    // The phase stays racing, so the changed number alone ends the video, in the same frame and
    // without the two-second tail.
    f.scene->round = 2;
    f.frame();
    EXPECT_EQ(f.plugin->calls.back(), "stop");
    EXPECT_EQ(f.recorder->notice_text(), "Enregistrement arrêté · sauvegarde en cours");
}

TEST(RoundRecorder, APermissionThatNeverComesIsStoppedAfterFortyFiveSeconds) {
    RecorderFixture f;
    f.recorder->toggle_recording();
    f.frame(44.0);
    EXPECT_TRUE(f.recorder->requesting);
    f.frame(1.5);
    EXPECT_FALSE(f.recorder->requesting);
    EXPECT_EQ(f.recorder->notice_text(), "Autorisation expirée · réappuie sur REC");
}

TEST(RoundRecorder, FiveMalformedAnswersInARowDisableIt) {
    RecorderFixture f;
    f.plugin->raw = "not json";
    // Four bad answers are tolerated and the fifth in a row switches the recorder off. Frames of
    // 0.3 s are long enough for one poll each.
    for (int i = 0; i < 4; ++i) f.frame(0.3);
    EXPECT_TRUE(f.recorder->supported);
    f.frame(0.3);
    EXPECT_FALSE(f.recorder->supported);
    EXPECT_EQ(f.recorder->notice_text(), "Vidéo indisponible · la partie continue");
    EXPECT_FALSE(f.recorder->overlay_visible());
}

TEST(RoundRecorder, WithoutAWholePluginNothingShowsAndNothingIsHeld) {
    struct Case {
        const char* what;
        std::shared_ptr<FakeRecorder> plugin;
    };
    auto lacking = std::make_shared<FakeRecorder>();
    lacking->offered.pop_back();  // no shareLast
    const Case cases[] = {{"no plugin", nullptr}, {"a missing operation", lacking}};
    for (const Case& c : cases) {
        clock::FakeClock clock;
        SceneTree tree;
        auto* scene = static_cast<RoundScene*>(tree.set_current_scene_now(std::make_unique<RoundScene>()));
        auto* recorder = scene->add(std::make_unique<RoundRecorder>());
        recorder->setup(*scene, c.plugin);
        recorder->toggle_recording();
        tree.iteration(0.1);
        EXPECT_FALSE(recorder->supported) << c.what;
        EXPECT_FALSE(recorder->overlay_visible()) << c.what;
        EXPECT_FALSE(recorder->blocks_countdown()) << c.what;
        if (c.plugin) {
            EXPECT_TRUE(c.plugin->calls.empty()) << c.what;
        }
    }
}

TEST(RoundRecorder, AVideoSavedBeforeTheSceneRaisesNoNotice) {
    clock::FakeClock clock;
    SceneTree tree;
    auto plugin = std::make_shared<FakeRecorder>();
    // Set before setup, so the recorder takes 4 as its starting point and does not mistake it for
    // a new video.
    plugin->saved = 4;
    auto* scene = static_cast<RoundScene*>(tree.set_current_scene_now(std::make_unique<RoundScene>()));
    auto* recorder = scene->add(std::make_unique<RoundRecorder>());
    recorder->setup(*scene, plugin);
    tree.iteration(0.3);
    EXPECT_FALSE(recorder->notice_visible());
}

namespace {

// A game-only plugin: the recorder supplies the game's sound.
struct GameOnlyRecorder : FakeRecorder {
    GameOnlyRecorder() {
        for (const char* m : {"isGameOnly", "configureGameAudio", "pushGameAudio"}) offered.push_back(m);
    }
    int configured_rate = 0;
    std::size_t pushed_bytes = 0;
    bool isGameOnly() override { return true; }
    void configureGameAudio(int rate) override { configured_rate = rate; }
    void pushGameAudio(const std::string& bytes, int) override { pushed_bytes += bytes.size(); }
};

}  // namespace

TEST(RoundRecorder, GameOnlyModeSendsTheMixedSoundAndStopsWhenItCannotKeepUp) {
    clock::FakeClock clock;
    SceneTree tree;
    AudioMixer& mixer = tree.service<AudioServer>().mixer();
    auto plugin = std::make_shared<GameOnlyRecorder>();
    auto* scene = static_cast<RoundScene*>(tree.set_current_scene_now(std::make_unique<RoundScene>()));
    auto* recorder = scene->add(std::make_unique<RoundRecorder>());
    recorder->setup(*scene, plugin);
    ASSERT_TRUE(recorder->game_only);
    const int effects = mixer.effect_count(0);
    recorder->toggle_recording();
    EXPECT_EQ(plugin->configured_rate, mixer.sample_rate());
    EXPECT_EQ(mixer.effect_count(0), effects + 1) << "a capture on the master bus";
    EXPECT_EQ(recorder->status_text(), "Démarrage…");
    plugin->state = "recording";
    // Lets the recorder see the recording state before sound is mixed. The step of 0.0 advances no
    // time.
    tree.iteration(0.0);
    std::vector<float> out(2 * 480);
    // 480 stereo frames of 4-byte floats make 480 × 2 × 4 = 3840 bytes, expected at the plugin
    // once the next iteration has run.
    mixer.mix(out.data(), 480);
    tree.iteration(0.0);
    EXPECT_EQ(plugin->pushed_bytes, 480u * 2 * sizeof(float)) << "stereo frames as 32-bit floats";
    // More than the half-second buffer between two frames: frames were lost, the video stops.
    std::vector<float> flood(2 * 48000);
    // Half a second at 48 kHz is 24,000 frames, so 48,000 mixed without an iteration between them
    // cannot fit.
    mixer.mix(flood.data(), 48000);
    tree.iteration(0.0);
    EXPECT_EQ(plugin->calls.back(), "stop");
    EXPECT_EQ(recorder->notice_text(), "Vidéo arrêtée pour préserver la fluidité");
    EXPECT_EQ(mixer.effect_count(0), effects) << "the capture is removed";
}
