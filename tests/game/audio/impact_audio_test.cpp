/*
 * Checks how contact impulses turn into impact cues, which of those sound on the local device, and
 * how a numbered ring of events carries them from a host to a guest. The Listener tests feed
 * observe_impacts by hand and move the clock themselves, so the age of a contact is exact. The
 * Guest fixture places a GameAudio in a scene tree and hands it the ring as a record, the way a
 * snapshot would arrive. The ServerAudio tests cover the silent side, where events are still
 * numbered and the tree advances the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/audio/game_audio.hpp"
#include "game/audio/server_audio.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// An observer that records what it would play.
struct Listener : ImpactAudio {
    std::vector<std::string> cues;
    // Ids are stored in call order, so a test can compare one cue with the next; the second
    // argument plays no part in the checks.
    bool play_sound(std::string_view id, double) override {
        cues.emplace_back(id);
        return true;
    }
};

constexpr double MASS = 1000.0;

// Builds a single contact. Its last field says that the other body still exists; the observer
// skips a contact where it is false.
std::vector<ImpactContact> hit(const std::string& other, double strength) { return {{other, strength * MASS, true}}; }

TEST(ImpactLevels, StrengthThresholds) {
    struct Case {
        double impulse, mass;
        int level;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The level depends on the size of impulse / mass, whatever its sign. 0.4 is already level 1,
    // while 1.6 and 4.5 still belong to the lower level, so 1601 / 1000 gives 2 and 4501 / 1000
    // gives 3. A zero, negative or non-finite mass, or a non-finite impulse, gives level 0.
    const Case cases[] = {{399, 1000, 0}, {400, 1000, 1},  {1600, 1000, 1}, {1601, 1000, 2}, {4500, 1000, 2},
                          {4501, 1000, 3}, {-5000, 1000, 3}, {500, 0, 0},    {500, -2, 0},    {500, nan, 0},
                          {nan, 1000, 0},  {inf, 1000, 0},  {500, inf, 0}};
    for (const Case& c : cases) EXPECT_EQ(ImpactAudio::impact_level(c.impulse, c.mass), c.level) << c.impulse << " / " << c.mass;
}

TEST(ImpactCues, ALastingContactCuesOnceAndAgainOnlyWhenItGrows) {
    Listener l;
    // Strength 2.0 is level 2. The contact is sampled for two seconds without a gap, so only its
    // first sample cues.
    for (int step = 0; step < 120; ++step, l.clock += 1.0 / 60.0) l.observe_impacts("car", MASS, hit("wall", 2.0), 0, false);
    ASSERT_EQ(l.cues.size(), 1u);
    EXPECT_TRUE(l.cues[0].starts_with("impact_medium_"));
    // Growing to 5.0 raises the same contact to level 3, which earns one more cue; the other 29
    // samples add none.
    for (int step = 0; step < 30; ++step, l.clock += 1.0 / 60.0) l.observe_impacts("car", MASS, hit("wall", 5.0), 0, false);
    ASSERT_EQ(l.cues.size(), 2u);
    EXPECT_TRUE(l.cues[1].starts_with("impact_heavy_"));
    // A gentle touch within 0.12 s is the same contact; after a longer gap it is a new one.
    l.clock += 0.1;
    // The loop already moved the clock 1/60 s past its last sample, so the gap is about 0.117 s,
    // just under the 0.12 s limit.
    l.observe_impacts("car", MASS, hit("wall", 0.5), 0, false);
    EXPECT_EQ(l.cues.size(), 2u);
    l.clock += 0.13;
    // The same weak strength now cues because 0.13 s have passed since the last sample, which
    // makes it a new contact at level 1.
    l.observe_impacts("car", MASS, hit("wall", 0.5), 0, false);
    ASSERT_EQ(l.cues.size(), 3u);
    EXPECT_TRUE(l.cues[2].starts_with("impact_light_"));
    // Samples of level 0 keep the contact alive.
    for (int step = 0; step < 30; ++step, l.clock += 0.1) l.observe_impacts("car", MASS, hit("wall", 0.1), 0, false);
    // The silent samples came 0.1 s apart for three seconds. Had they not refreshed the contact,
    // this touch would count as new and add a fourth cue.
    l.observe_impacts("car", MASS, hit("wall", 0.5), 0, false);
    EXPECT_EQ(l.cues.size(), 3u);
}

TEST(ImpactCues, OneStepKeepsTheStrongestSamplePerPairAndSkipsFreedBodies) {
    Listener l;
    // By strength, a is 0.5 and then 5.0, so the later sample must replace the earlier one before
    // a cue is chosen. c is 2.0, and b is marked as gone.
    l.observe_impacts("car", MASS, {{"a", 500, true}, {"a", 5000, true}, {"b", 2000, false}, {"c", 2000, true}}, 0, true);
    ASSERT_EQ(l.cues.size(), 2u);
    EXPECT_TRUE(l.cues[0].starts_with("impact_heavy_")) << "pair a, strongest sample";
    EXPECT_TRUE(l.cues[1].starts_with("impact_medium_")) << "pair c; b no longer exists";
    // Pairs are keyed by the two names joined with a colon; a skipped body must leave no entry
    // behind.
    EXPECT_EQ(l.pair_times.count("car:b"), 0u);
    l.clock += 2.5;
    // Forgetting old pairs happens inside the call, so an empty contact list is enough to trigger
    // it.
    l.observe_impacts("car", MASS, {}, 0, false);
    EXPECT_TRUE(l.pair_times.empty()) << "pairs unseen for 2 s are forgotten";
}

TEST(ImpactCues, ConsecutiveCuesOfOneStrengthNeverShareAVariant) {
    Listener l;
    l.rng.set_seed(5);
    for (int k = 0; k < 300; ++k) {
        // Every step names a new other body, so each is a fresh contact and must cue. The cars
        // rotate in threes, which shows that the no-repeat rule spans different cars and pairs.
        l.observe_impacts("car" + std::to_string(k % 3), MASS, hit("other" + std::to_string(k), 1.0), 0, false);
        l.clock += 0.01;
    }
    ASSERT_EQ(l.cues.size(), 300u);
    std::set<std::string> seen(l.cues.begin(), l.cues.end());
    EXPECT_EQ(seen.size(), 3u) << "all three variants are used";
    for (std::size_t k = 1; k < l.cues.size(); ++k) EXPECT_NE(l.cues[k], l.cues[k - 1]) << k;
}

TEST(ImpactCues, OnlyTheLocalSlotSoundsAndTheRingKeepsTheLatest32) {
    Listener host;
    // Even values of k belong to slot 0, so 20 of the 40 impacts are local. The ring takes the
    // impacts of both slots.
    host.local_slot_source = [] { return 0; };
    for (int k = 0; k < 40; ++k) {
        host.observe_impacts("car" + std::to_string(k % 2), MASS, hit("x" + std::to_string(k), 2.0), k % 2, true);
        host.clock += 0.2;
    }
    EXPECT_EQ(host.cues.size(), 20u) << "the host hears its own slot";
    ASSERT_EQ(host.network_events.size(), ImpactAudio::RING);
    // Ids start at 1 and 40 events were made; keeping 32 drops ids 1 to 8.
    EXPECT_EQ(host.network_events.front().id, 9);
    EXPECT_EQ(host.network_events.back().id, 40);
    const Record wire = host.network_events_record();
    EXPECT_EQ(wire.size(), 32u);
    // Id 9 comes from k = 8, an even step, hence driver 0.
    EXPECT_EQ(wire[0], (Record{{"id", 9}, {"driver", 0}, {"cue", host.network_events.front().cue}}));
}

struct Guest : ::testing::Test {
    SceneTree tree;
    GameAudio* audio = nullptr;
    void SetUp() override {
        Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
        auto made = std::make_unique<GameAudio>();
        // The loader is replaced before the node joins the tree, so playing a cue needs no sound
        // file.
        made->load_stream = [](const SoundAsset&) { return AudioStream::from_frames(std::vector<float>(800, 0.1f), 8000); };
        audio = scene->add(std::move(made));
        audio->local_slot_source = [] { return 1; };
    }
    std::size_t heard() const { return audio->played.size(); }
};

TEST_F(Guest, ACrashRelayedByTheHostSoundsOnceOnEachCarsOwnDevice) {
    // The host (slot 0) and a lighter guest car (slot 1) collide: one impulse, two strengths.
    Listener host;
    host.local_slot_source = [] { return 0; };
    // Dividing by each car's own mass separates the two results: 3000 / 1500 is 2.0 and 3000 / 600
    // is 5.0. Both go into the ring, but only the first belongs to the host's slot.
    host.observe_impacts("host_car", 1500.0, {{"guest_car", 3000.0, true}}, 0, true);
    host.observe_impacts("guest_car", 600.0, {{"host_car", 3000.0, true}}, 1, true);
    ASSERT_EQ(host.network_events.size(), 2u);
    ASSERT_EQ(host.cues.size(), 1u);
    EXPECT_TRUE(host.cues[0].starts_with("impact_medium_")) << "2 m/s for the host's car";
    EXPECT_TRUE(host.network_events[1].cue.starts_with("impact_heavy_")) << "5 m/s for the guest's";

    const Record wire = Record::parse(host.network_events_record().dump());  // ids become reals
    // The first snapshot still moves the counter to the newest id, 2, which is why the repeat
    // below stays silent too.
    audio->receive_network_audio(wire, 4, true);
    EXPECT_EQ(heard(), 0u) << "the first snapshot of a connection plays nothing";
    audio->receive_network_audio(wire, 4, false);
    EXPECT_EQ(heard(), 0u) << "ids already seen play nothing";

    host.clock += 0.5;
    host.observe_impacts("guest_car", 600.0, {{"wall", 3000.0, true}}, 1, true);
    // The ring now holds ids 1 to 3. Only id 3 is above the counter, and its driver is this
    // device's slot, so exactly one cue plays.
    audio->receive_network_audio(Record::parse(host.network_events_record().dump()), 4, false);
    ASSERT_EQ(heard(), 1u);
    EXPECT_EQ(audio->played.back(), host.network_events.back().cue);
    EXPECT_EQ(audio->received_audio_seq, 3);
}

TEST_F(Guest, ANewEpochRestartsTheCounter) {
    // The event belongs to slot 0 and not to this device, yet its id still moves the counter.
    audio->receive_network_audio(Record::array({Record{{"id", 57}, {"driver", 0}, {"cue", "impact_light_01"}}}), 1, false);
    EXPECT_EQ(audio->received_audio_seq, 57);
    // Id 1 is below 57 and would count as already seen within one epoch; the changed epoch is what
    // lets it through.
    audio->receive_network_audio(Record::array({Record{{"id", 1}, {"driver", 1}, {"cue", "impact_light_02"}}}), 2, false);
    EXPECT_EQ(audio->received_audio_seq, 1);
    EXPECT_EQ(audio->played.back(), "impact_light_02");
}

TEST_F(Guest, MalformedRelayedEventsAreRefusedBeforeUse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Record entry;
        std::int64_t seq_after;  // the counter after the entry, from -1
    };
    // The rows fall into two groups. Without a usable id the counter stays at -1. With a valid id
    // of 5 the counter advances even though the driver or cue is refused, so the same bad entry is
    // not examined again.
    const Case cases[] = {
        {"not a record", Record::array({1, 2}), -1},
        {"no id", Record{{"driver", 1}, {"cue", "impact_light_01"}}, -1},
        {"text id", Record{{"id", "5"}, {"driver", 1}, {"cue", "impact_light_01"}}, -1},
        {"non-finite id", Record{{"id", nan}, {"driver", 1}, {"cue", "impact_light_01"}}, -1},
        {"huge id", Record{{"id", 1e300}, {"driver", 1}, {"cue", "impact_light_01"}}, -1},
        {"negative id", Record{{"id", -3}, {"driver", 1}, {"cue", "impact_light_01"}}, -1},
        {"huge driver", Record{{"id", 5}, {"driver", 1e300}, {"cue", "impact_light_01"}}, 5},
        {"text driver", Record{{"id", 5}, {"driver", "1"}, {"cue", "impact_light_01"}}, 5},
        {"another slot", Record{{"id", 5}, {"driver", 0}, {"cue", "impact_light_01"}}, 5},
        {"not an impact", Record{{"id", 5}, {"driver", 1}, {"cue", "race_go"}}, 5},
        {"unknown impact", Record{{"id", 5}, {"driver", 1}, {"cue", "impact_light_09"}}, 5},
        {"long cue", Record{{"id", 5}, {"driver", 1}, {"cue", "impact_" + std::string(5000, 'x')}}, 5},
    };
    std::int64_t epoch = 10;
    for (const Case& c : cases) {
        // A new epoch for each row resets the counter to -1; otherwise a 5 left by one row would
        // hide the next. Passing false rules out the first-snapshot silence as the reason nothing
        // plays.
        audio->receive_network_audio(Record::array({c.entry}), ++epoch, false);
        EXPECT_EQ(audio->received_audio_seq, c.seq_after) << c.name;
        EXPECT_EQ(heard(), 0u) << c.name;
    }
    // More than a ring's worth: only the first 32 entries are looked at.
    Record many = Record::array();
    for (int k = 1; k <= 40; ++k) many.push_back(Record{{"id", k}, {"driver", 0}, {"cue", "impact_light_01"}});
    audio->receive_network_audio(many, ++epoch, false);
    EXPECT_EQ(audio->received_audio_seq, 32);
}

TEST(ServerAudio, StaysSilentAndKeepsCountingOverTheMatch) {
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
    auto* server = scene->add(std::make_unique<ServerAudio>());
    EXPECT_FALSE(server->play_sound("impact_heavy_01"));
    server->observe_impacts("a", MASS, hit("b", 5.0), 0, true);
    tree.iteration(0.5);
    EXPECT_NEAR(server->clock, 0.5, 1e-9);
    // Only half a second of tree time separates the two identical hits. If the clock stood still,
    // this would be the same contact and the sequence would stop at 1.
    server->observe_impacts("a", MASS, hit("b", 5.0), 0, true);
    EXPECT_EQ(server->network_event_seq, 2);
}

// The observer a match server runs each step answers the ring whenever it changed between two
// steps (a new cue, or a cleared ring refilled to the same length and serial) and null otherwise.
TEST(ServerAudio, TheObserverAnswersTheRingOnlyWhenItChanged) {
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Main"));
    const ServerAudio::Observer observe = ServerAudio::attach(*scene);
    auto* audio = scene->find_child_as<ServerAudio>("ServerAudio", false);
    ASSERT_NE(audio, nullptr);
    const std::vector<const RigidBody3D*> none;
    EXPECT_EQ(observe(none), nullptr) << "an empty ring is what the caller starts from";
    audio->observe_impacts("a", MASS, hit("b", 5.0), 1, true);
    const Record* answer = observe(none);
    ASSERT_NE(answer, nullptr);
    // Copied because the answer is a pointer and this value is compared again after later calls.
    const Record first = *answer;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first, audio->network_events_record());
    EXPECT_EQ(observe(none), nullptr) << "an unchanged ring is not answered again";
    // Cleared and refilled with one cue of another seat: the same length and serial, another cue.
    audio->clear_impacts();
    audio->observe_impacts("e", MASS, hit("f", 2.0), 4, true);
    answer = observe(none);
    ASSERT_NE(answer, nullptr);
    const Record refilled = *answer;
    EXPECT_EQ(refilled, audio->network_events_record());
    ASSERT_EQ(refilled.size(), 1u);
    // The id repeats because clearing restarts the numbering. Comparing only the length or the
    // last id would miss this change.
    EXPECT_EQ(refilled[0]["id"], first[0]["id"]);
    EXPECT_EQ(refilled[0]["driver"], 4);
    EXPECT_EQ(observe(none), nullptr);
    audio->clear_impacts();
    answer = observe(none);
    ASSERT_NE(answer, nullptr);
    // Going back to empty is a change as well, so the answer is an empty array and not null.
    EXPECT_EQ(*answer, Record::array());
}

}  // namespace
