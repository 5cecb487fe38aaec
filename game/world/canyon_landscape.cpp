/*
 * Dresses the canyon's horizon and sets up its three advertising spaces. build() leaves the
 * drawing to the host's canyon looks and itself creates the nodes and metas that describe each
 * space, then gathers the same facts in one array for a marker. Each root has its transform and
 * metas before the looks dress it.
 */
#include "game/world/canyon_landscape.hpp"

#include <cstdio>
#include <numbers>

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::canyon_landscape {

void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    constexpr double PI = std::numbers::pi;
    CanyonLooks& looks = host.looks->canyon();
    looks.backdrop(host);
    // Both counts are constants, not taken from what backdrop() draws, so a change there has to be
    // matched here by hand.
    set_marker(host, "canyon_backdrop_formations", 20);
    set_marker(host, "canyon_monumental_arches", 2);
    struct Space {
        Vector3 position;
        double yaw;
        const char *title, *caption, *colour;
    } spaces[3] = {{v3(-224, -0.08, 35), PI / 2, "VELKSTRA", "LE CANYON", "#FF6B35"},
                   {v3(224, -0.08, -105), -PI / 2, "VIVO ZA DOV ORIR", "VELKSTRA", "#5DD9EC"},
                   {v3(35, -0.08, 216), PI, "FUGITIF", "VELKSTRA", "#E9C372"}};
    // One row per space, to be kept in step with the metas on its root: n = 2 gives node
    // CanyonAdSpace2 and slot canyon_large_02, with its texts from spaces[1].
    Record rows = Record::array();
    for (int n = 1; n <= 3; ++n) {
        const Space& sp = spaces[n - 1];
        char name[32], slot[32];
        std::snprintf(name, sizeof name, "CanyonAdSpace%d", n);
        std::snprintf(slot, sizeof slot, "canyon_large_%02d", n);
        auto* root = host.arena->emplace_child<Node3D>(name);
        root->set_transform(yawed(sp.yaw, sp.position));
        root->set_meta("advertising_slot", slot);
        root->set_meta("advertising_size_m", Record::array({36, 12}));
        root->set_meta("advertising_format", "landscape_3_1");
        looks.ad_space(host, *root, n, sp.title, sp.caption, Color::hex(sp.colour));
        rows.push_back(Record{{"slot", slot},
                              {"position", Record::array({sp.position.x, sp.position.y, sp.position.z})},
                              {"size_m", Record::array({36, 12})},
                              {"content", sp.title},
                              {"external_requests", false}});
    }
    set_marker(host, "canyon_large_advertising", std::move(rows));
}

}  // namespace velkstra::game::canyon_landscape
