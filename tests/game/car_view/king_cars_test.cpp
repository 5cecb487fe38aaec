// Every car of a King round wears its cosmetics: the player's as chosen, each bot's as its
// appearance drew them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::game {
namespace {

// The defaults describe a car with no painted surface; a pattern of -2 means that no paint
// material was met.
struct Worn {
    std::string marking;
    bool decal = false;
    int pattern = -2;
    bool wrap = false;
};

Worn worn(Node3D& body) {
    Worn w;
    auto* visual = body.find_child_as<Node3D>(cartoon_models::VISUAL_ROOT, false);
    // A body without the visual root gives the defaults rather than a failure, so the caller's
    // comparisons are what catch it.
    if (!visual) return w;
    w.marking = visual->get_meta("marking_mode", Record("")).get<std::string>();
    // The walk calls itself through this std::function, captured by reference, so it is valid only
    // within this call.
    std::function<void(Node&)> visit = [&](Node& n) {
        if (auto* m = dynamic_cast<MeshInstance3D*>(&n); m && m->mesh)
            for (int s = 0; s < m->mesh->surface_count(); ++s) {
                auto* paint = dynamic_cast<ShaderMaterial*>(m->get_active_material(s).get());
                if (!paint || paint->name != cartoon_models::PAINT_MATERIAL) continue;
                const auto sticker = paint->get_shader_parameter("has_sticker");
                // Decal and wrap add up over the surfaces, true once any painted one has them,
                // while pattern keeps the value of the last one visited.
                w.decal |= sticker && std::get<bool>(*sticker);
                // Unlike has_sticker, these two are read without a presence check, so the paint
                // material must always carry them.
                w.pattern = std::get<int>(*paint->get_shader_parameter("pattern"));
                w.wrap |= std::get<bool>(*paint->get_shader_parameter("has_wrap"));
            }
        for (const auto& c : n.children()) visit(*c);
    };
    visit(*visual);
    return w;
}

TEST(KingCars, EveryCarWearsItsNumberLiveryAndSticker) {
    // The dresser must be installed before the fixture builds its cars.
    car_cosmetics::install();
    {
        test_support::ShellFixture round;
        round.tree.iteration(1.0 / 60.0);
        ASSERT_NE(round.scene->round().car(), nullptr);
        const Worn player = worn(*round.scene->round().car());
        EXPECT_EQ(player.marking, "number");
        EXPECT_TRUE(player.decal) << "the player's number shows";
        // The loop pairs car i with pilot i, so the two lists must have equal lengths.
        ASSERT_EQ(round.scene->round().opponents().size(), round.scene->round().bot_pilots().size());
        int wraps = 0, stickers = 0;
        for (std::size_t i = 0; i < round.scene->round().opponents().size(); ++i) {
            SCOPED_TRACE("bot " + std::to_string(i));
            const Record& pilot = round.scene->round().bot_pilots()[i];
            const Worn bot = worn(*round.scene->round().opponents()[i]->body);
            // The pilot's raw livery goes through car_livery() first, and the checks below use
            // that result.
            const std::string livery = marking::car_livery(pilot["livery"]);
            EXPECT_EQ(bot.marking, pilot["marking"].get<std::string>());
            if (bot.marking == "none" && livery == "plain") continue;  // factory materials
            EXPECT_EQ(bot.decal, bot.marking != "none");
            // Stripes and checks are patterns of the paint itself, so only the other liveries
            // count as wraps. A bot with "stripes" and "number" has a decal but no wrap.
            EXPECT_EQ(bot.wrap, livery != "plain" && livery != "stripes" && livery != "checks");
            wraps += bot.wrap;
            stickers += bot.marking == "sticker";
        }
        // Bots with just a number, stripes or checks add nothing to either count, so at least one
        // must have a wrap or a sticker.
        EXPECT_GT(wraps + stickers, 0) << "the bots are not all plain";
    }
    // The round has been destroyed by the end of the block above, so no car of it remains when the
    // dresser is cleared.
    cartoon_models::set_dresser({});
}

}  // namespace
}  // namespace velkstra::game
