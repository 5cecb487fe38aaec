/*
 * Builds a track's world as plain data and turns its colliders into strings that two builds can be
 * compared by. make_host wraps a fresh circuit and an empty arena in a host, and build_track has
 * the builders fill it. collider_fingerprint writes one line per collider in the depth-first order
 * of bodies_under, so equal fingerprints need the same colliders in the same order.
 */
#include "game/world/world_test_support.hpp"

#include <cstdio>
#include <functional>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"

namespace velkstra::game::testing {

std::unique_ptr<BuiltWorld> make_host(int track, bool quarry_scenery_update) {
    auto w = std::make_unique<BuiltWorld>();
    w->circuit = Circuit::create(track);
    w->circuit->quarry_scenery_update = quarry_scenery_update;
    w->arena = std::make_unique<Node3D>("Circuit");
    // The host only borrows looks, arena and circuit. BuiltWorld owns them on the heap, so handing
    // the unique_ptr on keeps these addresses valid.
    w->host.looks = &w->looks;
    w->host.arena = w->arena.get();
    w->host.circuit = w->circuit.get();
    w->host.track_id = track;
    const Circuit* c = w->circuit.get();
    w->host.grid_pose = [c](int index, double distance) {
        // Two cars share a row through the integer division: at distance 0, indices 0 and 1 stand
        // at -9 and indices 2 and 3 at -14.
        const double lane = (index % 2 == 0 ? -2.6 : 2.6);
        return c->sample(distance - 9.0 - 5.0 * (index / 2), lane);
    };
    return w;
}

std::unique_ptr<BuiltWorld> build_track(int track, bool quarry_scenery_update) {
    auto w = make_host(track, quarry_scenery_update);
    if (track == Circuit::DOCKS) docks_base::lay(w->host);
    world_builder::build(w->host);
    return w;
}

std::vector<CollisionObject3D*> bodies_under(Node* root) {
    std::vector<CollisionObject3D*> out;
    std::function<void(Node*)> visit = [&](Node* n) {
        if (auto* b = dynamic_cast<CollisionObject3D*>(n)) out.push_back(b);
        for (const auto& c : n->children()) visit(c.get());
    };
    visit(root);
    return out;
}

std::vector<std::string> collider_fingerprint(Node* root) {
    std::vector<std::string> out;
    for (CollisionObject3D* body : bodies_under(root)) {
        for (CollisionShape3D* cs : body->shape_nodes()) {
            const Transform3D t = cs->global_transform();
            char line[256];
            std::snprintf(line, sizeof line, "%s %d %.4f %.4f %.4f %.4f %.4f %.4f", body->name().c_str(),
                          static_cast<int>(cs->shape() ? cs->shape()->type() : ShapeType::Box), t.origin.x,
                          t.origin.y, t.origin.z, t.basis.x().x, t.basis.x().z, t.basis.y().y);
            std::string s = line;
            if (auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape())) {
                std::snprintf(line, sizeof line, " box %.4f %.4f %.4f", box->size().x, box->size().y, box->size().z);
                s += line;
            } else if (auto faces = std::dynamic_pointer_cast<ConcavePolygonShape3D>(cs->shape())) {
                double sum = 0;
                // Unequal weights make swapped axes show: (1, 0, 0) adds 0.37 and (0, 1, 0) adds
                // 1.3.
                for (const Vector3& v : faces->faces()) sum += v.x * 0.37 + v.y * 1.3 + v.z * 0.71;
                std::snprintf(line, sizeof line, " faces %zu %.3f", faces->faces().size(), sum);
                s += line;
            } else if (auto hull = std::dynamic_pointer_cast<ConvexPolygonShape3D>(cs->shape())) {
                double sum = 0;
                for (const Vector3& v : hull->points()) sum += v.x * 0.37 + v.y * 1.3 + v.z * 0.71;
                std::snprintf(line, sizeof line, " hull %zu %.4f", hull->points().size(), sum);
                s += line;
            }
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace velkstra::game::testing
