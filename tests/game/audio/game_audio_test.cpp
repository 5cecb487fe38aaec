/*
 * Drives the game's audio node with hand-made frames on a fake clock. A test fills an AudioFrame,
 * passes it to step(), and reads back the phase, the music slots, the voices, the loops or the
 * list of played cues. Streams are replaced by constant signals, so a level in the captured mix
 * can be worked out on paper. Roster and connection changes come in through network_changed(), and
 * the last tests cover the settings file. What a step does depends on the frames before it, so the
 * order of the calls in a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "game/audio/game_audio.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Every row as a constant stream as long as the row: a capture then shows which buses carry what.
AudioStreamRef constant_stream(const SoundAsset& row, float value) {
    // The length is held between 0.05 and 3 s: a row of 0.5 s gives 4000 frames at 8000 Hz, a long
    // music track 24000. Twice as many floats are needed, since a frame has two channels.
    const auto frames = static_cast<std::size_t>(std::max(0.05, std::min(row.duration_s, 3.0)) * 8000);
    return AudioStream::from_frames(std::vector<float>(frames * 2, value), 8000);
}

// A running round in plain racing state. The tests start from it and change just the fields they
// are about; car is part of what tells one round from another.
AudioFrame racing_frame() {
    AudioFrame f;
    f.car = 7;
    f.round_number = 1;
    f.has_drivers = true;
    f.session_started = true;
    return f;
}

// The garage before any match: the clock runs and nothing ducks.
AudioFrame menu_frame() {
    AudioFrame f = racing_frame();
    f.menu_open = true;
    f.session_started = false;
    return f;
}

// Fixture with a scene tree and one GameAudio in it. The tree owns the node, so `audio` and
// `scene` are plain pointers that must not outlive `tree`.
struct Mixer : ::testing::Test {
    SceneTree tree;
    Node* scene = nullptr;
    GameAudio* audio = nullptr;
    float level = 0.25f;

    void SetUp() override {
        scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
        auto made = std::make_unique<GameAudio>();
        // Set before the node joins the tree, so nothing it starts there reads a real sound file.
        // The loader looks up `level` at the time it is called.
        made->load_stream = [this](const SoundAsset& row) { return constant_stream(row, level); };
        audio = scene->add(std::move(made));
    }
    AudioMixer& mixer() { return tree.service<AudioServer>().mixer(); }
    // Steps the mixer on the fake clock in frames of 1/60 s.
    void run(const AudioFrame& f, double seconds) {
        // The small margin stops rounding from adding a step: 0.2 s is 12 steps, but twelve sums
        // of 1/60 may land a hair under 0.2.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) audio->step(1.0 / 60.0, f);
    }
    int busy() const {
        return static_cast<int>(std::count_if(audio->voices().begin(), audio->voices().end(),
                                              [](const GameAudio::Voice& v) { return v.remaining > 0.0; }));
    }
    bool played(const std::string& cue) const {
        return std::find(audio->played.begin(), audio->played.end(), cue) != audio->played.end();
    }
    const GameAudio::MusicSlot& active_slot() const { return audio->music_slots()[static_cast<std::size_t>(audio->active_music())]; }
};

TEST_F(Mixer, StartMakesTheBusesTheLimiterOnceAndTheFixedPool) {
    AudioMixer& m = mixer();
    // Index 0 is the master bus, so a bus of its own has an index of at least 1. Master plus these
    // three makes the four counted below.
    for (const char* bus : {GameAudio::MUSIC_BUS, GameAudio::EFFECTS_BUS, GameAudio::UI_BUS}) EXPECT_GE(m.bus_index(bus), 1) << bus;
    EXPECT_TRUE(m.has_limiter(0));
    const int effects = m.effect_count(0);
    scene->add(std::make_unique<GameAudio>());
    EXPECT_EQ(m.effect_count(0), effects) << "a second mixer adds no second limiter";
    EXPECT_EQ(m.bus_count(), 4);
    // 12 voices + 2 music slots + 8 loops, nothing more.
    EXPECT_EQ(audio->child_count(), GameAudio::VOICES + 2 + GameAudio::LOOPS);
}

TEST_F(Mixer, AFullPoolStealsOnlyFromAStrictlyLowerPriority) {
    // Twelve cues of priority 85 to 95, each its own group.
    for (const char* id : {"net_join", "net_leave", "net_ready", "net_connection_lost", "net_reconnected", "king_hold_1",
                           "king_hold_2", "king_hold_3", "king_hold_4", "king_hold_broken", "race_time_warning", "race_count_3"})
        ASSERT_TRUE(audio->play_sound(id)) << id;
    EXPECT_EQ(busy(), 12);
    EXPECT_FALSE(audio->play_sound("impact_heavy_01")) << "85 does not steal from 85";
    EXPECT_FALSE(audio->play_sound("impact_light_01"));
    ASSERT_TRUE(audio->play_sound("race_go"));
    EXPECT_EQ(audio->voices()[0].cue, "race_go") << "the weakest voice, earliest on a tie";
    EXPECT_EQ(audio->voices()[1].cue, "net_leave");
    EXPECT_FALSE(audio->play_sound("no_such_cue"));
}

TEST_F(Mixer, CooldownsAndInstanceLimitsHoldPerVariantGroup) {
    ASSERT_TRUE(audio->play_sound("impact_light_01"));
    EXPECT_FALSE(audio->play_sound("impact_light_02")) << "one cooldown for the group";
    EXPECT_TRUE(audio->play_sound("impact_medium_01")) << "another group is free";
    run(racing_frame(), 0.1);
    EXPECT_TRUE(audio->play_sound("impact_light_02"));

    // The 0.11 s steps clear the cooldown between the three starts, so the refusal that follows
    // comes from the instance limit. By then 0.33 s have passed since the first start; another
    // 0.35 s bring it to 0.68 s, past that voice's end.
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(audio->play_sound("impact_heavy_0" + std::to_string(k))) << k;
        audio->step(0.11, racing_frame());
    }
    EXPECT_FALSE(audio->play_sound("impact_heavy_01")) << "three of the group still sound";
    run(racing_frame(), 0.35);
    EXPECT_TRUE(audio->play_sound("impact_heavy_01")) << "the first one has ended";
}

TEST_F(Mixer, AVoiceIsHeldForItsDurationOverItsPitchThenStopped) {
    ASSERT_TRUE(audio->play_sound("impact_medium_02"));
    const GameAudio::Voice& v = audio->voices()[0];
    const double pitch = v.player->pitch_scale();
    // Pitch shortens or stretches a sound, so the hold time is 0.42 s divided by it. At the upper
    // limit of 76 cents, a pitch of about 1.045, that is some 0.402 s.
    EXPECT_NEAR(v.remaining * pitch, 0.42, 1e-6);
    EXPECT_LE(std::abs(1200.0 * std::log2(pitch)), 76.0 + 1e-6);
    EXPECT_TRUE(v.player->is_playing());
    audio->step(0.42 / pitch - 0.01, racing_frame());
    EXPECT_TRUE(v.player->is_playing());
    audio->step(0.02, racing_frame());
    EXPECT_EQ(v.remaining, 0.0);
    EXPECT_FALSE(v.player->is_playing()) << "no one-shot sounds past its catalogued length";
}

TEST_F(Mixer, OnlyPriority87AndAboveDucksTheMusic) {
    audio->step(0.5, menu_frame());
    // Read after the step and before the cues: the duck's end is measured from this moment, here
    // 0.89 s later.
    const double now = audio->clock;
    ASSERT_TRUE(audio->play_sound("king_hold_broken"));
    EXPECT_LT(audio->duck_until(), now);
    ASSERT_TRUE(audio->play_sound("race_time_warning"));
    EXPECT_NEAR(audio->duck_until(), now + 0.44 + 0.45, 1e-9);
}

TEST_F(Mixer, PhaseTable) {
    struct Case {
        const char* name;
        std::function<void(AudioFrame&)> set;
        const char* phase;
    };
    // The rows also fix which fact wins. A finished round beats a countdown, an open menu over a
    // live match is a pause but after the round it is the menu, and a lost connection beats an
    // open menu. A pending result makes a guest wait, while the host goes straight to the results.
    const Case cases[] = {
        {"racing", [](AudioFrame&) {}, "racing"},
        {"countdown", [](AudioFrame& f) { f.countdown = 2.0; }, "countdown"},
        {"finished", [](AudioFrame& f) { f.finished = true; f.countdown = 2.0; }, "results"},
        {"menu in a match", [](AudioFrame& f) { f.menu_open = true; }, "pause"},
        {"menu after the round", [](AudioFrame& f) { f.menu_open = true; f.finished = true; }, "menu"},
        {"menu with no match", [](AudioFrame& f) { f.menu_open = true; f.session_started = false; }, "menu"},
        {"reconnecting", [](AudioFrame& f) { f.session.in_match = true; f.session.waiting_reconnect = true; f.menu_open = true; }, "waiting"},
        {"loading", [](AudioFrame& f) { f.session.in_match = true; f.session.loading = true; }, "waiting"},
        {"guest before the host result", [](AudioFrame& f) { f.session.in_match = true; f.finished = true; f.session.result_pending = true; }, "waiting"},
        {"host with a pending result", [](AudioFrame& f) { f.session.in_match = true; f.session.is_host = true; f.finished = true; f.session.result_pending = true; }, "results"},
    };
    for (const Case& c : cases) {
        AudioFrame f = racing_frame();
        c.set(f);
        EXPECT_EQ(audio->current_phase(f), c.phase) << c.name;
    }
}

TEST_F(Mixer, ARoundFromMenuToResults) {
    AudioFrame f = racing_frame();
    f.menu_open = true;
    f.session_started = false;
    run(f, 0.2);
    EXPECT_EQ(audio->phase(), "menu");
    EXPECT_EQ(audio->music_id(), "mus_startup_anthem");
    audio->music_finished(audio->active_music());
    EXPECT_EQ(audio->music_id(), "mus_menu_garage") << "the anthem hands over to the garage music";

    // A 5-second countdown cues only its last three seconds.
    f.menu_open = false;
    f.session_started = true;
    std::vector<std::string> counts;
    for (f.countdown = 5.0; f.countdown > 0.0; f.countdown -= 1.0 / 60.0) {
        // Comparing the list before and after the step keeps cues played earlier out of `counts`.
        const std::size_t before = audio->played.size();
        audio->step(1.0 / 60.0, f);
        for (std::size_t i = before; i < audio->played.size(); ++i) counts.push_back(audio->played[i]);
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"race_count_3", "race_count_2", "race_count_1"}));
    EXPECT_EQ(audio->music_id(), "mus_menu_garage");
    EXPECT_GT(audio->duck(), 17.9) << "the countdown runs over the garage music, ducked";

    // The loop can end a hair below zero through rounding; the round starts from an exact zero.
    f.countdown = 0.0;
    run(f, 0.1);
    EXPECT_TRUE(played("race_go"));
    EXPECT_TRUE(played("vehicle_ignition"));
    // Which track comes is not fixed here, so it is checked for being in the playlist and
    // remembered for the resume.
    const std::string track = audio->music_id();
    EXPECT_TRUE(audio_catalog::in_race_playlist(track)) << track;

    // Pause and resume: the same track goes on.
    f.menu_open = true;
    run(f, 0.1);
    EXPECT_EQ(audio->phase(), "pause");
    EXPECT_TRUE(played("ui_pause"));
    EXPECT_TRUE(active_slot().player->stream_paused());
    const int serial = audio->round_serial();
    f.menu_open = false;
    run(f, 0.1);
    EXPECT_TRUE(played("ui_resume"));
    EXPECT_EQ(audio->music_id(), track);
    EXPECT_FALSE(active_slot().player->stream_paused());
    EXPECT_EQ(audio->round_serial(), serial) << "resuming does not reset the round";

    // The round ends with a win: the stinger, then the results music once it has played.
    f.finished = true;
    f.round_winners = {0};
    audio->step(1.0 / 60.0, f);
    EXPECT_EQ(audio->played.back(), "end_victory");
    EXPECT_EQ(audio->music_id(), "");
    // The gap without music is bracketed: still none about 3.1 s after the stinger, and the
    // results music is on by about 3.3 s.
    run(f, 3.1);
    EXPECT_EQ(audio->music_id(), "");
    run(f, 0.2);
    EXPECT_EQ(audio->music_id(), "mus_results");

    // Back to the garage and again to the same round's results: no second stinger.
    f.menu_open = true;
    run(f, 0.2);
    EXPECT_EQ(audio->phase(), "menu");
    f.menu_open = false;
    const std::size_t before = audio->played.size();
    run(f, 0.2);
    EXPECT_EQ(audio->music_id(), "mus_results");
    EXPECT_EQ(audio->played.size(), before);
}

TEST_F(Mixer, PausingTheCountdownKeepsTheRoundAndTheMusic) {
    AudioFrame f = racing_frame();
    // The countdown is held at 4 s in all these frames, so the menu flag is the one thing that
    // changes. A new round serial or another track would mean the pause was taken for a new start.
    f.countdown = 4.0;
    run(f, 0.2);
    const int serial = audio->round_serial();
    f.menu_open = true;
    run(f, 0.2);
    f.menu_open = false;
    run(f, 0.2);
    EXPECT_EQ(audio->phase(), "countdown");
    EXPECT_EQ(audio->round_serial(), serial);
    EXPECT_EQ(audio->music_id(), "mus_menu_garage");
}

TEST_F(Mixer, StingerFollowsTheWinners) {
    struct Case {
        std::vector<int> winners;
        bool complete;
        std::vector<int> champions;
        const char* stinger;
    };
    // Winner 0 is the local player. No winner is a timeout and two are a draw. In a complete match
    // a sole champion outranks the round, so {3} with champion {0} still gives end_champion;
    // shared champions fall back to the round's own result.
    const Case cases[] = {{{}, false, {}, "end_timeout"},   {{0, 2}, false, {}, "end_draw"},  {{0}, false, {}, "end_victory"},
                          {{3}, false, {}, "end_defeat"},   {{0}, true, {0}, "end_champion"}, {{3}, true, {0}, "end_champion"},
                          {{0}, true, {0, 1}, "end_victory"}};
    std::uint64_t car = 100;
    for (const Case& c : cases) {
        AudioFrame f = racing_frame();
        f.car = ++car;  // a new round each time
        audio->step(1.0 / 60.0, f);
        audio->step(3.5, f);  // the last stinger is over
        f.finished = true;
        f.round_winners = c.winners;
        f.match_complete = c.complete;
        f.champions = c.champions;
        audio->step(1.0 / 60.0, f);
        EXPECT_EQ(audio->played.back(), c.stinger) << c.stinger;
    }
}

TEST_F(Mixer, TheRoundKeysKeepTheLatestFifty) {
    // Car k leaves the key "solo:k" when its round finishes. After 51 rounds the list holds 2 to
    // 51.
    for (std::uint64_t k = 1; k <= 51; ++k) {
        AudioFrame f = racing_frame();
        f.car = k;
        audio->step(1.0 / 60.0, f);
        f.finished = true;
        audio->step(1.0 / 60.0, f);
    }
    ASSERT_EQ(audio->announced_results().size(), 50u);
    EXPECT_EQ(audio->announced_results().front(), "solo:2") << "the oldest key dropped";
}

TEST_F(Mixer, ThePlaylistBagNeverRepeatsATrackInARow) {
    // The tracks are drawn in bags of ten, so the first ten draws must be ten different ones. The
    // risky spot is the border between bags, where the last track of one could open the next; 200
    // draws cross it 19 times.
    std::set<std::string> first_bag;
    std::string last;
    for (int k = 0; k < 200; ++k) {
        const std::string id = audio->next_race_music();
        if (k < 10) first_bag.insert(id);
        EXPECT_NE(id, last) << "draw " << k;
        last = id;
    }
    EXPECT_EQ(first_bag.size(), 10u);
}

TEST_F(Mixer, MusicCrossFadesLinearlyAndDucksBothSlots) {
    AudioFrame f = racing_frame();
    audio->select_music("mus_menu_garage", 1.0);
    run(f, 1.0);
    audio->select_music("mus_results", 1.0);
    const int incoming = audio->active_music();
    run(f, 0.5);
    // Half a second into a one-second fade both weights are at 0.5. The tolerance of 0.02 leaves
    // room for one step of 1/60.
    EXPECT_NEAR(audio->music_slots()[static_cast<std::size_t>(incoming)].weight, 0.5, 0.02);
    EXPECT_NEAR(audio->music_slots()[static_cast<std::size_t>(1 - incoming)].weight, 0.5, 0.02);
    run(f, 0.6);
    EXPECT_EQ(audio->music_slots()[static_cast<std::size_t>(1 - incoming)].weight, 0.0);
    EXPECT_FALSE(audio->music_slots()[static_cast<std::size_t>(1 - incoming)].player->is_playing());
    const float plain = audio->music_slots()[static_cast<std::size_t>(incoming)].player->volume_db();
    EXPECT_NEAR(plain, -8.0, 1e-4);
    f.hold = 1.0;  // holding the deck while racing ducks by 9 dB
    audio->step(0.1, f);
    EXPECT_NEAR(audio->music_slots()[static_cast<std::size_t>(incoming)].player->volume_db(), plain - 9.0, 1e-3);
}

TEST_F(Mixer, LoopPlayersFollowAScriptedCar) {
    AudioFrame f = racing_frame();
    f.model = 1;
    f.track = 2;
    run(f, 0.5);
    const auto& loops = audio->loops();
    EXPECT_EQ(loops[GameAudio::IDLE].cue, "engine_muscle_idle");
    EXPECT_FALSE(loops[GameAudio::ENGINE].player->is_playing()) << "standing still: no running engine";
    EXPECT_EQ(loops[GameAudio::AMBIENCE].cue, "amb_canyon_loop");

    f.speed = 17.0;  // flat out
    run(f, 1.0);
    EXPECT_NEAR(loops[GameAudio::ENGINE].player->volume_db(), -16.0, 1e-3);
    EXPECT_NEAR(loops[GameAudio::ENGINE].player->pitch_scale(), 1.65, 1e-3);
    // The idle loop does not stop when the running engine takes over: it stays at 0.15 of its
    // amplitude, -16 - 16.48 = -32.48 dB.
    EXPECT_NEAR(loops[GameAudio::IDLE].player->volume_db(), -16.0 + 20.0 * std::log10(0.15), 1e-3);
    EXPECT_EQ(loops[GameAudio::ROAD].cue, "road_asphalt_loop");

    struct Surface {
        int track;
        double grip;
        bool on_trailer;
        const char* road;
    };
    // The track picks the road sound, low grip turns track 0 to gravel, and the deck outranks the
    // track: track 4 gives snow on the ground but the ramp sound on the trailer. One step is
    // enough for the change of cue.
    for (const Surface& s : {Surface{4, 1.0, false, "road_snow_loop"}, Surface{1, 1.0, false, "road_gravel_loop"},
                             Surface{0, 0.5, false, "road_gravel_loop"}, Surface{4, 1.0, true, "ramp_roll_loop"}}) {
        f.track = s.track;
        f.grip = s.grip;
        f.on_trailer = s.on_trailer;
        f.forward_speed = 9.0;
        audio->step(1.0 / 60.0, f);
        EXPECT_EQ(loops[GameAudio::ROAD].cue, s.road) << s.road;
    }
    EXPECT_TRUE(played("ramp_entry_01") || played("ramp_entry_02")) << "getting onto the deck";

    f.grounded = false;  // airborne: the road fades within a quarter second and stops
    run(f, 0.3);
    EXPECT_FALSE(loops[GameAudio::ROAD].player->is_playing());

    f.grounded = true;
    f.on_trailer = false;
    f.track = 0;
    f.slide = 6.2;  // a hard slide: the skid at 1.0 x its 0.65 cap
    run(f, 0.5);
    // 20 * log10(0.65) is -3.74, so the skid sits at -21.74 dB.
    EXPECT_NEAR(loops[GameAudio::SKID].player->volume_db(), -18.0 + 20.0 * std::log10(0.65), 1e-3);

    f.truck_distance = 11.0;  // near = 0.7, at most
    f.trailer_speed = 15.0;
    run(f, 0.5);
    // 20 * log10(0.7) is -3.10, which puts the truck at -19.10 dB.
    EXPECT_NEAR(loops[GameAudio::TRUCK_ENGINE].player->volume_db(), -16.0 + 20.0 * std::log10(0.7), 1e-3);
}

TEST_F(Mixer, TheResultsFadeTheLoopsOutOverTheFrames) {
    AudioFrame f = racing_frame();
    f.speed = 8.0;
    run(f, 0.5);
    const auto& engine = audio->loops()[GameAudio::ENGINE];
    ASSERT_TRUE(engine.player->is_playing());
    f.finished = true;
    audio->step(1.0 / 60.0, f);
    const float before = engine.player->volume_db();
    // From here the tree's own frames drive the fade, with no call to step(). 0.2 s is less than
    // half of it, so the loop is quieter but still playing; 0.5 s in total is past its end.
    tree.iteration(0.2);
    EXPECT_LT(engine.player->volume_db(), before - 10.0f);
    EXPECT_TRUE(engine.player->is_playing());
    tree.iteration(0.3);
    EXPECT_FALSE(engine.player->is_playing()) << "stopped once the 0.45 s fade is over";
}

TEST_F(Mixer, HoldCuesAndTheHoldClock) {
    AudioFrame f = racing_frame();
    run(f, 0.1);
    std::vector<std::string> cues;
    for (f.hold = 0.0; f.hold < 4.5; f.hold += 1.0 / 60.0) {
        const std::size_t before = audio->played.size();
        audio->step(1.0 / 60.0, f);
        for (std::size_t i = before; i < audio->played.size(); ++i) cues.push_back(audio->played[i]);
    }
    EXPECT_EQ(cues, (std::vector<std::string>{"king_hold_begin", "king_hold_1", "king_hold_2", "king_hold_3", "king_hold_4"}));
    const auto& clock = audio->loops()[GameAudio::HOLD_CLOCK];
    EXPECT_EQ(clock.cue, "hold_clock");
    // At 4.5 s held the formula gives 1 + 0.5 * 2.5 / 3 = 1.417: it climbs from 1.0 at 2 s towards
    // 1.5 at 5 s. The tolerance also covers the last step, which saw a little less than 4.5 s.
    EXPECT_NEAR(clock.player->pitch_scale(), 1.0 + 0.5 * (4.5 - 2.0) / 3.0, 0.02);
    f.hold = 0.0;
    f.rival_holds = {0.5};
    audio->step(1.0 / 60.0, f);
    EXPECT_TRUE(played("king_hold_broken"));
    EXPECT_TRUE(played("king_rival_holding"));
}

TEST_F(Mixer, AReconnectionReplaysNoHeldSeconds) {
    AudioFrame f = racing_frame();
    f.session.in_match = true;
    f.session.active = true;
    run(f, 0.1);
    f.hold = 2.5;
    run(f, 0.1);
    f.session.waiting_reconnect = true;
    audio->network_changed(f.session);
    EXPECT_TRUE(played("net_connection_lost"));
    run(f, 0.2);
    EXPECT_EQ(audio->phase(), "waiting");
    f.session.waiting_reconnect = false;
    // The hold moved from 2.5 to 3.2 s while the connection was gone. The third second was passed
    // unseen, so it must not be cued late, and coming back is not a new start.
    f.hold = 3.2;
    const std::size_t before = audio->played.size();
    run(f, 0.8);
    const std::vector<std::string> after(audio->played.begin() + static_cast<long>(before), audio->played.end());
    EXPECT_EQ(after.front(), "net_reconnected");
    EXPECT_EQ(std::count(after.begin(), after.end(), "king_hold_3"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "race_go"), 0);
}

TEST_F(Mixer, RosterChangesCueJoinsReadinessAndLeaves) {
    AudioSessionFacts s;
    s.active = true;
    s.members = {{"a", false, true}};
    audio->network_changed(s);
    EXPECT_TRUE(audio->played.empty()) << "the first roster is not news";
    // One update carries two changes, a becoming ready and b joining, and gives a cue for each in
    // that order.
    s.members = {{"a", true, true}, {"b", false, true}};
    audio->network_changed(s);
    EXPECT_EQ(std::vector<std::string>(audio->played.begin(), audio->played.end()),
              (std::vector<std::string>{"net_ready", "net_join"}));
    s.members = {{"a", true, true}};
    audio->step(1.0, racing_frame());  // past the cooldowns
    audio->network_changed(s);
    EXPECT_EQ(audio->played.back(), "net_leave");
}

TEST_F(Mixer, LevelsMuteAndTheLimiterInTheCapturedOutput) {
    auto capture = mixer().add_capture(0, 48000);
    auto master_peak = [&] {
        capture->clear();
        std::vector<float> out(2 * 480);
        mixer().mix(out.data(), 480);
        float p = 0.0f;
        for (float s : capture->read(480)) p = std::max(p, std::abs(s));
        return p;
    };
    ASSERT_TRUE(audio->play_sound("ui_unavailable"));  // -13 dB on "QZ UI"
    // The constant 0.25 at -13 dB gives 0.25 * 0.2239 = 0.056.
    const float full = master_peak();
    EXPECT_NEAR(full, level * std::pow(10.0f, -13.0f / 20.0f), 1e-3);
    // The cue is on the UI bus, so the effects level has to govern that bus as well.
    audio->set_preferences(100, 50, false, false);
    EXPECT_NEAR(master_peak(), full * 0.5f, 1e-3) << "effects at 50 %: -6.02 dB";
    audio->set_preferences(100, 0, false, false);
    EXPECT_EQ(master_peak(), 0.0f) << "a level of 0 mutes its bus";
    audio->set_preferences(100, 100, true, false);
    EXPECT_EQ(master_peak(), 0.0f) << "mute silences everything";
    const int music = mixer().bus_index(GameAudio::MUSIC_BUS);
    EXPECT_TRUE(mixer().is_bus_mute(music));

    audio->set_preferences(100, 100, false, false);
    // 30 dB of extra gain is a factor of 31.6, far over what the ceiling of -1 dB, about 0.891,
    // lets through.
    ASSERT_TRUE(audio->play_sound("impact_heavy_01", 30.0));  // far beyond full scale
    EXPECT_LE(master_peak(), std::pow(10.0f, -1.0f / 20.0f) + 1e-4) << "the limiter's ceiling";
}

TEST_F(Mixer, TheBackgroundFreezesTheClockAndRefusesCues) {
    AudioFrame f = racing_frame();
    run(f, 0.2);
    const double clock = audio->clock;
    audio->set_background(true);
    EXPECT_FALSE(audio->play_sound("ui_confirm"));
    run(f, 1.0);
    EXPECT_EQ(audio->clock, clock);
    EXPECT_TRUE(active_slot().player->stream_paused());
    audio->set_background(false);
    EXPECT_FALSE(active_slot().player->stream_paused());
    EXPECT_TRUE(audio->play_sound("ui_confirm"));
}

TEST_F(Mixer, ButtonsGetTheirPressCueOnce) {
    auto* confirm = scene->add(std::make_unique<Button>("Play", "JOUER"));
    auto* back = scene->add(std::make_unique<Button>("BackButton", "RETOUR"));
    auto* pause = scene->add(std::make_unique<Button>("PauseButton", "PAUSE"));
    audio->wire_buttons(*scene);
    // The second wiring must not connect a button twice, or ui_confirm would show up twice in the
    // list. The pause button gives no press cue: its sound comes with the change of phase, as
    // ui_pause does in the round test.
    audio->wire_buttons(*scene);
    confirm->pressed.emit();
    pause->pressed.emit();
    audio->step(0.2, menu_frame());
    back->pressed.emit();
    EXPECT_EQ(std::vector<std::string>(audio->played.begin(), audio->played.end()),
              (std::vector<std::string>{"ui_confirm", "ui_back"}));
}

TEST(MixerSettings, TheMixIsReadClampedAndWrittenOnlyWhenChanged) {
    test_support::TempDir dir;
    const auto path = dir / "audio.cfg";
    // A music level over 100 and an effects level under 0 are pulled to the nearest limit, and the
    // text "yes" is no boolean, so mute stays off.
    const std::string stored = "[mix]\nmusic=250\neffects=-20\nmuted=\"yes\"\n[other]\nkeep=1\n";
    files::write_file(path, stored);
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
    auto made = std::make_unique<GameAudio>();
    // The path and both callbacks go in before add, because joining the tree already loads the mix
    // and reports it to show_preferences.
    made->settings_path = path;
    made->load_stream = [](const SoundAsset& row) { return constant_stream(row, 0.1f); };
    AudioMix shown;
    made->show_preferences = [&](double m, double e, bool mute) { shown = {m, e, mute}; };
    GameAudio* audio = scene->add(std::move(made));
    EXPECT_EQ(audio->mix(), (AudioMix{100.0, 0.0, false}));
    EXPECT_EQ(shown, audio->mix());
    EXPECT_EQ(files::read_file(path).bytes, stored) << "reading writes nothing back";

    audio->set_preferences(75, 25, true);
    EXPECT_EQ(audio_settings::load(path), (AudioMix{75.0, 25.0, true}));
    EXPECT_FALSE(std::filesystem::exists(dir / "audio.cfg.tmp"));
    ConfigFile cfg;
    ASSERT_TRUE(cfg.load(path));
    EXPECT_EQ(cfg.get_int("other", "keep"), 1) << "other sections survive";
    const int effects = tree.service<AudioServer>().mixer().bus_index(GameAudio::EFFECTS_BUS);
    // 25 % is a factor of 0.25, and 20 * log10(0.25) = -12.04 dB.
    EXPECT_NEAR(tree.service<AudioServer>().mixer().bus_volume_db(effects), -12.04, 0.01);
}

TEST(MixerSettings, DamagedOrMissingFilesGiveTheDefaults) {
    test_support::TempDir dir;
    EXPECT_EQ(audio_settings::load(dir / "absent.cfg"), AudioMix{});
    files::write_file(dir / "bad.cfg", "[mix\nmusic=");
    EXPECT_EQ(audio_settings::load(dir / "bad.cfg"), AudioMix{});
    // Values are judged one by one: text and a list fall back to 100, while the valid mute beside
    // them is kept.
    files::write_file(dir / "types.cfg", "[mix]\nmusic=\"loud\"\neffects=[1]\nmuted=true\n");
    EXPECT_EQ(audio_settings::load(dir / "types.cfg"), (AudioMix{100.0, 100.0, true}));
}

}  // namespace
