// Memory that stays put over a session: a round left for the menu leaves nothing of its own alive
// (car bodies, their meshes and name tags, world nodes), so the next round does not add to it.
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/object_census.hpp"
#include "game/progression/profiles.hpp"
#include "game/round/shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_support::ShellFixture;

TEST(RoundMemory, RoundsLeftForTheMenuKeepNoObjectsOfTheirOwn) {
    ShellFixture r;
    GameShell& s = *r.scene;
    ASSERT_TRUE(ok(profiles::select(profiles::create("Testeur"))));
    const Record profile = ShellFixture::profile(4, 0);
    s.round().editable_profile() = profile;
    s.round().set_match_seed(7);  // the same grid and opponents every round
    std::vector<std::size_t> live;
    std::map<std::string, std::size_t> third;
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(s.round().start_game(profile, true, false));
        r.step(90);
        s.round().quit_match();
        r.step(10);
        live.push_back(Object::live_count());
        if (round == 2) third = object_census::by_type();
    }
    // The first rounds may still fill what is kept for the program's life (loaded models).
    for (std::size_t i = 3; i < live.size(); ++i)
        EXPECT_LE(live[i], live[2]) << "after round " << i + 1 << ": " << live[i] << " objects, " << live[2] << " after round 3";
    // Which kinds grew, to say where to look.
    for (const auto& [type, n] : object_census::by_type())
        EXPECT_LE(n, third[type]) << type << ": " << n << " live, " << third[type] << " after round 3";
}
