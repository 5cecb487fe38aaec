/*
 * Checks drawn scenery piece by piece: the pixel size of sign text, the parts of one container and
 * the chequer at the start. The scenery is drawn into a bare arena with no scene tree or renderer,
 * and all_of then gathers the nodes of one type to be counted and inspected.
 */
#include "game/world_view/scenery.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/world/world_test_support.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {
namespace {

// The expected size is the width over 45 pixels per character, capped at 0.01. Thirty characters
// on 6 m give 6 / 1350, while ten would give 6 / 450 = 0.0133 and so stop at the cap, as does the
// empty text.
TEST(WorldScenery, LabelScaleFitsFortyFivePixelsPerCharacter) {
    struct Case {
        const char* text;
        double width;
        double expected;
    } cases[] = {
        {"", 6.0, 0.01},
        {"ABCDEFGHIJ", 6.0, 0.01},
        {"ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", 6.0, 6.0 / 1350.0},
        {"SOL MEUBLE / RALENTI", 7.0, 7.0 / 900.0},
        // Accented letters count once, not per byte: 20 characters, 22 bytes.
        {"ÉÉÉÉÉÉÉÉÉÉABCDEFGHIJ", 7.0, 7.0 / 900.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(Scenery::label_pixel_size(c.text, c.width), c.expected, 1e-12) << c.text;
}

// Collects in pre-order, the root included, and matches subclasses of T too. Indices into the
// result therefore follow the tree's child order.
template <typename T>
std::vector<T*> all_of(Node* root) {
    std::vector<T*> out;
    std::function<void(Node*)> visit = [&](Node* n) {
        if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
        for (const auto& c : n->children()) visit(c.get());
    };
    visit(root);
    return out;
}

TEST(WorldScenery, ContainerWithoutCodeShowsTheDefaultAndAddsNoCollider) {
    MeshKit f;
    Node3D arena;
    Scenery s;
    s.factory = &f;
    s.arena = &arena;
    s.container({1, 0, 2}, Color::hex("#6A827B"));
    auto labels = all_of<Label3D>(&arena);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text, "QZ / 01");
    EXPECT_EQ(labels[0]->font, Scenery::FONT);
    EXPECT_TRUE(all_of<CollisionObject3D>(&arena).empty());
    // Shell, 18 ribs, 2 rails, 4 corner rods, board and stripe of the sign.
    EXPECT_EQ(all_of<MeshInstance3D>(&arena).size(), 27u);
}

TEST(WorldScenery, StartMarksChequerBeginsPaperAtTheLeftEdge) {
    // make_host leaves the arena empty, so the squares of start_marks are the only meshes found in
    // it.
    auto w = testing::make_host(Circuit::DOCKS);
    MeshKit f;
    Scenery{&f}.start_marks(w->host);
    auto squares = all_of<MeshInstance3D>(w->arena.get());
    ASSERT_EQ(squares.size(), 32u);
    auto colour_of = [](MeshInstance3D* m) {
        return std::dynamic_pointer_cast<StandardMaterial3D>(m->material_override)->albedo_color;
    };
    // Squares come i-major, row-minor: [0] is (i 0, row 0), [1] (i 0, row 1), [2] (i 1, row 0).
    EXPECT_EQ(colour_of(squares[0]), palette::PAPER);
    EXPECT_EQ(colour_of(squares[1]), palette::INK);
    EXPECT_EQ(colour_of(squares[2]), palette::INK);
    const Transform3D p = w->circuit->sample(12.8, -6.0);
    // The square is lifted 5 cm along the road's own up axis, not the world's, so it also fits a
    // banked or sloping road.
    const Vector3 expected = p.origin + p.basis.y().normalized() * 0.05f;
    EXPECT_TRUE(squares[0]->transform().origin.is_equal_approx(expected, 1e-4f));
    EXPECT_TRUE(squares[0]->transform().basis.is_equal_approx(p.basis, 1e-5f));
    auto box = std::dynamic_pointer_cast<BoxMesh>(squares[0]->mesh);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->size().is_equal_approx({0.75f, 0.012f, 0.75f}));
}

}  // namespace
}  // namespace velkstra::game
