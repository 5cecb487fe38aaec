// The cartoon rig's brake lamps on the real King scene: the trailer's lamps, at the rear where
// the chasing cars look, light with the tractor's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/round/king_round_probe.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "../round/shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::ShellFixture;

namespace {

std::vector<float> lamp_energies(Node& root) {
    std::vector<float> out;
    const std::function<void(Node&)> visit = [&](Node& n) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(&n);
        if (mesh && mesh->is_visible() && mesh->name().rfind("Feux_frein", 0) == 0)
            if (auto* m = dynamic_cast<StandardMaterial3D*>(mesh->get_active_material(0).get()))
                out.push_back(m->emission_energy_multiplier);
        for (const auto& child : n.children()) visit(*child);
    };
    visit(root);
    return out;
}

}  // namespace

TEST(CartoonRigLamps, BrakingLightsTheTrailerLampsWithTheTractorLamps) {
    // A watched round (a capture asked for, never reached in one step): an unseen one builds
    // its rig with colliders only, and has no lamps.
    const std::string shot = (std::filesystem::temp_directory_path() / "velkstra_rig_lamps_unused.png").string();
    ShellFixture r({"--diagnostic", "--capture=" + shot});
    ASSERT_NE(r.scene->round().trailer_body(), nullptr);
    ASSERT_NE(r.scene->round().truck_body(), nullptr);
    KingRoundProbe::director(r.scene->round()).maneuver = "braking";
    KingRoundProbe::director(r.scene->round()).stage = TruckStage::Active;
    r.step(1);
    ASSERT_TRUE(r.scene->round().truck_director().brake_lights());
    const std::vector<float> tractor = lamp_energies(*r.scene->round().truck_body());
    const std::vector<float> trailer = lamp_energies(*r.scene->round().trailer_body());
    ASSERT_FALSE(tractor.empty());
    ASSERT_FALSE(trailer.empty());
    for (float e : tractor) EXPECT_FLOAT_EQ(e, 3.5f);
    for (float e : trailer) EXPECT_FLOAT_EQ(e, 3.5f);
}
