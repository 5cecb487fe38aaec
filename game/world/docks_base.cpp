#include "game/world/docks_base.hpp"

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_base {

using props::route_mesh;

void lay(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    ModelKit& f = *host.models;
    const Circuit& c = *host.circuit;
    if (host.ground == nullptr) host.ground = host.arena->emplace_child<StaticBody3D>("Ground");
    host.box(host.ground, v3(250, 1, 180), v3(0, -0.5, 0), Color::hex("#6F756E"), true);

    const double edge = c.half_width + 0.8;
    MeshRef road = route_mesh(c.ribbon(-c.half_width, c.half_width, 0.02), f.mat(Color::hex("#3E4447"), 0, 0.8));
    f.shape(host.arena, road, Vector3::zero(), road->surface_get_material(0));
    MeshRef verge = route_mesh(c.ribbon(-edge, edge, 0.013), f.mat(Color::hex("#4A5052"), 0, 0.8));
    host.ground->emplace_child<CollisionShape3D>("RoadCollider", ConcavePolygonShape3D::make(mesh_faces(*verge)));

    RouteMesh apron;
    const std::size_t n = c.points.size();
    for (int s : {-1, 1}) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            auto edges = [&](std::size_t k, Vector3& inner, Vector3& outer) {
                const Vector3 p = c.points[k];
                const Vector3 banked = c.frame_at(static_cast<int>(k)).x();
                Vector3 flat = c.tangents[k].cross(Vector3::up()).normalized();
                inner = p + banked * static_cast<float>(s * edge) + v3(0, 0.013, 0);
                outer = p + flat * static_cast<float>(s * 13.5);
                outer.y = 0.012f;
            };
            Vector3 a, b, cc, d;
            edges(i, a, cc);
            edges(j, b, d);
            const auto ia = apron.add_vertex(a, {a.x, a.z}), ib = apron.add_vertex(b, {b.x, b.z});
            const auto ic = apron.add_vertex(cc, {cc.x, cc.z}), id = apron.add_vertex(d, {d.x, d.z});
            // Counter-clockwise seen from above on both sides.
            if (s > 0) {
                apron.add_triangle(ia, ic, ib);
                apron.add_triangle(ib, ic, id);
            } else {
                apron.add_triangle(ia, ib, ic);
                apron.add_triangle(ib, id, ic);
            }
        }
    }
    apron.generate_smooth_normals();
    MeshRef apron_mesh = route_mesh(apron, f.textured(Color::hex("#65706B"), 12, 0.05));
    MeshInstance3D* aprons = f.shape(host.arena, apron_mesh, Vector3::zero(), apron_mesh->surface_get_material(0));
    aprons->set_name("DocksEmbankments");
    aprons->set_meta("docks_apron", true);
    host.ground->emplace_child<CollisionShape3D>("EmbankmentCollider",
                                                 ConcavePolygonShape3D::make(mesh_faces(*apron_mesh)));
}

}  // namespace velkstra::game::docks_base
