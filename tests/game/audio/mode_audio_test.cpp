/*
 * Checks ModeAudio: the gains read from a saved mix, playing a cue on a named player, drawing
 * songs from a playlist, and the change to results music. The fixture's make() builds a node with
 * generated streams and a fixed random seed and adds it to a scene. Songs end only when a test
 * pulls frames from the mixer and then runs a tree iteration, so playback time is under the test's
 * control.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/audio/mode_audio.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Short constant streams: a WAV-like stream of 0.1 s at 8 kHz for every row.
AudioStreamRef short_stream(const SoundAsset&) { return AudioStream::from_frames(std::vector<float>(800 * 2, 0.2f), 8000); }

struct ModeAudioFixture : ::testing::Test {
    SceneTree tree;
    Node* scene = nullptr;
    test_support::TempDir dir;

    void SetUp() override { scene = tree.set_current_scene_now(std::make_unique<Node>("Scene")); }

    // The hooks, settings path and seed are set before the node enters the tree. An empty playlist
    // leaves the node's own in place. The scene owns the node; the returned pointer is only
    // borrowed.
    ModeAudio* make(ModeAudio::RepeatGuard guard, std::vector<std::string> playlist = {},
                    std::filesystem::path settings = {}) {
        auto made = std::make_unique<ModeAudio>("Audio", std::vector<std::string>{"music", "fx", "engine"}, guard);
        made->load_stream = short_stream;
        made->settings_path = std::move(settings);
        if (!playlist.empty()) made->playlist = std::move(playlist);
        made->rng.set_seed(7);
        return scene->add(std::move(made));
    }
};

TEST_F(ModeAudioFixture, TheSavedMixBecomesLinearGainsAndMutedIsAboutMinus100Db) {
    struct Case {
        const char* file;
        double music, fx;
    };
    // Percentages become fractions, and a missing file means full gain. In the last row muted wins
    // over the saved music=40.
    const Case cases[] = {
        {nullptr, 1.0, 1.0},
        {"[mix]\nmusic=40\neffects=25\n", 0.4, 0.25},
        {"[mix]\nmuted=true\nmusic=40\n", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        std::filesystem::path path;
        if (c.file) {
            path = dir / "audio.cfg";
            std::FILE* f = std::fopen(path.c_str(), "w");
            std::fputs(c.file, f);
            std::fclose(f);
        }
        ModeAudio* a = make(ModeAudio::RepeatGuard::SendAway, {}, path);
        EXPECT_DOUBLE_EQ(a->gain_music(), c.music) << (c.file ? c.file : "no file");
        EXPECT_DOUBLE_EQ(a->gain_fx(), c.fx);
        ASSERT_TRUE(a->play("fx", "impact_heavy_01", a->gain_fx() * 0.8));
        const double db = audio_catalog::find("impact_heavy_01")->gain_db;
        // For the 25 % row the factor is 0.25 * 0.8 = 0.2, about -14 dB on top of the row's own
        // gain. The floor of 1e-5 keeps the logarithm finite at zero and yields the -100 dB.
        EXPECT_NEAR(a->player("fx")->volume_db(), db + 20 * std::log10(std::max(1e-5, c.fx * 0.8)), 1e-4);
        if (c.fx == 0.0) EXPECT_NEAR(a->player("fx")->volume_db(), db - 100.0, 1e-4);
        a->queue_free();
        // queue_free only queues the removal; the iteration carries it out before the next case
        // adds another node.
        tree.iteration(0.0);
    }
}

TEST_F(ModeAudioFixture, PlayCopiesTheStreamLoopsByTheRowAndIgnoresUnknownIds) {
    ModeAudio* a = make(ModeAudio::RepeatGuard::SendAway);
    EXPECT_FALSE(a->play("fx", "no_such_cue", 1.0));
    EXPECT_FALSE(a->player("fx")->is_playing());
    ASSERT_TRUE(a->play("engine", "engine_compact_run", 0.3));
    const AudioStreamRef looping = a->player("engine")->stream;
    ASSERT_TRUE(looping);
    EXPECT_TRUE(looping->loop);
    EXPECT_EQ(looping->loop_begin, 0);
    // The end is counted in frames: 1600 interleaved samples make 800 stereo frames.
    EXPECT_EQ(looping->loop_end, 800) << "a looping WAV loops over its whole length";
    ASSERT_TRUE(a->play("fx", "impact_heavy_01", 1.0));
    EXPECT_FALSE(a->player("fx")->stream->loop);
    EXPECT_NE(a->player("fx")->stream.get(), looping.get()) << "each play gets its own copy";
}

TEST_F(ModeAudioFixture, NoSongIsHeardTwiceInARowAcrossRefillsForBothGuards) {
    for (auto guard : {ModeAudio::RepeatGuard::SendAway, ModeAudio::RepeatGuard::BringFarEnd}) {
        ModeAudio* a = make(guard, {"mus_race_king", "mus_race_arcade", "mus_race_velkstra"});
        std::string last;
        // Three songs and 60 draws force many refills. The risky draw is the first after a refill,
        // when the song just heard is available again.
        for (int i = 0; i < 60; ++i) {
            const std::string song = a->draw_song();
            EXPECT_NE(song, last) << "draw " << i;
            last = song;
        }
        a->queue_free();
        tree.iteration(0.0);
    }
    // With one song the guard has nothing to swap in, so it must give the same song and not fail.
    ModeAudio* single = make(ModeAudio::RepeatGuard::SendAway, {"mus_race_king"});
    EXPECT_EQ(single->draw_song(), "mus_race_king");
    EXPECT_EQ(single->draw_song(), "mus_race_king") << "a one-song playlist repeats";
}

TEST_F(ModeAudioFixture, ASongsEndDrawsTheNextUntilDrawingIsRefused) {
    ModeAudio* a = make(ModeAudio::RepeatGuard::SendAway, {"mus_race_king", "mus_race_arcade"});
    bool allowed = true;
    // The callback reads the local flag by reference, so changing it later takes effect at the
    // next song's end.
    a->may_draw = [&] { return allowed; };
    ASSERT_TRUE(a->next_song());
    const std::string first = a->previous_song();
    AudioMixer& mixer = tree.service<AudioServer>().mixer();
    std::vector<float> out(2 * 4800);
    mixer.mix(out.data(), 4800);  // 0.1 s: the song ends
    // Mixing brings the stream to its end; the node reacts to that in this iteration.
    tree.iteration(1.0 / 60.0);
    ASSERT_EQ(a->played.size(), 2u);
    EXPECT_NE(a->previous_song(), first);
    allowed = false;
    mixer.mix(out.data(), 4800);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(a->played.size(), 2u) << "no song once the round is decided";
}

TEST_F(ModeAudioFixture, ResultsFadeTheListedPlayersOnceThenPlayTheResultsMusic) {
    ModeAudio* a = make(ModeAudio::RepeatGuard::SendAway);
    ASSERT_TRUE(a->next_song());
    ASSERT_TRUE(a->play("engine", "engine_compact_run", 0.3));
    // Pausing first makes the unpause checked below meaningful.
    a->player("music")->set_stream_paused(true);
    ASSERT_TRUE(a->start_results({"engine", "music"}));
    EXPECT_FALSE(a->start_results({"engine", "music"})) << "a second finish changes nothing";
    EXPECT_FALSE(a->player("music")->stream_paused()) << "the fade unpauses";
    // Forty iterations cover about 0.67 s, enough for the fade to finish and the results music to
    // start.
    for (int i = 0; i < 40; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(a->player("engine")->is_playing());
    EXPECT_EQ(a->played.back(), "music:mus_results");
    EXPECT_FALSE(a->next_song()) << "the results music is not replaced by a song";
}

}  // namespace
