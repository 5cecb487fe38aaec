// The main scene's end of a public match's local fallback: leaving it for the menu gives the
// pilot's own profile back and forgets the fallback, so no return token goes with a later search.
#include <gtest/gtest.h>

#include "game/launch/public_match.hpp"
#include "game/progression/profiles.hpp"
#include "game/round/shell_fixture.hpp"
#include "engine/ui/ui_harness.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_support::ShellFixture;

TEST(PublicFallbackShell, QuittingTheFallbackMatchGivesTheProfileBackAndForgetsTheContext) {
    ShellFixture r;
    UiHarness ui{r.tree, {1280, 720}};
    GameShell& s = *r.scene;
    const std::string pilot = profiles::create("Testeur");
    ASSERT_TRUE(ok(profiles::select(pilot)));
    const Record own = ShellFixture::profile(4, 1);
    s.round().editable_profile() = own;
    s.public_previous_profile = own;
    Record fallback = ShellFixture::profile(6, 2);
    fallback["rounds"] = 2;
    fallback["duration"] = 90;
    ASSERT_TRUE(s.round().start_game(fallback, true, false));
    public_match::remember(r.tree, "king", "tok-7");
    PublicMatchReturn context = public_match::context(r.tree).value();
    context.local = true;
    public_match::store(r.tree, context);
    r.step();
    ASSERT_TRUE(public_match::playing_local_king(r.tree));

    s.round().quit_match();
    EXPECT_EQ(s.round().active_profile(), own);
    EXPECT_FALSE(public_match::context(r.tree));
    EXPECT_EQ(public_match::token(r.tree, "king"), "");

    // An ordinary match's quit touches no context.
    public_match::remember(r.tree, "king", "tok-8");
    ASSERT_TRUE(s.round().start_game(own, true, false));
    r.step();
    s.round().quit_match();
    EXPECT_EQ(public_match::token(r.tree, "king"), "tok-8");
}
