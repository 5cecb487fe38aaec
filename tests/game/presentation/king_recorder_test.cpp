// The round recorder in the King main scene: a start waiting for the player's permission holds
// the countdown of a solo round, which then resumes from at least 3 s.
#include <gtest/gtest.h>

#include "engine/os/native_recorder.hpp"
#include "game/diagnostics/round_recorder.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/round/shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The fake keeps whatever state it was last given: a start stays at "requesting" until the test
// itself writes "recording", which plays the part of the player's answer.
struct Plugin : NativeRecorder {
    std::string state = "idle";
    bool has_method(std::string_view name) const override {
        for (const char* m : {"isSupported", "getState", "startRecording", "stopRecording", "setPaused", "openLast", "shareLast"})
            if (name == m) return true;
        return false;
    }
    bool isSupported() override { return true; }
    std::string getState() override { return "{\"state\":\"" + state + "\",\"saved_sequence\":0}"; }
    void startRecording(const std::string&) override { state = "requesting"; }
    // A running recording goes through "finalizing"; a stop from another state, such as
    // "requesting", falls straight back to "idle".
    void stopRecording() override { state = state == "recording" ? "finalizing" : "idle"; }
};

// Declared before the fixture in the test, so it is destroyed after it: the scene is gone before
// the recorder is unset, and the next test starts with none installed.
struct InstalledPlugin {
    std::shared_ptr<Plugin> plugin = std::make_shared<Plugin>();
    InstalledPlugin() { set_native_recorder(plugin); }
    ~InstalledPlugin() { set_native_recorder(nullptr); }
};

}  // namespace

TEST(KingRecorder, APendingPermissionHoldsTheSoloCountdown) {
    InstalledPlugin installed;
    test_support::ShellFixture round;
    round.step();
    ASSERT_TRUE(round.scene->round().start_game(test_support::ShellFixture::profile()));
    round.step(30);
    RoundRecorder* recorder = round.scene->presentation->recorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->supported);
    ASSERT_GT(round.scene->round().countdown(), 1.0);
    // With 3.0 s showing this runs int(2.5 * 60) = 150 steps. The cast rounds down, so slightly
    // more than half a second may remain, never less by rounding.
    round.step(int((round.scene->round().countdown() - 0.5) * 60));  // half a second left
    recorder->toggle_recording();
    ASSERT_TRUE(recorder->requesting);
    const double held = round.scene->round().countdown();
    // 120 steps are 2 s, four times what was left, so an unheld countdown would have run out here.
    round.step(120);
    EXPECT_DOUBLE_EQ(round.scene->round().countdown(), held) << "held while the permission is asked";
    EXPECT_EQ(round.scene->round().match_info().phase, MatchPhase::Countdown);
    installed.plugin->state = "recording";
    round.step();
    EXPECT_FALSE(recorder->requesting);
    // The margin under 3 s covers the step just run: 3 - 1/60 is about 2.98.
    EXPECT_GE(round.scene->round().countdown(), 2.9) << "resumes from at least the truck's lead";
    round.step(200);
    EXPECT_EQ(round.scene->round().match_info().phase, MatchPhase::Racing);
}
