#include "game/world/docks_base.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/models/model_kit.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/props.hpp"
#include "game/world/world_host.hpp"

namespace velkstra::game::docks_base {

namespace {

// The verge's reach beyond the asphalt on each side.
constexpr double VERGE = 0.8;

// A material of its own (not the kit's shared one): the painted lines and kerbs keep the look
// and the draw calls the round has always had.
MaterialRef plain(const Color& color) { return std::make_shared<StandardMaterial3D>(color); }

// Ground surfaces (road, verge, aprons, paint) lie on the ground: a shadow of theirs would fall
// on nothing but themselves, so they cast none and the shadow pass skips them.
MeshInstance3D* ground_surface(MeshInstance3D* mesh) {
    mesh->cast_shadow = ShadowCasting::Off;
    return mesh;
}

MeshInstance3D* add_mesh(Node* parent, const std::string& name, const RouteMesh& mesh, MaterialRef material) {
    return ground_surface(parent->add(std::make_unique<MeshInstance3D>(name, props::route_mesh(mesh, std::move(material)))));
}

CollisionShape3D* add_faces(StaticBody3D& body, const std::string& name, const MeshInstance3D& visual) {
    return body.add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(mesh_faces(*visual.mesh)),
                                                       Transform3D(), name));
}

void embankments(WorldHost& host) {
    const Circuit& route = *host.circuit;
    RouteMesh mesh;
    const double hw = route.half_width;
    const std::size_t n = route.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        for (int s : {-1, 1}) {
            auto edges = [&](std::size_t k, Vector3& inner, Vector3& outer) {
                const Vector3 p = route.points[k];
                const Basis frame = route.frame_at(static_cast<int>(k));
                inner = p + frame.x() * float(s * (hw + VERGE)) + Vector3::up() * 0.013f;
                Vector3 flat = route.tangents[k].cross(Vector3::up());
                flat = flat.length_squared() > 0 ? flat.normalized() : Vector3::right();
                outer = p + flat * float(s * 13.5);
                outer.y = 0.012f;
            };
            Vector3 ii, oi, ij, oj;
            edges(i, ii, oi);
            edges(j, ij, oj);
            props::strip_quad(mesh, s, ii, ij, oi, oj);
        }
    }
    mesh.generate_smooth_normals();
    MeshInstance3D* apron = add_mesh(host.arena, "Embankments", mesh, host.models->textured(Color::hex("#65706B"), 12, 0.05));
    apron->set_meta("docks_apron", true);
    add_faces(*host.ground, "Embankments", *apron);
}

void markings(WorldHost& host, const Color& chalk) {
    const Circuit& route = *host.circuit;
    const double hw = route.half_width;
    for (double side : {-1.0, 1.0})
        add_mesh(host.arena, "Line", route.ribbon(side * 7.35 - 0.065, side * 7.35 + 0.065, 0.04), plain(chalk));

    const int marks = static_cast<int>(std::floor(route.length / 4.0));
    const MaterialRef dash_material = plain(Color::hex("#CDD5CB"));
    const MaterialRef curb_chalk = plain(chalk), curb_orange = plain(Color::hex("#FF6B35"));
    auto dash_mesh = std::make_shared<BoxMesh>(Vector3(0.13f, 0.015f, 1.25f));
    auto curb_mesh = std::make_shared<BoxMesh>(Vector3(0.48f, 0.045f, 1.8f));
    Node3D* marking_root = host.arena->add(std::make_unique<Node3D>("RoadMarkings"));
    for (int i = 0; i < marks; ++i) {
        const Transform3D pose = route.sample(4.0 * i);
        const Vector3 up = pose.basis.y();
        auto dash = std::make_unique<MeshInstance3D>("Dash", dash_mesh);
        dash->material_override = dash_material;
        ground_surface(dash.get());
        dash->set_transform(Transform3D(pose.basis, pose.origin + up * 0.045f));
        marking_root->add(std::move(dash));
        for (float side : {-1.0f, 1.0f}) {
            auto curb = std::make_unique<MeshInstance3D>("Curb", curb_mesh);
            curb->material_override = i % 2 == 0 ? curb_chalk : curb_orange;
            ground_surface(curb.get());
            curb->set_transform(Transform3D(pose.basis, pose.origin + pose.basis.x() * float(side * hw) + up * 0.045f));
            marking_root->add(std::move(curb));
        }
    }
}

void fences(WorldHost& host) {
    const Color fence = Color::hex("#B8C6C6"), cap = Color::hex("#F6C945");
    for (int side : {-1, 1}) {
        StaticBody3D* body = host.arena->add(std::make_unique<StaticBody3D>("OuterBarrier" + std::to_string(side)));
        host.box(body, Vector3(192, 0.8f, 0.65f), Vector3(0, 0.4f, side * 55.0f), fence, true);
        host.box(body, Vector3(0.65f, 0.8f, 110), Vector3(side * 96.0f, 0.4f, 0), fence, true);
        for (int k = 0; k < 32; ++k)
            host.box(body, Vector3(2.3f, 0.05f, 0.73f), Vector3(-93.0f + 6.0f * k, 0.83f, side * 55.0f), cap);
        host.solid_objects.push_back(body);
    }
}

void grid_marks(WorldHost& host, const Color& chalk) {
    if (!host.grid_pose) return;
    Node3D* marks = host.arena->add(std::make_unique<Node3D>("GridMarks"));
    for (int i = 0; i < 6; ++i) {
        const Transform3D pose = host.grid_pose(i, 0.0);
        const Vector3 centre = pose.origin - pose.basis.y() * 0.49f;
        auto line = [&](const Vector3& size, const Vector3& at) {
            MeshInstance3D* m = ground_surface(host.box(marks, size, Vector3(), chalk));
            m->set_transform(Transform3D(pose.basis, at));
        };
        line(Vector3(0.1f, 0.016f, 4.0f), centre + pose.basis.x() * 1.22f);
        line(Vector3(0.1f, 0.016f, 4.0f), centre - pose.basis.x() * 1.22f);
        line(Vector3(2.55f, 0.016f, 0.1f), centre - pose.basis.z() * 2.05f);
    }
}

}  // namespace

void lay(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    ModelKit& kit = *host.models;
    const Circuit& route = *host.circuit;
    host.ground = host.arena->add(std::make_unique<StaticBody3D>("Ground"));
    host.box(host.ground, Vector3(250, 1, 180), Vector3(0, -0.5f, 0), Color::hex("#6C7854"), true);

    const double hw = route.half_width;
    const RouteMesh verge = route.ribbon(-(hw + VERGE), hw + VERGE, 0.013);
    MeshInstance3D* verge_mesh = add_mesh(host.arena, "Verge", verge, kit.textured(Color::hex("#C3BAA0"), 18, 0.06));
    add_mesh(host.arena, "Asphalt", route.ribbon(-hw, hw, 0.025), kit.textured(Color::hex("#424953"), 18, 0.06));
    add_faces(*host.ground, "RoadSurface", *verge_mesh);

    embankments(host);
    const Color chalk = Color::hex("#F4F0E5");
    markings(host, chalk);
    fences(host);
    grid_marks(host, chalk);
}

}  // namespace velkstra::game::docks_base
