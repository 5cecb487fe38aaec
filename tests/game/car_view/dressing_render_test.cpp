// The cosmetic art as drawn at build time, and dressed cars drawn headless by the GL backend:
// the number atlas's digits sit inside their boxes, each sticker's art fills its visible
// rectangle, the paint shaders compile, and a dressed car differs from an undressed one on its
// roof panel. Pictures of six dressed cars are saved under the build folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/render/light_3d.hpp"
#include "game/cosmetics/number_atlas.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/car_view/sticker_placement.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

// The box starts inside out, with its low sides above any pixel coordinate and its high sides at
// -1, so the first inked pixel sets all four. x1 stays negative until then, which is what empty()
// tests.
struct Bounds {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// The pixels with any ink in the rectangle [x0, x1) × [y0, y1).
Bounds ink(const Image& image, int x0, int y0, int x1, int y1) {
    // The result is in coordinates of the whole image, not of the rectangle searched.
    Bounds b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.get_pixel(x, y).a > 0.02f) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                // The high sides are exclusive: a lone inked pixel at (3, 5) gives x0 = 3, y0 = 5,
                // x1 = 4, y1 = 6, so x1 - x0 is the width in pixels.
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

// The box comes as fractions and size scales both axes, so it suits square art. With left = 0.1,
// size = 1000 and slack = 1, x0 must lie between 99 and 101.
void expect_tight(const Bounds& b, double left, double top, double width, double height, double size, double slack) {
    // This ASSERT leaves the helper alone; the calling loop goes on to its next item.
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.x0, left * size - slack);
    EXPECT_GE(b.y0, top * size - slack);
    EXPECT_LE(b.x1, (left + width) * size + slack);
    EXPECT_LE(b.y1, (top + height) * size + slack);
    // Tight: the ink reaches every side of its box.
    EXPECT_LE(b.x0, left * size + slack);
    EXPECT_LE(b.y0, top * size + slack);
    EXPECT_GE(b.x1, (left + width) * size - slack);
    EXPECT_GE(b.y1, (top + height) * size - slack);
}

TEST(CosmeticArt, EveryNumberFillsExactlyItsAtlasBox) {
    const auto atlas = Image::load(files::asset_path("progression/markings/numbers.png"));
    ASSERT_TRUE(atlas) << "the art is drawn at build time";
    const int size = atlas->width();
    ASSERT_EQ(atlas->height(), size);
    const int cell = size / number_atlas::GRID;
    EXPECT_TRUE(ink(*atlas, 0, 0, cell, cell).empty()) << "cell 0 stays empty";
    for (int n = 1; n <= 99; ++n) {
        SCOPED_TRACE("number " + std::to_string(n));
        // The tens pick the row and the units the column, so 47 sits in row 4, column 7. That
        // holds only while the atlas has ten cells to a row.
        const int cx = (n % 10) * cell, cy = (n / 10) * cell;
        const number_atlas::Box box = number_atlas::box(n);
        // Both sides are measured on the whole atlas: ink() returns atlas pixels and the box is
        // scaled by the atlas size, not by the cell. A box given relative to its cell would fail
        // for nearly every number.
        expect_tight(ink(*atlas, cx, cy, cx + cell, cy + cell), box.left, box.top, box.width, box.height, size, 1.0);
    }
}

TEST(CosmeticArt, EveryStickerFillsItsVisibleRectangle) {
    std::vector<std::string> ids = {"lightning", "flame"};
    for (const auto& d : sticker_catalog::ITEMS) ids.emplace_back(d.id);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        // A reserved id takes its path from its catalogue entry, less the first seven characters
        // of the texture string; any other id names its own file. find() is dereferenced directly,
        // so a reserved id must have an entry.
        const std::string path = sticker_catalog::is_reserved(id)
                                     ? std::string(sticker_catalog::find(id)->texture).substr(7)
                                     : "progression/stickers/" + id + ".png";
        const auto art = Image::load(files::asset_path(path));
        ASSERT_TRUE(art);
        const auto r = sticker_placement::visible_uv(id);
        // The art's width scales the vertical fractions too. The slack is half a pixel wider than
        // for the numbers.
        expect_tight(ink(*art, 0, 0, art->width(), art->height()), r.left, r.top, r.width, r.height, art->width(), 1.5);
    }
}

class DressedCarRender : public test_support::GlTest {
protected:
    DressedCarRender() : GlTest(W, H) {}
    // The dresser is set through a free function and so outlives the fixture. Clearing it here,
    // which happens even when an ASSERT ends a test early, keeps later tests from building dressed
    // cars.
    void TearDown() override { cartoon_models::set_dresser({}); }
    static constexpr int W = 320, H = 240;

    // A car drawn from above and behind, with the roof panel's centre on screen.
    Image shoot(int model, const std::function<void(Node3D&)>& dress, Vector2* panel_on_screen = nullptr) {
        test_support::RenderScene3D scene(Vector3(2.6f, 4.2f, 4.6f), Vector3(0, 0.4f, 0));
        scene.environment->ambient_light_color = Color::hex("#D7E6F3");
        scene.environment->ambient_light_energy = 0.5f;
        auto* sun = scene.add<DirectionalLight3D>("Sun");
        sun->set_rotation(Vector3(-0.9f, -0.6f, 0));
        sun->light_energy = 1.1f;
        ModelFactory factory;
        // The cartoon step has to be in place before car_model() runs, since that call builds the
        // car.
        factory.cartoon_step = cartoon_models::attach;
        auto* body = scene.add<StaticBody3D>("Car");
        factory.car_model(*body, Color::hex("#FF6B35"), model, 1, 7);
        // The caller's dressing comes after the build, so it lands on top of whatever an installed
        // dresser has already put on.
        dress(*body);
        // The panel centre is used as a world position as it stands, which works because the car
        // is never moved from the origin.
        if (panel_on_screen) {
            const auto panel =
                sticker_placement::marking_panels(sticker_placement::KEYS[static_cast<std::size_t>(model)], "number").front();
            *panel_on_screen = scene.camera->unproject_position(panel.ink_center, Vector2(W, H));
        }
        // Errors are kept per shot: this drops those of the previous one, and the sink listens
        // only while the frame is drawn and captured. Messages logged while the car is built are
        // not collected.
        errors_.clear();
        const int token = log::add_sink([&](log::Level level, std::string_view m) {
            if (level == log::Level::Error) errors_.emplace_back(m);
        });
        renderer->draw_frame(scene.tree.root());
        auto frame = renderer->capture_frame();
        // The sink writes into this fixture through its captures, so it must not stay registered
        // after the shot.
        log::remove_sink(token);
        // A failed capture becomes an empty image, which the tests check for before reading
        // pixels.
        return frame ? *frame : Image();
    }

    static fs::path pictures() {
        const char* assets = std::getenv("VELKSTRA_ASSETS_DIR");
        // With the assets in build/assets the pictures go to build/test_pictures; without the
        // variable they go under the system's temporary folder.
        fs::path dir = (assets ? fs::path(assets).parent_path() : fs::temp_directory_path()) / "test_pictures";
        fs::create_directories(dir);
        return dir;
    }

    std::vector<std::string> errors_;
};

TEST_F(DressedCarRender, TheNumberAndTheLiveryShowOnTheCar) {
    Vector2 at;
    // The bare car must be shot before install(), because from then on cars are dressed as they
    // are built, even with an empty dress function.
    const Image bare = shoot(0, [](Node3D&) {}, &at);
    car_cosmetics::install();
    const Image numbered = shoot(0, [](Node3D&) {});
    // The message after << is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_FALSE(bare.empty());
    ASSERT_FALSE(numbered.empty());
    // The margin keeps the 13 by 13 window sampled below inside the picture: x stays under 312,
    // and 311 + 6 = 317 is still within 320.
    ASSERT_TRUE(at.x > 8 && at.x < W - 8 && at.y > 8 && at.y < H - 8);
    // Around the roof panel's centre the white number plate replaces the orange paint.
    double changed = 0, elsewhere = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const auto a = test_support::pixel(bare, int(at.x) + dx, int(at.y) + dy);
            const auto b = test_support::pixel(numbered, int(at.x) + dx, int(at.y) + dy);
            changed += std::abs(a.b - b.b);
            // The reference window covers pixels 6 to 18 on both axes, in a corner away from the
            // car.
            const auto c = test_support::pixel(bare, 6 + dx + 6, 6 + dy + 6);
            const auto d = test_support::pixel(numbered, 6 + dx + 6, 6 + dy + 6);
            elsewhere += std::abs(c.b - d.b);
        }
    // 169 is 13 × 13, the pixels in the window. Blue separates the two best: the orange #FF6B35
    // holds 53 of it before lighting, white holds 255.
    EXPECT_GT(changed / 169.0, 40.0) << "the plate is much bluer-white than the orange roof";
    EXPECT_LT(elsewhere / 169.0, 1.0) << "the background does not change";
}

TEST_F(DressedCarRender, SixDressedCarsForALook) {
    car_cosmetics::install();
    struct Look {
        int model;
        const char* livery;
        const char* sticker;
        const char* marking;
    };
    // Each row has its own model number, which also names the saved file, so no picture overwrites
    // another.
    const std::array<Look, 6> looks = {{{0, "livery01_magma", "none", "number"},
                                        {1, "stripes", "grip_gecko", "sticker"},
                                        {2, "checks", "flame", "sticker"},
                                        {4, "livery01_forest_camo", "none", "number"},
                                        {12, "slot_imagine_01", "lightning", "sticker"},
                                        {6, "livery01_spray_rush", "crown_ramp", "sticker"}}};
    const fs::path dir = pictures();
    Image previous;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.livery);
        const Image shot = shoot(look.model, [&](Node3D& body) {
            car_cosmetics::apply(body, look.livery, look.sticker, false, look.marking);
        });
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        ASSERT_FALSE(shot.empty());
        EXPECT_TRUE(shot.save_png(dir / ("dressed_car_" + std::to_string(look.model) + ".png")));
        // Each shot is compared only with the one before it, and the first has none. The model
        // changes along with the look, so a difference here shows that the frame was redrawn, not
        // which part of the look changed.
        if (!previous.empty()) {
            EXPECT_NE(shot.pixels(), previous.pixels());
        }
        previous = shot;
    }
}

}  // namespace
}  // namespace velkstra::game
