// The sound of a scripted Coliseum round, read from the mode's players and from what reaches the
// master output: music through the countdown with the engine held, one impact sound per step
// for the followed car only and never within 0.15 s of round time, the pause, the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "game/coliseum_view/coliseum_audio.hpp"
#include "support/temp_dir.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

// Every sample is 0.1, so any stretch of a playing stream has a peak above zero and silence can
// only come from the mixer or a paused player. A looping row gets 1 s, or 8000 frames and 16000
// samples at two per frame; a one-shot gets 3 s.
AudioStreamRef steady(const SoundAsset& row) {
    const auto frames = static_cast<std::size_t>(8000 * (row.loop ? 1.0 : 3.0));
    return AudioStream::from_frames(std::vector<float>(frames * 2, 0.1f), 8000);
}

struct AudioRound : ::testing::Test {
    test_arena::Round round{6};
    ColiseumAudio* audio = nullptr;

    void SetUp() override {
        ASSERT_TRUE(round.scene->start_match(6, 1));
        auto made = std::make_unique<ColiseumAudio>(*round.scene);
        // The loader and the seed must be in place before `add`, because adding the node already
        // starts the music and the engine.
        made->load_stream = steady;
        made->rng.set_seed(3);
        // The holder takes ownership; the fixture keeps only a raw pointer, usable while `round`
        // lives.
        audio = round.holder->add(std::move(made));
    }
    std::vector<std::string> impacts() const {
        std::vector<std::string> out;
        for (const auto& p : audio->played)
            if (p == "fx:impact_heavy_01") out.push_back(p);
        return out;
    }
    // The loudest sample the master output carries over the next 0.1 s.
    float output_peak() {
        // Mixes by hand: 4800 frames at 48 kHz make 0.1 s. The peak is read from a capture on bus
        // 0, and `out` merely receives the mix. The capture is removed afterwards so that calls do
        // not pile up.
        AudioMixer& mixer = round.tree.service<AudioServer>().mixer();
        auto capture = mixer.add_capture(0, 48000);
        std::vector<float> out(2 * 4800);
        mixer.mix(out.data(), 4800);
        float peak = 0.0f;
        for (float s : capture->read(4800)) peak = std::max(peak, std::abs(s));
        mixer.remove_capture(0, capture);
        return peak;
    }
};

ImpactEvent hit(int a, int b) {
    ImpactEvent e;
    e.a = a;
    e.b = b;
    e.damage_a = 3;
    e.damage_b = 3;
    return e;
}

TEST_F(AudioRound, MusicPlaysThroughTheCountdownWhileTheEngineWaits) {
    round.frames(2);
    ASSERT_FALSE(audio->played.empty());
    // `rfind` with position 0 is a prefix test, so whichever race track was picked passes.
    EXPECT_EQ(audio->played[0].rfind("music:mus_race_", 0), 0u) << audio->played[0];
    EXPECT_EQ(audio->played[1], "engine:engine_compact_run");
    EXPECT_TRUE(audio->player("music")->is_playing());
    EXPECT_FALSE(audio->player("music")->stream_paused());
    EXPECT_TRUE(audio->player("engine")->stream_paused());
    EXPECT_GT(output_peak(), 0.0f) << "the music reaches the master output";
    round.seconds(3.1);
    EXPECT_FALSE(audio->player("engine")->stream_paused());
    EXPECT_NEAR(audio->player("engine")->pitch_scale(), 0.75f, 0.05f) << "a car at rest";
}

TEST_F(AudioRound, OneImpactSoundPerStepForTheFollowedCarAndNoneWithinAFractionOfASecond) {
    round.seconds(3.1);
    struct Step {
        double at;  // round time
        std::vector<ImpactEvent> events;
        bool sounds;
    };
    // Slot 0 is the followed car. The fourth row carries three events for it and adds one sound.
    // The last two rows show that a refused hit does not restart the wait: 1.10 is 0.10 s after
    // the sound at 1.00 and stays silent, while 1.20 sounds because it is measured from 1.00, not
    // from 1.10.
    const Step steps[] = {
        {0.10, {hit(0, 1)}, false},  // the first 0.15 s of racing are silent
        {1.00, {ImpactEvent::environmental(0, 2, 3, "boundary_scrape")}, false},
        {1.00, {hit(2, 3)}, false},  // two cars the camera does not follow
        {1.00, {ImpactEvent::environmental(0, 2, 3, "boundary_scrape"), hit(0, 4), hit(0, 5)}, true},
        {1.10, {hit(0, 1)}, false},
        {1.20, {hit(0, 1)}, true},
    };
    std::size_t expected = 0;
    for (const Step& s : steps) {
        // Sets the round time directly, keeping countdown and phase, so no simulated collision can
        // add a sound of its own.
        round.scene->take_clock(s.at, round.scene->countdown(), round.scene->phase());
        audio->on_impact(s.events);
        // A running total, since `impacts()` returns all the impact sounds since the start.
        expected += s.sounds ? 1 : 0;
        EXPECT_EQ(impacts().size(), expected) << "at " << s.at;
    }
    EXPECT_DOUBLE_EQ(audio->last_hit, 1.2);
}

TEST_F(AudioRound, PausingHoldsMusicAndEffectsThenTheEndFadesIntoTheResultsMusic) {
    // Past the 3 s countdown, so the engine found paused below is held by the pause and not by the
    // countdown.
    round.seconds(3.2);
    round.view->toggle_pause();
    round.frames(1);
    EXPECT_TRUE(audio->player("music")->stream_paused());
    EXPECT_TRUE(audio->player("fx")->stream_paused());
    EXPECT_TRUE(audio->player("engine")->stream_paused());
    EXPECT_FLOAT_EQ(output_peak(), 0.0f) << "nothing reaches the output while paused";
    round.scene->finished.emit(0);
    round.scene->finished.emit(0);  // a second end changes nothing
    round.seconds(0.6);
    EXPECT_EQ(audio->played.back(), "music:mus_results");
    EXPECT_EQ(std::count(audio->played.begin(), audio->played.end(), "music:mus_results"), 1);
    EXPECT_FALSE(audio->player("engine")->is_playing());
}

// Builds its own round because the settings path has to be set before the node is added, which the
// fixture's `SetUp` has already done.
TEST(ColiseumAudioMix, MutedPlaysEveryPlayerAtAboutMinus100Db) {
    test_arena::Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    test_support::TempDir dir;
    const auto path = dir / "audio.cfg";
    { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("[mix]\nmuted=true\n", f); std::fclose(f); }
    auto made = std::make_unique<ColiseumAudio>(*round.scene);
    made->load_stream = steady;
    made->settings_path = path;
    ColiseumAudio* audio = round.holder->add(std::move(made));
    // No frame has run yet: the music and the engine are started by `add` itself.
    ASSERT_EQ(audio->played.size(), 2u);
    for (const char* p : {"music", "engine"}) EXPECT_LT(audio->player(p)->volume_db(), -90.0f) << p;
}

}  // namespace
}  // namespace velkstra::game
