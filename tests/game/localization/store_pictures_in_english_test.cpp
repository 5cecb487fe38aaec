// The garage's choosers, the store, the season pass and the badges in English, drawn headless at
// 1280 × 720 and at a phone's landscape size, saved under the build folder
// ("menu_pictures/english_*.png") for a look: every visible text must read in English, the item
// names of every pack and of the pass included.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/garage/garage_page.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/profile_page.hpp"
#include "game/progression/profiles.hpp"
#include "english_screens_support.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The folder sits beside the binary named by VELKSTRA_BINARY. Creating it again is harmless, so
// each picture may ask for it.
std::filesystem::path picture_dir() {
    const auto dir = std::filesystem::path(VELKSTRA_BINARY).parent_path() / "menu_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

// Returns void because ASSERT_TRUE leaves by a plain return. `tag` ends each file name and keeps
// the two window sizes from overwriting each other.
void shoot(int w, int h, const std::string& tag) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
    test_support::TempDir data;
    test_support::EnglishWords words;
    words.install_english();
    test_support::EnglishLocale english;
    words.add_names("Camille");
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create("Camille"));
    // Declared after the renderer, so the scene whose interface is attached to it is destroyed
    // first.
    test_support::RenderScene3D s;
    auto* layer = s.root->emplace_child<CanvasLayer>("MenuLayer", 5);
    auto* garage = layer->emplace_child<GarageMenu>();
    attach_ui(s.tree, *renderer);
    garage->open(Record{{"name", "Camille"}, {"number", 7}}, false);

    // Order matters: the "garage" shot opens the page whose tabs the next three switch. The
    // closures hold `garage` by reference, so the list must not outlive this function.
    std::vector<std::pair<std::string, std::function<void()>>> shots = {
        {"garage", [&] { garage->navigate("garage"); }},
        {"garage_stickers", [&] { garage->garage_page->view->open_tab("sticker"); }},
        {"garage_paints", [&] { garage->garage_page->view->open_tab("livery"); }},
        {"garage_patterns", [&] { garage->garage_page->view->open_tab("motif"); }},
        {"store", [&] { garage->open_store("packs"); }},
        {"pass", [&] { garage->open_store("track"); }},
        {"badges", [&] { garage->navigate("achievements"); }},
        {"avatars", [&] {
             garage->navigate("profile");
             garage->profile_page->open_icons();
         }},
    };
    // The id is copied into each closure, which runs after this loop has ended. A pack "x" would
    // become the shot "pack_x".
    for (const auto& pack : catalog_v2::PACKS)
        shots.emplace_back("pack_" + std::string(pack.id), [&garage, id = std::string(pack.id)] { garage->open_store(id); });

    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        // Three frames pass after each change of page, so both the check and the picture see the
        // new one.
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        words.check(s.tree.root(), name + " " + tag);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = picture_dir() / ("english_" + name + "_" + tag + ".png");
        // A failed save is reported without ending the walk, whereas a missing frame does end it,
        // as it is dereferenced here. The store's desktop picture is "english_store_1280x720.png".
        EXPECT_TRUE(frame->save_png(path)) << path;
    }
    // The count runs over the whole list of shots and guards against a walk that passes because it
    // met hardly any text.
    EXPECT_GT(words.texts_seen, 50u);
    profiles::reset_state();
}

}  // namespace

TEST(StorePicturesInEnglish, DesktopWindow) { shoot(1280, 720, "1280x720"); }
TEST(StorePicturesInEnglish, PhoneInLandscape) { shoot(844, 390, "844x390"); }
