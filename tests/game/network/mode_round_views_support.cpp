// The game's tests run with the modes' room views installed, as the program installs them at
// start-up: a drawn room round gets its arena view or its presentation.
#include <gtest/gtest.h>

#include "game/coliseum_view/coliseum_room_views.hpp"
#include "game/fugitif_view/fugitif_room_views.hpp"

namespace {

class ModeRoundViews : public ::testing::Environment {
public:
    void SetUp() override {
        velkstra::game::coliseum_room_views::install();
        velkstra::game::fugitif_room_views::install();
    }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new ModeRoundViews);

}  // namespace
