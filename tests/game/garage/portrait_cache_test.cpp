// Portraits are drawn once off-screen, read back as pictures and their 3D views freed; the one
// process-wide store keeps at most CAPACITY pictures, the oldest stored giving way first.
#include "game/garage/portrait_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/control.hpp"
#include "game/garage/car_preview.hpp"
#include "game/scene/result_pictures.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

// Follows a portrait from request to stored picture: `portrait` hands back a texture at once, tree
// frames then draw and read back an off-screen view, and the finished picture lands in a store
// shared by all caches. Because that store outlives a single cache, the fixture empties it before
// and after each test. The remaining tests check the key that separates pictures, a tree with no
// renderer attached, and the colours a car preview gives its meshes.
void collect_colours(Node& node, std::vector<std::string>& out) {
    if (auto* mesh = dynamic_cast<MeshInstance3D*>(&node)) {
        // Colours come from the whole-mesh override and from the per-surface overrides. The casts
        // give null for a missing or different material, which is then skipped.
        if (auto* m = dynamic_cast<StandardMaterial3D*>(mesh->material_override.get())) out.push_back(m->albedo_color.to_hex());
        for (int s = 0; s < mesh->get_surface_override_material_count(); ++s)
            if (auto* m = dynamic_cast<StandardMaterial3D*>(mesh->get_surface_override_material(s).get()))
                out.push_back(m->albedo_color.to_hex());
    }
    for (const auto& child : node.children()) collect_colours(*child, out);
}

bool any_visible(const Image& image) {
    // Starts at byte 3 and steps by 4 to visit the alpha byte of each pixel. An image without
    // pixels counts as not visible.
    for (std::size_t i = 3; i < image.pixels().size(); i += 4)
        if (image.pixels()[i] != 0) return true;
    return false;
}

// Gives each test a small GL context, a tree and one cache under its root. When the base set-up
// leaves no renderer, the rest is skipped and `cache` stays null.
class Portraits : public test_support::GlTest {
protected:
    Portraits() : GlTest(64, 64) {}
    void SetUp() override {
        GlTest::SetUp();
        if (!renderer) return;
        PortraitCache::clear_store();
        attach_renderer(tree, *renderer);
        cache = tree.root()->emplace_child<PortraitCache>();
    }
    void TearDown() override {
        // A test may install a view maker that captures its own locals by reference, so it has to
        // be removed before another test can call it.
        PortraitCache::install_truck_views(nullptr);
        PortraitCache::clear_store();
    }
    // Frames until nothing is in flight (bounded).
    void settle() {
        // Stops after 20 frames even if work remains, without failing, so tests check the outcome
        // themselves.
        for (int i = 0; i < 20 && cache->in_flight() > 0; ++i) tree.iteration(1.0 / 60.0);
    }
    // These looks differ in the number alone, which is enough to give each its own store entry.
    static CarSelection car(int number) { return {0, "orange", number, "plain", "none", "number", ""}; }

    SceneTree tree;
    PortraitCache* cache = nullptr;
};

TEST_F(Portraits, APortraitBecomesAPictureItsViewIsFreedAndTheStoreAnswersAfter) {
    const CarSelection look{3, "green", 12, "checks", "none", "number", ""};
    const TextureRef texture = cache->portrait(look, 96, 64);
    ASSERT_NE(texture, nullptr);
    tree.iteration(1.0 / 60.0);
    // The handle does not keep the view alive: it turns false once the node is gone, where a raw
    // pointer would dangle.
    Handle<Node> view(cache->view(look, 96, 64));
    ASSERT_TRUE(view) << "drawn by an off-screen view of its own";
    EXPECT_NE(texture->render_target_id, 0u) << "while it is made, the texture shows the view";
    settle();
    EXPECT_EQ(cache->in_flight(), 0u);
    // One more frame after the read-back, so that the view is gone by the time the handle is
    // tested.
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(view) << "the 3D view is freed once read back";
    EXPECT_EQ(texture->render_target_id, 0u);
    EXPECT_EQ(texture->image().width(), 96);
    EXPECT_EQ(texture->image().height(), 64);
    EXPECT_TRUE(any_visible(texture->image())) << "the car is in the picture";
    EXPECT_TRUE(PortraitCache::holds(look, 96, 64));
    // The same texture object comes back, not a copy. It first showed the live view and then took
    // the picture in place, so whoever held it from the start sees the final image.
    EXPECT_EQ(cache->portrait(look, 96, 64), texture);
    EXPECT_EQ(cache->builds(), 1);
    EXPECT_EQ(cache->in_flight(), 0u) << "a stored look draws nothing";
    // Another cache of the process answers the same picture.
    auto* other = tree.root()->emplace_child<PortraitCache>("Other");
    EXPECT_EQ(other->portrait(look, 96, 64), texture);
    EXPECT_EQ(other->builds(), 0);
    const Image first = texture->image();
    cache->portrait(look, 64, 64);
    settle();
    EXPECT_EQ(PortraitCache::stored(), 2u) << "another size is another picture";
}

TEST_F(Portraits, TheTruckIsDrawnAndStoredUnderItsOwnKind) {
    result_pictures::install();
    // Just the truck flag changes; the other flag keeps its default.
    PortraitKind truck;
    truck.truck = true;
    const TextureRef texture = cache->portrait(car(4), 80, 48, truck);
    settle();
    ASSERT_TRUE(PortraitCache::holds(car(4), 80, 48, truck));
    EXPECT_FALSE(PortraitCache::holds(car(4), 80, 48)) << "not the car's picture";
    EXPECT_EQ(texture->image().width(), 80);
    EXPECT_TRUE(any_visible(texture->image()));
    tree.iteration(1.0 / 60.0);
    // Views in the making are children of the cache, so no children means none is left over.
    EXPECT_EQ(cache->child_count(), 0) << "the truck's view is freed too";
}

TEST_F(Portraits, TheOldestStoredGivesWayWhateverWasAskedSince) {
    // Fills the store exactly, in number order, so car 1 is the oldest entry.
    for (int n = 1; n <= static_cast<int>(PortraitCache::CAPACITY); ++n) cache->portrait(car(n), 16, 12);
    settle();
    ASSERT_EQ(PortraitCache::stored(), PortraitCache::CAPACITY);
    cache->portrait(car(1), 16, 12);  // asked again: still the oldest stored
    EXPECT_EQ(cache->in_flight(), 0u);
    // Number 40 has to lie above CAPACITY. Otherwise it would already be stored and push nothing
    // out.
    cache->portrait(car(40), 16, 12);
    settle();
    EXPECT_EQ(PortraitCache::stored(), PortraitCache::CAPACITY);
    EXPECT_FALSE(PortraitCache::holds(car(1), 16, 12)) << "the first stored went";
    // Had the repeated ask renewed car 1, car 2 would have been the one to go.
    EXPECT_TRUE(PortraitCache::holds(car(2), 16, 12));
    EXPECT_TRUE(PortraitCache::holds(car(40), 16, 12));
    const int before = cache->builds();
    cache->portrait(car(1), 16, 12);
    // The count rises within the call itself, before any frame runs.
    EXPECT_EQ(cache->builds(), before + 1) << "showing the first again draws it anew";
}

TEST_F(Portraits, AnEmptyReadBackIsNotStoredAndTheNextAskDrawsAgain) {
    // A truck view whose world has nothing in it: the read-back is fully transparent.
    int made = 0;
    // The maker counts its calls in a local of this test, which shows how often a view was built.
    PortraitCache::install_truck_views([&made](const Record&, int width, int height) {
        ++made;
        auto control = std::make_unique<Control>("EmptyTruck");
        auto* viewport = control->emplace_child<SubViewport>("EmptyView");
        viewport->width = width;
        viewport->height = height;
        // A world of its own keeps other scene content out, and the transparent background leaves
        // alpha at 0 where nothing is drawn. Together they give the empty picture this test needs.
        viewport->own_world = true;
        viewport->transparent_bg = true;
        viewport->update_mode = SubViewport::UpdateMode::Disabled;
        TruckView view;
        view.viewport = viewport;
        // Moving the owning pointer does not move the nodes, so the raw viewport pointer set just
        // before stays valid as long as the control lives.
        view.control = std::move(control);
        return view;
    });
    PortraitKind truck;
    truck.truck = true;
    const TextureRef texture = cache->portrait(car(1), 32, 32, truck);
    settle();
    // One build despite the frames run by `settle`: an empty result is not retried until someone
    // asks again.
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(PortraitCache::holds(car(1), 32, 32, truck));
    EXPECT_EQ(texture->render_target_id, 0u);
    EXPECT_FALSE(any_visible(texture->image())) << "shows nothing";
    const TextureRef again = cache->portrait(car(1), 32, 32, truck);
    EXPECT_NE(again, texture);
    settle();
    EXPECT_EQ(made, 2) << "drawn again when asked again";
}

// Every part of the look, the kind and the size tells two pictures apart.
TEST(PortraitKey, EveryPartOfTheLookKindAndSizeMakesItsOwnEntry) {
    const CarSelection base{2, "blue", 7, "stripes", "flame", "sticker", ""};
    const std::string key = PortraitCache::key_of(base, 320, 180, {});
    // The two leading flags are the kind (truck, then podium), followed by the look and the size.
    // The empty string after "blue" is the paint colour, which comes last in the struct but sits
    // beside the paint id here.
    EXPECT_EQ(key, R"([false,true,2,"blue","",7,"stripes","flame","sticker",[320,180]])");
    struct Case {
        const char* what;
        CarSelection look;
        int w, h;
        PortraitKind kind;
    };
    CarSelection colour = base;
    colour.paint_color = "#112233";
    // Each row differs from the base in one part, so dropping a part from the key makes its row
    // collide. The default kind is {false, true}: {true, true} flips the first flag alone and
    // {false, false} the second. The size row keeps the height and changes the width.
    std::vector<Case> cases = {
        {"vehicle", {3, "blue", 7, "stripes", "flame", "sticker", ""}, 320, 180, {}},
        {"paint", {2, "red", 7, "stripes", "flame", "sticker", ""}, 320, 180, {}},
        {"paint colour", colour, 320, 180, {}},
        {"number", {2, "blue", 8, "stripes", "flame", "sticker", ""}, 320, 180, {}},
        {"livery", {2, "blue", 7, "checks", "flame", "sticker", ""}, 320, 180, {}},
        {"sticker", {2, "blue", 7, "stripes", "lightning", "sticker", ""}, 320, 180, {}},
        {"marking", {2, "blue", 7, "stripes", "flame", "number", ""}, 320, 180, {}},
        {"size", base, 180, 180, {}},
        {"truck", base, 320, 180, {true, true}},
        {"podium", base, 320, 180, {false, false}},
    };
    for (const Case& c : cases) EXPECT_NE(PortraitCache::key_of(c.look, c.w, c.h, c.kind), key) << c.what;
}

// Where nothing makes pictures (no renderer, the null backend) no view is ever built.
TEST(PortraitCache, NothingIsDrawnWhereNothingMakesPictures) {
    // This test runs without the fixture, so it empties the shared store itself before expecting a
    // count of zero.
    PortraitCache::clear_store();
    SceneTree tree;
    auto* cache = tree.root()->emplace_child<PortraitCache>();
    const TextureRef texture = cache->portrait({0, "orange", 5, "plain", "none", "number", ""}, 64, 40);
    // The caller still gets a texture, one that never receives a picture.
    ASSERT_NE(texture, nullptr);
    for (int i = 0; i < 6; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(cache->in_flight(), 0u);
    EXPECT_EQ(cache->child_count(), 0) << "no off-screen view";
    EXPECT_EQ(PortraitCache::stored(), 0u);
    EXPECT_EQ(texture->render_target_id, 0u);
}

// A colour of its own wins over the paint id when it reads as a colour.
TEST(CarPreview, APaintColourThatParsesWinsElseThePaintIdsColour) {
    struct Case {
        const char* paint_color;
        bool own;
    };
    // `own` says which reference the row must match: "#1A2B3C" gives the coloured car, while an
    // empty, wordy or too short value gives the plain blue one.
    for (const Case& c : {Case{"#1A2B3C", true}, Case{"", false}, Case{"not a colour", false}, Case{"#12", false}}) {
        SCOPED_TRACE(c.paint_color);
        CarPreview preview;
        CarSelection look{0, "blue", 1, "plain", "none", "none", ""};
        look.paint_color = c.paint_color;
        preview.show_car(look);
        CarPreview plain;
        plain.show_car({0, "blue", 1, "plain", "none", "none", ""});
        CarPreview own;
        CarSelection coloured{0, "blue", 1, "plain", "none", "none", ""};
        coloured.paint_color = "#1A2B3C";
        own.show_car(coloured);
        const auto colours = [](Node& car) {
            std::vector<std::string> out;
            collect_colours(car, out);
            // Sorting makes the comparison independent of the order in which meshes are visited.
            // Duplicates stay, so the number of parts in each colour counts too.
            std::sort(out.begin(), out.end());
            return out;
        };
        EXPECT_EQ(colours(*preview.car()), colours(*(c.own ? own.car() : plain.car())));
        // Without this difference the check above would pass whichever colour was used.
        EXPECT_NE(colours(*own.car()), colours(*plain.car())) << "the fixture tells the two apart";
    }
}

}  // namespace
}  // namespace velkstra::game
