/*
 * Drives the bots' choice of a rival with a fake scene, stepped at a fixed 60 updates per second.
 * The tests set who is on the deck and how long each car has held it, then run updates until a
 * threat is selected, so delays are measured in whole steps. The selection lives in the awareness
 * object between updates, which is why the order of scene changes and updates matters throughout.
 */
#include "game/bots/bot_awareness.hpp"

#include <gtest/gtest.h>

#include "game/bots/bot_fixture.hpp"
#include "game/bots/bot_skill.hpp"

namespace velkstra::game {
namespace {

using test_fixture::FakeBotScene;
using test_fixture::make_car;

constexpr double STEP = 1.0 / 60.0;

// The near car is 1.5 m from the bot and the far one about 2.24 m (1 across, 2 along). The scene
// comes first because the cars are placed through its trailer, and the cars are owned separately
// so that a test can destroy one.
struct AwarenessRig {
    FakeBotScene scene;
    std::unique_ptr<RigidBody3D> self = make_car(scene.at_trailer(0.0f, 0.0f), 0.0);
    std::unique_ptr<RigidBody3D> near = make_car(scene.at_trailer(0.0f, 1.5f), 0.0);
    std::unique_ptr<RigidBody3D> far = make_car(scene.at_trailer(1.0f, -2.0f), 0.0);
    BotAwareness awareness;

    AwarenessRig() { scene.cars = {self.get(), near.get(), far.get()}; }

    // Steps until something is selected; the time it took.
    double time_to_select(int level, int limit = 120) {
        for (int i = 1; i <= limit; ++i) {
            awareness.update(scene, *self, level, STEP);
            if (awareness.threat()) return i * STEP;
        }
        // A negative time means that nothing was selected within the limit; callers test the sign.
        return -1.0;
    }
};

TEST(BotAwareness, ARivalOnTheDeckIsSelectedAfterTheReactionTime) {
    for (int level = 0; level <= 2; ++level) {
        AwarenessRig rig;
        // The update on an empty deck shows that the reaction time runs from the rival's arrival,
        // not from the first update.
        rig.awareness.update(rig.scene, *rig.self, level, STEP);
        EXPECT_EQ(rig.awareness.threat(), nullptr) << "nobody on the deck";
        rig.scene.on_deck = {rig.self.get(), rig.near.get()};
        const double t = rig.time_to_select(level);
        EXPECT_NEAR(t, bot_skill::REACTION_SECONDS[static_cast<std::size_t>(level)], STEP) << level;
        EXPECT_EQ(rig.awareness.threat(), rig.near.get());
    }
}

// Level 0 ignores holds and goes for the nearest car; higher levels weigh a long hold above distance.
TEST(BotAwareness, TheBestRivalWeighsHoldAgainstDistanceByLevel) {
    struct Case {
        int level;
        double far_hold;
        bool far_wins;
    };
    // With no hold on either side, level 1 still takes the nearer car. A hold of 1 s is enough to
    // turn it, and 0.3 s at level 2, while level 0 is not moved even by 4 s.
    for (const Case& c : {Case{0, 4.0, false}, Case{1, 0.0, false}, Case{1, 1.0, true}, Case{2, 0.3, true}}) {
        AwarenessRig rig;
        rig.scene.on_deck = {rig.near.get(), rig.far.get()};
        rig.scene.holds = {{rig.near.get(), 0.0}, {rig.far.get(), c.far_hold}};
        ASSERT_GT(rig.time_to_select(c.level), 0.0);
        EXPECT_EQ(rig.awareness.threat(), c.far_wins ? rig.far.get() : rig.near.get()) << c.level << " " << c.far_hold;
    }
}

TEST(BotAwareness, SelectionHoldsUntilAnotherIsBestLongEnoughOrTheRivalLeaves) {
    AwarenessRig rig;
    rig.scene.on_deck = {rig.near.get()};
    rig.time_to_select(1);
    ASSERT_EQ(rig.awareness.threat(), rig.near.get());

    // A longer hold appears: the near car stays selected until the new one has been best 0.3 s.
    rig.scene.on_deck = {rig.near.get(), rig.far.get()};
    rig.scene.holds = {{rig.far.get(), 2.0}};
    // 17 steps are 17 / 60 = 0.283 s, just short of the 0.3 s; the 18th update below completes it.
    for (int i = 0; i < 17; ++i) rig.awareness.update(rig.scene, *rig.self, 1, STEP);
    EXPECT_EQ(rig.awareness.threat(), rig.near.get());
    rig.awareness.update(rig.scene, *rig.self, 1, STEP);
    EXPECT_EQ(rig.awareness.threat(), rig.far.get());

    // Leaving the deck drops it at once.
    rig.scene.on_deck = {rig.near.get()};
    rig.awareness.update(rig.scene, *rig.self, 1, STEP);
    EXPECT_EQ(rig.awareness.threat(), nullptr);

    // A removed car lapses without dangling.
    rig.time_to_select(1);
    ASSERT_EQ(rig.awareness.threat(), rig.near.get());
    // The car leaves the scene's list before it is destroyed, so that the next update does not
    // walk over a dead pointer.
    rig.scene.cars = {rig.self.get(), rig.far.get()};
    rig.near.reset();
    // Checked before any update: the awareness has to notice by itself that the body is gone.
    EXPECT_EQ(rig.awareness.threat(), nullptr);
    rig.awareness.update(rig.scene, *rig.self, 1, STEP);
    EXPECT_EQ(rig.awareness.threat(), nullptr);

    rig.awareness.reset();
    EXPECT_EQ(rig.awareness.noticed, 0.0);
}

TEST(BotAwareness, TheBotNeverTargetsItself) {
    AwarenessRig rig;
    rig.scene.cars = {rig.self.get()};
    rig.scene.on_deck = {rig.self.get()};
    rig.scene.holds = {{rig.self.get(), 5.0}};
    // The bot is alone on the deck with a long hold, the strongest candidate there could be, and
    // 60 steps still select nothing.
    EXPECT_LT(rig.time_to_select(2, 60), 0.0);
}

}  // namespace
}  // namespace velkstra::game
