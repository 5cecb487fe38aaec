// The menu's icons exist: every cell of the icon sheet that a page shows is drawn, and every
// picture the home page and its play chooser put on screen was found and loaded (a missing
// asset leaves a blank button, which no other test would notice).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/icon_cells.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void pictures_under(Node* node, std::vector<TextureRect*>& out) {
    for (const auto& child : node->children()) {
        if (auto* picture = dynamic_cast<TextureRect*>(child.get())) out.push_back(picture);
        pictures_under(child.get(), out);
    }
}

}  // namespace

TEST(MenuIcons, EveryCellThePagesShowIsDrawn) {
    std::string sheet_path(icon_cells::SHEET);
    const std::optional<Image> sheet = Image::load(files::asset_path(sheet_path.substr(sizeof("assets/") - 1)));
    ASSERT_TRUE(sheet) << "the icon sheet is built into the assets";
    const int w = sheet->width() / icon_cells::COLUMNS, h = sheet->height() / icon_cells::ROWS;
    for (const int cell : icon_cells::SHOWN) {
        const int x0 = (cell % icon_cells::COLUMNS) * w, y0 = (cell / icon_cells::COLUMNS) * h;
        int opaque = 0;
        for (int y = y0; y < y0 + h; y += 2)
            for (int x = x0; x < x0 + w; x += 2)
                if (sheet->get_pixel(x, y).a > 0.5f) ++opaque;
        // A bold figure covers well over a tenth of its cell; an empty cell covers nothing.
        EXPECT_GT(opaque, (w / 2) * (h / 2) / 10) << "cell " << cell << " is drawn";
    }
}

TEST(MenuIcons, EveryPictureOfTheHomeAndThePlayChooserIsLoaded) {
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create_default());
    test_support::RenderScene3D s;
    auto* layer = s.root->emplace_child<CanvasLayer>("MenuLayer", 5);
    auto* garage = layer->emplace_child<GarageMenu>();
    garage->open(Record{{"name", "Camille"}, {"number", 7}}, false);
    garage->navigate("home");
    s.tree.iteration(1.0 / 60.0);
    Node* home = garage->find_child("ArcadeHome");
    ASSERT_NE(home, nullptr);
    std::vector<TextureRect*> pictures;
    pictures_under(home, pictures);
    ASSERT_FALSE(pictures.empty());
    for (const TextureRect* picture : pictures) {
        if (picture->name() == "Avatar" || picture->name() == "PilotAvatar") continue;  // the pilot's own, set once known
        EXPECT_TRUE(picture->texture) << picture->path() << " has its picture";
    }
    profiles::reset_state();
}
