#include "game/world/docks_scenery.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/docks_ground.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_scenery {

namespace {

constexpr double PI = std::numbers::pi;

const Color STEEL = Color::hex("#394F60");
const Color TRIM = Color::hex("#71818A");
const Color DARK = Color::hex("#192A34");
const Color RUST = Color::hex("#9C5035");
const Color YELLOW = Color::hex("#D29A33");
const Color WOOD = Color::hex("#8A6841");
const Color CREAM = Color::hex("#C7C5AE");
const Color GLASS = Color::hex("#193944");

std::string format2(const char* pattern, int value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

class Harbour {
public:
    explicit Harbour(WorldHost& h) : host(h), f(*h.models), arena(h.arena) {
        signs.factory = h.models;
        signs.arena = h.arena;
        water = std::make_shared<ShaderMaterial>("harbour_water");
    }

    void build() {
        docks_ground::build(host);
        waterfront();
        inner_harbour();
        warehouse(v3(-48, 0, -1), 21, 15, -PI / 2, "ATELIER / 01");
        silos(v3(49, 0, -2), 0);
        warehouse(v3(-44, 0, 70), 32, 17, PI, "VELKSTRA / LOGISTICS");
        warehouse(v3(54, 0, 70), 25, 17, PI, "DOCK / 04");
        crane(v3(-43, 0, -68), -0.1);
        crane(v3(32, 0, -68), 0.08);
        const Color row_paints[3] = {STEEL, RUST, Color::hex("#456B70")};
        for (int i = 0; i < 8; ++i) {
            const Vector3 at = v3(-75 + 20 * i, 0, -55 - 2 * (i % 2));
            freight(at, row_paints[i % 3], 0, format2("DOCK / %02d", i + 1));
            if (i % 3 == 0) freight(at + v3(0.25, 2.94, 0), i == 0 ? RUST : STEEL, 0, "QZ / CARGO");
        }
        for (Vector2 p : {Vector2(-108, -26), Vector2(-108, 19), Vector2(108, -22), Vector2(108, 20)}) {
            freight(v3(p.x, 0, p.y), p.x < 0 ? RUST : STEEL, PI / 2, "QZ / LOGISTICS");
            freight(v3(p.x, 2.94, p.y), TRIM, PI / 2, "QZ / LOGISTICS");
        }
        const Color back_paints[3] = {STEEL, RUST, TRIM};
        for (int i = 0; i < 3; ++i) freight(v3(-6 + 11 * i, 0, 62), back_paints[i], 0, format2("QZ / %02d", i + 10));
        for (Vector2 p : {Vector2(-30, -55), Vector2(62, -56), Vector2(-72, 51), Vector2(76, 50), Vector2(-43, 10),
                          Vector2(42, 8), Vector2(-13, 61), Vector2(10, -68)})
            cargo_yard(v3(p.x, 0, p.y));
        forklift(v3(-36, 0, -65), 0.5);
        forklift(v3(35, 0, 66), -1.5);
        forklift(v3(-50, 0, 12), 0.8);
        for (int s : {-1, 1})
            for (int i = 0; i < 7; ++i) lamp(v3(-90 + 30 * i, 0, 53 * s), s < 0 ? PI : 0.0);
        for (double station : {68.0, 89.0, 107.0, 251.0, 272.0, 293.0}) corner_marker(station);
        signs.signboard(arena, v3(0, 3.4, 53.8), "MONTE. RÉSISTE. GAGNE.", 12, PI);
        signs.signboard(arena, v3(0, 4.6, -53), "VELKSTRA / LES DOCKS", 13, 0);
        Record bounds = Record::array();
        for (const PropPlacement& p : placements) bounds.push_back(p.to_record());
        set_marker(host, "docks_prop_bounds", std::move(bounds));
        set_marker(host, "docks_harbour", true);
    }

private:
    WorldHost& host;
    ModelKit& f;
    Node3D* arena;
    Scenery signs;
    MaterialRef water;
    std::vector<PropPlacement> placements;

    Node3D* root(const char* name, const Vector3& at, double yaw, Node* parent = nullptr) {
        auto* r = (parent != nullptr ? parent : arena)->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, at));
        return r;
    }

    void enlist(StaticBody3D* body, Node3D* prop, const Vector3& centre, const Vector3& size) {
        host.solid_objects.push_back(body);
        placements.push_back({prop->global_transform() * Transform3D::from_origin(centre), size});
    }

    // One static body under the prop root holding one box collider.
    StaticBody3D* obstacle(Node3D* prop, const Vector3& size, const Vector3& centre) {
        auto* body = prop->emplace_child<StaticBody3D>(prop->name() + "Body");
        f.solid_box(body, size, centre);
        enlist(body, prop, centre, size);
        return body;
    }

    void water_plane(Node* parent, double sx, double sz, double y) {
        f.shape(parent, std::make_shared<PlaneMesh>(Vector2(static_cast<float>(sx), static_cast<float>(sz))),
                v3(0, y, 0), water);
    }

    void railing(Node* parent, const Vector3& a, const Vector3& b) {
        f.rod(parent, a + v3(0, 0.48, 0), b + v3(0, 0.48, 0), 0.037, YELLOW);
        f.rod(parent, a + v3(0, 1.05, 0), b + v3(0, 1.05, 0), 0.037, YELLOW);
        const double length = (b - a).length();
        const int posts = std::max(2, static_cast<int>(std::ceil(length / 2.6)) + 1);
        for (int k = 0; k < posts; ++k) {
            const Vector3 p = a.lerp(b, static_cast<float>(k) / (posts - 1));
            f.box(parent, v3(0.12, 1.13, 0.12), p + v3(0, 0.565, 0), YELLOW);
        }
    }

    void bollard(Node* parent, const Vector3& at) {
        f.cylinder(parent, 0.26, 0.12, at + v3(0, 0.06, 0), DARK, 0, 10);
        f.cylinder(parent, 0.16, 0.6, at + v3(0, 0.42, 0), YELLOW, 0, 10);
        f.box(parent, v3(0.5, 0.09, 0.1), at + v3(0, 0.62, 0), YELLOW);
    }

    void tyre(Node* parent, const Vector3& at, double radius, double yaw = 0) {
        auto* t = props::torus(f, parent, radius, radius * 0.5, DARK);
        t->set_transform(Transform3D(Basis::from_yaw(yaw) * Basis(Vector3::right(), PI / 2), at));
    }

    void waterfront() {
        water_plane(arena, 4000, 4000, -1.15);
        for (int i = 0; i < 42; ++i) {
            const double x = -123 + 6 * i;
            f.box(arena, v3(5.9, 2.4, 0.8), v3(x, -1.2, -90), TRIM);
            if (i % 2 == 0) {
                bollard(arena, v3(x, 0.03, -89));
                tyre(arena, v3(x, -0.3, -90.48), 0.75);
            }
        }
        tug(v3(-22, -0.9, -99), PI / 2, 1.4, "HarbourTug");
        cargo_ship(v3(38, -0.9, -125), PI / 2);
        f.shape(arena, std::make_shared<BoxMesh>(v3(900, 1, 240)), v3(0, -0.6, -300),
                f.textured(Color::hex("#343F42"), 6, 0.025));
        for (int i = 0; i < 11; ++i) shed(v3(-195 + 39 * i, 0, -207), 6 + 2.5 * (i % 4), i % 2 == 0 ? STEEL : TRIM);
        for (int i : {0, 3, 6, 9}) crane(v3(-190 + 39 * i, 0, -184), PI);
    }

    void inner_harbour() {
        Node3D* basin = root("InnerHarbour", Vector3::zero(), 0);
        water_plane(basin, 62, 20, 0.13);
        for (int s : {-1, 1}) {
            Node3D* wall = root("BasinWall", Vector3::zero(), 0, basin);
            f.box(wall, v3(64, 0.75, 1.2), v3(0, 0.375, 10.6 * s), TRIM);
            obstacle(wall, v3(64, 1.86, 1.2), v3(0, 0.93, 10.6 * s));
            railing(basin, v3(-31, 0.75, 10.6 * s), v3(31, 0.75, 10.6 * s));
            for (int k = 0; k < 13; ++k) bollard(basin, v3(-29 + 4.8 * k, 0.75, 10.6 * s));
            for (int k = 0; k < 7; ++k) tyre(basin, v3(-27 + 9 * k, 0.35, 9.96 * s), 0.47);
            Node3D* end = root("BasinEnd", Vector3::zero(), 0, basin);
            f.box(end, v3(1.2, 0.75, 20), v3(31.6 * s, 0.375, 0), TRIM);
            obstacle(end, v3(1.2, 1.86, 20), v3(31.6 * s, 0.93, 0));
            railing(basin, v3(31.6 * s, 0.75, -10), v3(31.6 * s, 0.75, 10));
        }
        tug(v3(17, 0.2, -2), PI / 2, 0.78, "BasinTug");
    }

    void tug(const Vector3& at, double yaw, double scale, const char* name) {
        Node3D* r = root(name, at, yaw);
        r->set_scale(v3(scale, scale, scale));
        f.box(r, v3(4.2, 1.6, 10), v3(0, 0.8, 0), RUST);
        f.box(r, v3(4.3, 0.25, 10.1), v3(0, 1.65, 0), DARK);
        f.box(r, v3(3.0, 2.0, 3.4), v3(0, 2.8, 0.6), CREAM);
        f.box(r, v3(3.05, 0.6, 3.45), v3(0, 3.3, 0.6), GLASS);
        f.cylinder(r, 0.35, 1.8, v3(0, 4.6, 1.6), DARK, 0, 10);
        for (int k = 0; k < 4; ++k) tyre(r, v3(2.15, 1.0, -3 + 2 * k), 0.4, PI / 2);
    }

    void cargo_ship(const Vector3& at, double yaw) {
        Node3D* r = root("CargoShip", at, yaw);
        f.box(r, v3(12, 4, 53), v3(0, 2, 0), DARK);
        f.box(r, v3(12.1, 0.5, 53.1), v3(0, 3.9, 0), RUST);
        f.box(r, v3(10, 7, 7), v3(0, 7.5, 21), CREAM);
        f.box(r, v3(10.1, 1.0, 7.1), v3(0, 10, 21), GLASS);
        f.cylinder(r, 0.9, 4, v3(0, 13, 23), RUST, 0, 12);
        const Color paints[4] = {STEEL, RUST, TRIM, Color::hex("#456B70")};
        for (int k = 0; k < 12; ++k) {
            const double x = (k % 2 == 0) ? -3.1 : 3.1;
            const double z = -20 + 3.6 * (k / 2);
            for (int level = 0; level < 2; ++level)
                f.box(r, v3(6.0, 2.6, 3.3), v3(x, 5.3 + 2.65 * level, z), paints[(k + level) % 4]);
        }
        f.rod(r, v3(0, 4, -24), v3(0, 16, -24), 0.2, TRIM);
    }

    void shed(const Vector3& at, double h, Color color) {
        Node3D* r = root("Shed", at, 0);
        f.box(r, v3(23, h, 20), v3(0, h / 2, 0), color);
        f.box(r, v3(23.6, 0.5, 20.6), v3(0, h + 0.25, 0), DARK);
        for (int b = 0; b < 4; ++b) {
            const double x = -8.6 + 5.75 * b;
            f.box(r, v3(3.6, std::min(4.5, h - 1.2), 0.1), v3(x, std::min(4.5, h - 1.2) / 2, 10.05), DARK);
            f.box(r, v3(3.6, 0.7, 0.1), v3(x, h - 0.7, 10.05), GLASS);
        }
        for (int p = 0; p < 8; ++p) f.box(r, v3(0.3, h, 0.3), v3(-11.3 + 22.6 * p / 7.0, h / 2, 10.15), TRIM);
    }

    void crane(const Vector3& at, double yaw) {
        Node3D* r = root("DockCrane", at, yaw);
        obstacle(r, v3(6.4, 11, 5.8), v3(0, 5.5, 0));
        for (int sx : {-1, 1}) {
            for (int sz : {-1, 1}) {
                f.box(r, v3(1.2, 0.5, 1.2), v3(3.0 * sx, 0.25, 2.7 * sz), DARK);
                f.rod(r, v3(3.0 * sx, 0.5, 2.7 * sz), v3(2.2 * sx, 11, 2.0 * sz), 0.28, YELLOW);
            }
            f.rod(r, v3(2.6 * sx, 5.5, -2.35), v3(2.6 * sx, 5.5, 2.35), 0.14, YELLOW);
        }
        f.box(r, v3(5.2, 0.6, 4.8), v3(0, 11.3, 0), YELLOW);
        f.cylinder(r, 2.0, 0.5, v3(0, 11.85, 0), DARK, 0.3, 20);
        f.box(r, v3(3.6, 2.6, 4.2), v3(0, 13.4, 0.6), YELLOW);
        f.box(r, v3(1.6, 1.7, 1.6), v3(1.4, 13.0, -1.6), Color::hex("#E2B543"));
        f.box(r, v3(1.62, 0.7, 1.62), v3(1.4, 13.4, -1.6), GLASS);
        f.box(r, v3(3.0, 2.0, 1.6), v3(0, 13.2, 3.4), DARK);
        const Vector3 base = v3(0, 13, -1.8), tip = v3(0, 23, -18);
        for (int s : {-1, 1}) f.rod(r, base + v3(0.6 * s, 0, 0), tip + v3(0.25 * s, 0, 0), 0.12, YELLOW);
        f.rod(r, base + v3(0, 1.2, 0), tip + v3(0, 0.5, 0), 0.1, YELLOW);
        for (int k = 1; k < 8; ++k) {
            const Vector3 p = base.lerp(tip, k / 8.0f), q = base.lerp(tip, (k + 0.5f) / 8.0f);
            f.rod(r, p + v3(-0.5, 0, 0), q + v3(0, 1.1, 0), 0.05, YELLOW);
            f.rod(r, p + v3(0.5, 0, 0), q + v3(0, 1.1, 0), 0.05, YELLOW);
        }
        f.rod(r, tip, v3(0, 5.65, -18), 0.04, DARK);
        f.box(r, v3(3.8, 0.3, 1.6), v3(0, 5.5, -18), DARK);
        railing(r, v3(-2.5, 11.6, -2.3), v3(2.5, 11.6, -2.3));
        railing(r, v3(-2.5, 11.6, 2.3), v3(2.5, 11.6, 2.3));
        for (int k = 0; k < 10; ++k) f.box(r, v3(0.5, 0.05, 0.05), v3(2.9, 0.6 + 1.05 * k, 2.9), TRIM);
    }

    void warehouse(const Vector3& at, double w, double d, double yaw, const std::string& title) {
        Node3D* r = root("Warehouse", at, yaw);
        obstacle(r, v3(w, 6.4, d), v3(0, 3.2, 0));
        f.box(r, v3(w, 6.4, d), v3(0, 3.2, 0), STEEL);
        const double hw = w / 2, hd = d / 2;
        // Roof: the ridge runs along z, 2 m above the walls.
        f.quad(r, v3(-hw - 0.3, 6.4, -hd - 0.3), v3(-hw - 0.3, 6.4, hd + 0.3), v3(0, 8.4, hd + 0.3),
               v3(0, 8.4, -hd - 0.3), DARK);
        f.quad(r, v3(hw + 0.3, 6.4, hd + 0.3), v3(hw + 0.3, 6.4, -hd - 0.3), v3(0, 8.4, -hd - 0.3),
               v3(0, 8.4, hd + 0.3), DARK);
        for (double z = -hd; z <= hd + 1e-6; z += 0.85) {
            f.rod(r, v3(-hw - 0.3, 6.45, z), v3(0, 8.45, z), 0.05, TRIM);
            f.rod(r, v3(hw + 0.3, 6.45, z), v3(0, 8.45, z), 0.05, TRIM);
        }
        for (double x = -hw; x <= hw + 1e-6; x += 1.4) {
            f.box(r, v3(0.18, 6.4, 0.18), v3(x, 3.2, hd + 0.05), TRIM);
            f.box(r, v3(0.18, 6.4, 0.18), v3(x, 3.2, -hd - 0.05), TRIM);
        }
        for (double z = -hd; z <= hd + 1e-6; z += 1.4) {
            f.box(r, v3(0.18, 6.4, 0.18), v3(hw + 0.05, 3.2, z), TRIM);
            f.box(r, v3(0.18, 6.4, 0.18), v3(-hw - 0.05, 3.2, z), TRIM);
        }
        for (int s : {-1, 1}) f.box(r, v3(0.3, 0.3, d + 0.6), v3(s * (hw + 0.3), 6.35, 0), DARK);
        for (int s : {-1, 1}) {
            const double z = s * (hd + 0.02);
            if (s > 0)
                f.quad(r, v3(-hw, 6.4, z), v3(hw, 6.4, z), v3(0, 8.4, z), v3(0, 8.4, z), STEEL);
            else
                f.quad(r, v3(hw, 6.4, z), v3(-hw, 6.4, z), v3(0, 8.4, z), v3(0, 8.4, z), STEEL);
            for (int k = -2; k <= 2; ++k) f.box(r, v3(0.9, 0.6, 0.06), v3(k * 1.4, 5.6, z + 0.04 * s), GLASS);
        }
        for (int s : {-1, 1}) {
            f.box(r, v3(0.22 * w, 4.6, 0.08), v3(0.26 * w * s, 2.3, hd + 0.08), CREAM);
            for (int k = 0; k < 6; ++k)
                f.box(r, v3(0.22 * w, 0.05, 0.1), v3(0.26 * w * s, 0.4 + 0.75 * k, hd + 0.12), TRIM);
        }
        for (int k = -1; k <= 1; ++k) f.cylinder(r, 0.45, 0.8, v3(0, 8.6, k * d * 0.3), TRIM, 0.3, 12);
        signs.signboard(r, v3(0, 6.9, hd + 0.21), title, std::min(0.68 * w, 10.0), 0);
    }

    void silos(const Vector3& at, double yaw) {
        Node3D* r = root("StorageSilos", at, yaw);
        for (int i = 0; i < 3; ++i) {
            const double x = -5 + 5 * i;
            auto* body = r->emplace_child<StaticBody3D>("StorageSilo");
            auto* cs = body->emplace_child<CollisionShape3D>("CollisionShape3D", CylinderShape3D::make(2.15f, 7.7f));
            cs->set_position(v3(x, 3.85, 0));
            enlist(body, r, v3(x, 3.85, 0), v3(4.3, 7.7, 4.3));
            f.cylinder(r, 2.1, 7, v3(x, 3.5, 0), TRIM, 0.4, 24);
            for (double h : {0.25, 2.0, 6.7}) f.cylinder(r, 2.16, 0.18, v3(x, h, 0), STEEL, 0.4, 24);
            f.shape(r, std::make_shared<SphereMesh>(2.1f, 1.6f, 24, 8), v3(x, 7.0, 0), f.mat(TRIM, 0.4));
            for (int k = 0; k < 12; ++k) f.box(r, v3(0.5, 0.05, 0.05), v3(x + 1.4, 0.5 + 0.55 * k, 1.6), DARK);
            signs.signboard(r, v3(x, 4.2, 2.16), format2("%02d", i + 1), 1.3, 0);
        }
        f.rod(r, v3(-8, 1.2, 2.8), v3(8, 1.2, 2.8), 0.2, STEEL);
    }

    void freight(const Vector3& at, Color paint, double yaw, const std::string& code) {
        Node3D* r = root("Freight", at, yaw);
        obstacle(r, v3(8.12, 2.92, 3.37), v3(0, 1.46, 0));
        f.box(r, v3(8.0, 2.9, 3.25), v3(0, 1.45, 0), paint, 0.15);
        const Color rib = lightened(paint, 0.065);
        for (int k = 0; k < 21; ++k) f.box(r, v3(0.067, 2.7, 3.31), v3(-3.8 + 0.38 * k, 1.45, 0), rib, 0.15);
        for (double y : {0.06, 2.84}) f.box(r, v3(8.1, 0.12, 3.33), v3(0, y, 0), TRIM);
        for (int sx : {-1, 1})
            for (int sz : {-1, 1}) f.box(r, v3(0.14, 2.9, 0.14), v3(4.0 * sx, 1.45, 1.6 * sz), TRIM);
        for (int sx : {-1, 1})
            for (double z : {-0.8, -0.3, 0.3, 0.8}) f.box(r, v3(0.06, 2.5, 0.06), v3(4.05 * sx, 1.45, z), CREAM);
        signs.signboard(r, v3(0, 1.65, 1.7), code, 3.0, 0);
    }

    void cargo_yard(const Vector3& at) {
        Node3D* r = root("CargoYard", at, 0);
        obstacle(r, v3(3.3, 1.4, 2.9), v3(-0.5, 0.7, 0.45));
        f.box(r, v3(1.35, 1.35, 1.35), v3(-1.2, 0.675, 0), WOOD);
        f.box(r, v3(1.2, 1.2, 1.2), v3(0.3, 0.6, 0), WOOD);
        f.box(r, v3(0.95, 0.95, 0.95), v3(-0.5, 1.35 + 0.475, 0.05), WOOD);
        for (int k = 0; k < 3; ++k) f.box(r, v3(1.2, 0.14, 1.0), v3(1.9, 0.07 + 0.16 * k, 0.1), lightened(WOOD, 0.15));
        f.cylinder(r, 0.33, 0.93, v3(-1.9, 0.465, 1.2), RUST, 0, 12);
        f.cylinder(r, 0.33, 0.93, v3(-1.15, 0.465, 1.45), STEEL, 0, 12);
    }

    void forklift(const Vector3& at, double yaw) {
        Node3D* r = root("Forklift", at, yaw);
        obstacle(r, v3(1.85, 2.65, 2.5), v3(0, 1.32, -0.1));
        f.box(r, v3(1.3, 0.9, 2.0), v3(0, 0.75, 0.2), YELLOW);
        f.box(r, v3(0.6, 0.5, 0.6), v3(0, 1.45, 0.3), DARK);
        f.box(r, v3(1.2, 0.5, 0.6), v3(0, 1.35, 0.95), DARK);
        for (int sx : {-1, 1})
            for (double z : {-0.5, 0.9}) {
                auto* wheel = f.cylinder(r, 0.3, 0.25, Vector3::zero(), DARK, 0, 12);
                wheel->set_transform(Transform3D(Basis(Vector3::forward(), PI / 2), v3(0.7 * sx, 0.3, z)));
            }
        for (int sx : {-1, 1}) f.box(r, v3(0.1, 2.4, 0.1), v3(0.4 * sx, 1.2, -0.85), DARK);
        for (int sx : {-1, 1}) f.box(r, v3(0.12, 0.06, 1.1), v3(0.3 * sx, 0.15, -1.4), TRIM);
        f.box(r, v3(1.3, 0.06, 1.4), v3(0, 2.45, 0.3), DARK);
        f.shape(r, std::make_shared<SphereMesh>(0.09f, 0.18f, 8, 4), v3(0, 2.55, 0.6),
                f.mat(Color::hex("#FF8A2A"), 0, 0.65, true));
    }

    void lamp(const Vector3& at, double yaw) {
        Node3D* r = root("PortLighting", at, yaw);
        f.box(r, v3(0.6, 0.3, 0.6), v3(0, 0.15, 0), DARK);
        f.cylinder(r, 0.11, 9.5, v3(0, 4.75, 0), TRIM, 0.3, 10);
        f.rod(r, v3(0, 9.4, 0), v3(0, 9.4, 1.9), 0.07, TRIM);
        f.box(r, v3(0.6, 0.22, 0.9), v3(0, 9.3, 1.9), DARK);
        f.box(r, v3(0.5, 0.04, 0.8), v3(0, 9.18, 1.9), CREAM);
        f.shape(r, std::make_shared<BoxMesh>(v3(0.48, 0.02, 0.76)), v3(0, 9.16, 1.9), f.mat(CREAM, 0, 0.65, true));
    }

    void corner_marker(double station) {
        const Transform3D p = host.circuit->sample(station, 15.2);
        const Vector3 right = p.basis.x();
        Node3D* r = root("CornerMarker", v3(p.origin.x, 0, p.origin.z), std::atan2(right.x, right.z));
        f.box(r, v3(0.14, 4.2, 0.14), v3(0, 2.1, 0), STEEL, 0.2);
        signs.signboard(r, v3(0, 3.6, 0), "‹ ‹ ‹", 2.3, 0);
    }
};

}  // namespace

void decorate(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    Harbour(host).build();
}

}  // namespace velkstra::game::docks_scenery
