/*
 * Checks how long loaded cosmetic pictures live, using the real sticker files as input. One test
 * loads a picture and keeps it, lets a second go, then loads enough others to push the second out.
 * The loader's memory is shared state, so the test clears it before and after, and the order of
 * the loads matters.
 */
#include "game/cosmetics/cosmetic_art.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"

namespace velkstra::game {
namespace {

// The sticker pictures the build draws, as catalogue paths.
std::vector<std::string> sticker_paths() {
    std::vector<std::string> out;
    const auto folder = std::filesystem::path(files::asset_path("progression/stickers/lot01"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") out.push_back("assets/progression/stickers/lot01/" + entry.path().filename().string());
    // Directory order is unspecified; sorting makes each run load the same pictures in the same
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CosmeticArt, APictureIsSharedWhileHeldAndLetGoOnceTheLatestOnesMovedOn) {
    cosmetic_art::clear();
    const auto paths = sticker_paths();
    ASSERT_GT(paths.size(), 14u) << "the build draws the sticker lot";

    TextureRef held = cosmetic_art::load(paths[0]);
    ASSERT_TRUE(held);
    EXPECT_EQ(cosmetic_art::load(paths[0]), held) << "one picture per path while it is shown";

    // The returned reference dies with this statement, so if the weak pointer still holds, the
    // loader itself is keeping the picture.
    std::weak_ptr<Texture2D> let_go = cosmetic_art::load(paths[1]);
    ASSERT_FALSE(let_go.expired()) << "the latest pictures stay for a page that comes back to them";
    // Loads 13 others, indexes 2 to 14, hence the 15 files demanded above.
    for (std::size_t i = 2; i < 15; ++i) ASSERT_TRUE(cosmetic_art::load(paths[i]));
    EXPECT_TRUE(let_go.expired()) << "a picture nothing shows goes once a dozen others were loaded";
    EXPECT_EQ(cosmetic_art::load(paths[0]), held) << "a held one stays the same";
    EXPECT_TRUE(cosmetic_art::load(paths[1])) << "and one let go loads again";

    for (const char* refused : {"assets/progression/stickers/none.png", "assets/../secret.png", "/etc/passwd", ""})
        EXPECT_FALSE(cosmetic_art::load(refused)) << refused;
    cosmetic_art::clear();
}

}  // namespace
}  // namespace velkstra::game
