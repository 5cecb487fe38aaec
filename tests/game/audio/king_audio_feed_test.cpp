/*
 * Runs a whole deck-holding match through ShellFixture and checks what the GameAudio node plays in
 * the menu, while racing and at the results. The test steps the scene a little after each change
 * so the audio can follow, then looks at the phase, the loops and the list of played cues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/audio_stream_player.hpp"
#include "game/audio/game_audio.hpp"
#include "game/round/shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::ShellFixture;

namespace {

constexpr int STEPS_PER_SECOND = 60;

bool heard(const GameAudio& audio, const std::string& cue) {
    return std::find(audio.played.begin(), audio.played.end(), cue) != audio.played.end();
}

TEST(KingSound, AHeldDeckSoundsFromTheStartToTheVictory) {
    // Selects SDL's dummy driver before the fixture exists, so opening audio needs no sound
    // device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ShellFixture r;
    auto& s = *r.scene;
    auto* audio = s.find_child_as<GameAudio>("GameAudio", false);
    ASSERT_TRUE(audio);
    EXPECT_EQ(s.impact_audio, audio);
    EXPECT_EQ(s.find_child("ServerAudio", false), nullptr);
    r.step(2);
    EXPECT_EQ(audio->phase(), "menu");
    EXPECT_EQ(audio->music_id(), "mus_startup_anthem");

    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    r.pin_on_deck(s.round().car());
    r.step(2);
    EXPECT_EQ(audio->phase(), "racing");
    EXPECT_TRUE(heard(*audio, "race_go"));
    EXPECT_TRUE(audio_catalog::in_race_playlist(audio->music_id()));
    // Models 1 and 4 use the muscle engine and the others the compact one; a car without the entry
    // reads as model 0.
    const std::string family = s.round().car()->get_meta("model", 0) == 1 || s.round().car()->get_meta("model", 0) == 4 ? "muscle" : "compact";
    EXPECT_EQ(audio->loops()[GameAudio::IDLE].cue, "engine_" + family + "_idle") << "the engine follows the player's car";

    // Gives up after 600 steps, ten simulated seconds.
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 10 * STEPS_PER_SECOND));
    r.step(2);
    for (const char* cue : {"king_hold_begin", "king_hold_1", "king_hold_2", "king_hold_3", "king_hold_4", "end_victory"})
        EXPECT_TRUE(heard(*audio, cue)) << cue;
    EXPECT_EQ(audio->loops()[GameAudio::ROAD].cue, "ramp_roll_loop") << "rolling on the deck";
    EXPECT_EQ(audio->phase(), "results");
}

}  // namespace
