/*
 * Checks how decor_kit::decorate fills a host with one track's row of scenery. A placed item shows
 * up as a DecorKit_ node under the arena, a record in cartoon_decor_kit and bodies in
 * solid_objects, and the tests read these back from a fresh host. A refused or unreadable item
 * must be named in the log and have no node or record, so those tests also capture the messages
 * while decorate runs.
 */
#include "game/world/decor_kit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/world_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

struct Messages {
    std::vector<std::string> lines;
    int token;
    Messages() {
        log::set_quiet(true);
        // The sink captures this, so the object must stay where it is, and the destructor must
        // remove the sink before lines goes away.
        token = log::add_sink([this](log::Level, std::string_view m) { lines.emplace_back(m); });
    }
    ~Messages() {
        log::remove_sink(token);
        log::set_quiet(false);
    }
};

std::vector<StaticBody3D*> kit_bodies(Node3D* root) {
    std::vector<StaticBody3D*> out;
    // Keeps the order of bodies_under, which the arch test needs when it takes index 1 as the
    // pillar at +13.5 m.
    for (CollisionObject3D* b : testing::bodies_under(root))
        if (auto* s = dynamic_cast<StaticBody3D*>(b)) out.push_back(s);
    return out;
}

Node3D* kit_root(Node3D* arena, const std::string& model) {
    // Null when no such node was placed, which the refusal tests rely on; dynamic_cast passes a
    // null through.
    return dynamic_cast<Node3D*>(arena->find_child("DecorKit_" + model, false));
}

TEST(DecorKit, QuarryGantrySpansTheRoadOnlyWithTheSceneryFlag) {
    for (bool flag : {true, false}) {
        auto w = testing::make_host(Circuit::QUARRY, flag);
        decor_kit::decorate(w->host);
        Node3D* gantry = kit_root(w->arena.get(), "gantry");
        ASSERT_NE(gantry, nullptr);
        const auto bodies = kit_bodies(gantry);
        EXPECT_EQ(bodies.size(), flag ? 6u : 1u);
        EXPECT_EQ(gantry->get_meta("advertising_format").get<std::string>(), flag ? "arch" : "object");
        // The gap to the route tells the two placements apart: under 0.5 m with the flag, as the
        // arch stands over the centre line, and about 22.2 m without it, as a one-box object
        // beside the road.
        const RouteProjection p = w->circuit->nearest(gantry->global_position());
        if (flag) {
            EXPECT_NEAR(gantry->get_meta("clear_span_m").get<double>(), 22.496, 1e-3);
            EXPECT_NEAR(gantry->get_meta("clear_height_m").get<double>(), 5.481, 1e-3);
            EXPECT_LT(p.gap, 0.5);
        } else {
            EXPECT_NEAR(p.gap, 22.2, 0.3);
            auto box = std::dynamic_pointer_cast<BoxShape3D>(bodies[0]->shape_nodes()[0]->shape());
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->size().is_equal_approx({0.8f, 3.55f, 1.12f}));
        }
    }
}

TEST(DecorKit, GlacierChaletAndArchStandWhereTheyAreTold) {
    auto w = testing::make_host(Circuit::GLACIER);
    decor_kit::decorate(w->host);
    Node3D* chalet = kit_root(w->arena.get(), "glacier_chalet");
    ASSERT_NE(chalet, nullptr);
    EXPECT_TRUE(chalet->position().is_equal_approx({-43, 0, 86}));
    EXPECT_NEAR(chalet->basis().z().z, -1.0f, 1e-5);  // half a turn
    const Record& records = w->arena->get_meta("cartoon_decor_kit");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NEAR(records[0]["station_m"].get<double>(), 0.39 * w->circuit->length, 1e-6);
    EXPECT_NEAR(records[0]["lane_m"].get<double>(), -30.0, 1e-9);
    EXPECT_EQ(records[2]["model"], "glacier_ice_arch");
    EXPECT_NEAR(records[2]["station_m"].get<double>(), 12.5, 1e-9);
    EXPECT_EQ(records[2]["lane_m"].get<double>(), 0.0);
    Node3D* arch = kit_root(w->arena.get(), "glacier_ice_arch");
    ASSERT_NE(arch, nullptr);
    // Pillars 2.25 × 6.9 × 2.3 at ±13.5 m.
    const auto bodies = kit_bodies(arch);
    ASSERT_EQ(bodies.size(), 2u);
    CollisionShape3D* pillar = bodies[1]->shape_nodes()[0];
    EXPECT_NEAR(pillar->position().x, 13.5f, 1e-4);
    EXPECT_TRUE(std::dynamic_pointer_cast<BoxShape3D>(pillar->shape())->size().is_equal_approx({2.25f, 6.9f, 2.3f}, 1e-4f));
}

TEST(DecorKit, MoonItemsSitBelowTheLowestPointOfTheirFootprint) {
    auto w = testing::make_host(Circuit::MOON_BASE);
    decor_kit::decorate(w->host);
    Node3D* beacon = kit_root(w->arena.get(), "selene_beacon");
    ASSERT_NE(beacon, nullptr);
    const Vector3 p = beacon->global_position();
    const Vector3 right = beacon->global_transform().basis.x(), back = beacon->global_transform().basis.z();
    double low = selene_ground::height(*w->circuit, p);
    // Corners are taken along the beacon's own axes, 0.6 m each way, so a turned beacon is still
    // measured over its own 1.2 m square.
    for (int sx : {-1, 1})
        for (int sz : {-1, 1}) low = std::min(low, selene_ground::height(*w->circuit, p + right * (0.6f * sx) + back * (0.6f * sz)));
    // Sunk 0.2 m below the lowest of the five samples, so no sampled corner hangs over a slope:
    // with a lowest height of 1.0 the origin sits at 0.8.
    EXPECT_NEAR(p.y, low - 0.2, 1e-3);
}

TEST(DecorKit, RefusedItemsLeaveNothingBehind) {
    struct Case {
        int row, route;
        const char* model;
        const char* warning;
    } cases[] = {
        {Circuit::QUARRY, Circuit::GLACIER, "gantry", "Arch clearance too narrow: gantry"},
        {Circuit::GLACIER, Circuit::MOON_BASE, "glacier_chalet", "Scenery too close to road: glacier_chalet"},
    };
    for (const Case& c : cases) {
        auto w = testing::make_host(c.route);
        w->host.track_id = c.row;  // a plain host: its track picks the row, its route the places
        Messages messages;
        decor_kit::decorate(w->host);
        EXPECT_NE(std::find(messages.lines.begin(), messages.lines.end(), c.warning), messages.lines.end()) << c.model;
        EXPECT_EQ(kit_root(w->arena.get(), c.model), nullptr);
        int placed = 0;
        // A bool adds 0 or 1, so this counts the row's visible items; placed - 1 then means that
        // the refusal cost one item and the rest still stand.
        for (bool v : decor_kit::row(c.row).visible) placed += v;
        EXPECT_EQ(static_cast<int>(w->arena->get_meta("cartoon_decor_kit").size()), placed - 1);
        for (const Record& r : w->arena->get_meta("cartoon_decor_kit")) EXPECT_NE(r["model"], c.model);
        for (StaticBody3D* b : w->host.solid_objects) EXPECT_NE(b->parent()->name(), std::string("DecorKit_") + c.model);
    }
}

TEST(DecorKit, AnUnreadableModelFileIsReportedAndSkipped) {
    test_support::TempDir dir;
    const auto folder = dir.path() / decor_kit::ASSET_ROOT;
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the text is written out before
    // decorate opens the file.
    std::ofstream(folder / "docks_bollard_cartoon_v1.glb") << "not a model";
    const auto previous = files::assets_dir();
    files::set_assets_dir(dir.path());
    auto w = testing::make_host(Circuit::DOCKS);
    Messages messages;
    decor_kit::decorate(w->host);
    // The assets folder is a global setting, so it is put back before the assertions below, where
    // a failed ASSERT would leave the test early and hand the temporary folder to later tests.
    files::set_assets_dir(previous);
    ASSERT_FALSE(messages.lines.empty());
    EXPECT_EQ(messages.lines[0].rfind("Missing scenery: ", 0), 0u);
    EXPECT_NE(messages.lines[0].find("docks_bollard_cartoon_v1.glb"), std::string::npos);
    EXPECT_EQ(kit_root(w->arena.get(), "docks_bollard"), nullptr);
    EXPECT_EQ(w->arena->get_meta("cartoon_decor_kit").size(), 3u);  // the other three stand
}

}  // namespace
}  // namespace velkstra::game
