// The launch context's hand-overs are taken once, and only by the mode they were left for: a
// scene opening another mode leaves a waiting entry as it is.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "game/launch/launch_context.hpp"

namespace velkstra::game {
namespace {

TEST(LaunchContext, EachHandOverIsTakenOnceAndOnlyByItsMode) {
    SceneTree tree;
    EXPECT_EQ(find_launch_context(tree), nullptr) << "nothing is made before a hand-over";
    LaunchContext& context = launch_context(tree);
    EXPECT_EQ(find_launch_context(tree), &context);

    context.entry = {"fugitif", EnteredFrom::mode_chooser};
    EXPECT_EQ(context.take_entry("coliseum"), EnteredFrom::none);
    EXPECT_EQ(context.entry.mode, "fugitif") << "another mode's entry stays";
    EXPECT_EQ(context.take_entry("fugitif"), EnteredFrom::mode_chooser);
    EXPECT_EQ(context.take_entry("fugitif"), EnteredFrom::none);

    context.coliseum_preparation = Record{{"mode", "coliseum"}};
    EXPECT_EQ(context.take_coliseum_preparation(), (Record{{"mode", "coliseum"}}));
    EXPECT_TRUE(context.take_coliseum_preparation().is_null());

    context.menu_return = MenuReturn{"coliseum", "weekly"};
    EXPECT_EQ(context.take_menu_return(), (MenuReturn{"coliseum", "weekly"}));
    EXPECT_FALSE(context.take_menu_return());
}

}  // namespace
}  // namespace velkstra::game
