// The glacier's meshes over the colliders glacier_world lays.
#include <cmath>

#include "engine/physics/collision_object3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world_view/prop_meshes.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

namespace {

const Color SNOW = Color::hex("#E1ECF0");
const Color BLUE = Color::hex("#3296BC");
const Color DARK = Color::hex("#243F53");
const Color ORANGE = Color::hex("#F47C40");
const Color PINE = Color::hex("#2E5F64");

// Draws the glacier through a borrowed kit. floor() must run first, because it makes ice, snow and
// packed, which the relief, road, lake, spires and snowbanks then use.
class DrawnGlacier : public GlacierLooks {
public:
    explicit DrawnGlacier(MeshKit& kit) : kit_(kit) {}

    void floor(WorldHost& host) override {
        ice = std::make_shared<ShaderMaterial>("glacier_ice");
        auto snow_shader = std::make_shared<ShaderMaterial>("snow");
        snow = snow_shader;
        // The road's snow is a copy, so that setting track on it leaves the plain snow of the
        // floor and relief unchanged.
        auto packed_shader = std::static_pointer_cast<ShaderMaterial>(snow_shader->duplicate());
        packed_shader->set_shader_parameter("track", true);
        packed = packed_shader;
        if (MeshInstance3D* floor = kit_.box(host.ground, v3(1100, 1, 900), v3(0, -0.5, 0), SNOW))
            floor->material_override = snow;
    }

    void relief(WorldHost& host, const RouteMesh& mesh) override {
        kit_.shape(host.arena, props::route_mesh(mesh, snow), Vector3::zero(), snow);
    }

    void snowfield(WorldHost& host) override {
        // At 11.8 to each side this ribbon reaches 1.8 beyond the road's 10, which leaves a snowy
        // strip along both edges.
        kit_.shape(host.arena, props::route_mesh(host.circuit->ribbon(-11.8, 11.8, 0.018), snow), Vector3::zero(), snow);
    }

    void road(WorldHost& host) override {
        MeshKit& f = kit_;
        const Circuit& c = *host.circuit;
        f.shape(host.arena, props::route_mesh(c.ribbon(-10, 10, 0.029), packed), Vector3::zero(), packed);
        MaterialRef line = f.mat(BLUE);
        // Two lines, each 0.15 wide and centred 9.7 out, cover 9.625 to 9.775 and so stay inside
        // the road's edge at 10.
        for (double lane : {-9.7, 9.7})
            f.shape(host.arena, props::route_mesh(c.ribbon(lane - 0.075, lane + 0.075, 0.036), line), Vector3::zero(), line);
    }

    void snowbank(WorldHost& host, Node3D& r) override {
        auto* mound = kit_.shape(&r, std::make_shared<SphereMesh>(1.0f, 2.0f, 8, 4), Vector3::zero(), snow);
        // The unit sphere is stretched into a mound 2.6 wide and 8.2 long. Centred at 0.18 with a
        // half height of 0.7, it rises to 0.88 and its lower part sinks below y = 0.
        mound->set_transform(Transform3D(Basis::from_scale(v3(1.3, 0.7, 4.1)), v3(0, 0.18, 0)));
    }

    void snowbank_pole(WorldHost& host, Node3D& r, int s) override {
        // 1.3 is the mound's half width, so the pole stands at its edge; the sign of s picks which
        // one.
        kit_.box(&r, v3(0.13, 1.8, 0.13), v3(-1.3 * s, 0.9, 0), BLUE);
        kit_.box(&r, v3(0.15, 0.4, 0.15), v3(-1.3 * s, 1.55, 0), ORANGE);
    }

    void frozen_lake(WorldHost& host) override {
        auto* lake = kit_.shape(host.arena, std::make_shared<CylinderMesh>(1.0f, 1.0f, 0.016f, 56), Vector3::zero(), ice);
        // A disc of radius 1 becomes an oval 86 by 46. Its thickness isn't scaled, so it spans y =
        // 0.007 to 0.023 and lies just above the floor's top at 0.
        lake->set_transform(Transform3D(Basis::from_scale(v3(43, 1, 23)), v3(-4, 0.015, 3)));
    }

    void lake_cracks(WorldHost& host) override {
        for (int i = 0; i < 7; ++i) {
            auto* crack = kit_.box(host.arena, v3(0.1, 0.015, 7.0), Vector3::zero(), Color::hex("#477E9B"));
            // Each crack's underside, at 0.0255, clears the lake's top at 0.023. The cracks step
            // by 10 along x from -33 to 27 and turn 0.8 radians more each time, while the sine
            // moves them off a straight row.
            crack->set_transform(yawed(0.8 * i, v3(-33 + 10 * i, 0.033, 12 + 4 * std::sin(i))));
        }
    }

    void ice_spire(WorldHost& host, Node3D& r, const Spire& s) override {
        auto mesh = std::make_shared<CylinderMesh>(s.top, s.bottom, s.height, s.sides);
        auto* spire = kit_.shape(&r, mesh, Vector3::zero(), ice);
        // s.place is the whole transform, so it replaces the zero position given to shape().
        spire->set_transform(s.place);
    }

    // Both radii follow w while the thickness stays 0.24: w = 5 gives a top radius of 1.2 and a
    // base radius of 1.6.
    void ice_spire_cap(WorldHost& host, Node3D& r, double w, int sides, const Transform3D& at) override {
        auto cap = std::make_shared<CylinderMesh>(static_cast<float>(0.24 * w), static_cast<float>(0.32 * w), 0.24f, sides);
        auto* cap_node = kit_.shape(&r, cap, Vector3::zero(), snow);
        cap_node->set_transform(at);
    }

    void distant_peak(WorldHost& host, Node3D& peak) override {
        cone(host, peak, v3(0, 26, 0), 36, 75, Color::hex("#6A9CAF"));
        // The snow cone is steeper than the rock and starts inside it. The rock spans y = -11.5 to
        // 63.5 and the snow 19.5 to 64.5, and their surfaces cross near 56, so only about the top
        // 8 shows white. Changing either cone moves that snow line.
        cone(host, peak, v3(0, 42, 0), 19, 45, SNOW);
    }

    void tree(WorldHost& host, Node3D& r, double h) override {
        kit_.cylinder(&r, 0.2, 0.65 * h, v3(0, 0.325 * h, 0), Color::hex("#526264"), 0, 8);
        for (int k = 0; k < 3; ++k) {
            // Each layer is a green cone under a slightly smaller snow cone. For h = 10 the lowest
            // green one spans 2.1 to 6.7 and its snow 2.39 to 6.79, which leaves a green rim
            // below. The lift of 0.19 doesn't grow with h: the snow's tip clears the green by 0.19
            // - 0.01h, so only while h is under 19.
            const double ck = h * (0.44 + 0.2 * k), rk = h * (0.26 - 0.055 * k);
            cone(host, r, v3(0, ck, 0), rk, 0.46 * h, PINE);
            cone(host, r, v3(0, ck + 0.19, 0), 0.94 * rk, 0.44 * h, SNOW);
        }
    }

    void cabin(WorldHost& host, Node3D& root, const char* nameplate) override {
        MeshKit& f = kit_;
        Node3D* r = &root;
        const Color wood = Color::hex("#7A4E32"), plank = Color::hex("#5E3B26");
        f.box(r, v3(10, 4.2, 6.5), v3(0, 2.1, 0), wood);
        // The planks stick out 0.025 from the walls on all four sides, so they show as thin lines
        // from y = 0.5 to 3.75.
        for (int k = 0; k < 6; ++k) f.box(r, v3(10.05, 0.06, 6.55), v3(0, 0.5 + 0.65 * k, 0), plank);
        for (int s : {-1, 1}) {
            // Tilting each slab by 0.35 radians, about 20 degrees, with the sign of s makes the
            // two halves mirror each other: their inner ends meet over the middle near y = 5.96
            // and the outer ends drop to about 4.04, just past the walls.
            const Basis pitch(Vector3::forward(), static_cast<float>(0.35 * s));
            auto* roof = f.box(r, v3(5.6, 0.3, 7.4), Vector3::zero(), DARK);
            roof->set_transform(Transform3D(pitch, v3(2.6 * s, 5.0, 0)));
            auto* cover = f.box(r, v3(5.6, 0.2, 7.5), Vector3::zero(), SNOW);
            // Raised by 0.22 against a combined half thickness of 0.25, the snow sinks a little
            // into the roof and leaves no gap.
            cover->set_transform(Transform3D(pitch, v3(2.6 * s, 5.22, 0)));
        }
        // The front wall ends at z = 3.25 and its planks at 3.275. Windows and door reach 3.34, so
        // no plank line cuts across them.
        for (double x : {-3.0, 3.0}) f.box(r, v3(1.4, 1.2, 0.08), v3(x, 2.4, 3.3), Color::hex("#FFD98A"));
        f.box(r, v3(1.2, 2.3, 0.08), v3(0, 1.15, 3.3), plank);
        f.box(r, v3(3.0, 0.25, 1.2), v3(0, 0.125, 3.9), plank);
        f.box(r, v3(0.7, 1.6, 0.7), v3(-3.0, 6.2, -1.0), Color::hex("#6B6F73"));
        signs_of(host).signboard(r, v3(0, 4.25, 3.7), nameplate, 7.2, 0);
    }

    void snowcat(WorldHost& host, Node3D& root) override {
        MeshKit& f = kit_;
        Node3D* r = &root;
        for (int s : {-1, 1}) {
            f.box(r, v3(0.9, 1.1, 4.3), v3(1.2 * s, 0.55, 0), DARK);
            // Thirteen cleats run from z = -2.05 to 2.03 and rise 0.06 above the track's top at
            // 1.1.
            for (int k = 0; k < 13; ++k) f.box(r, v3(0.95, 0.08, 0.12), v3(1.2 * s, 1.12, -2.05 + 0.34 * k), Color::hex("#5C6670"));
        }
        f.box(r, v3(2.2, 1.0, 3.6), v3(0, 1.6, 0.2), ORANGE);
        f.box(r, v3(1.9, 1.2, 1.8), v3(0, 2.7, -0.4), ORANGE);
        // The dark band is 0.05 wider than the cab and reaches 0.05 further forward, or the orange
        // box would hide it.
        f.box(r, v3(1.95, 0.6, 1.3), v3(0, 2.9, -0.7), Color::hex("#1D2A3A"));
        f.box(r, v3(2.0, 0.15, 1.9), v3(0, 3.35, -0.4), SNOW);
        f.box(r, v3(4.3, 0.9, 0.25), v3(0, 0.6, -2.95), BLUE);
        for (int s : {-1, 1}) f.rod(r, v3(0.8 * s, 1.0, -1.6), v3(0.8 * s, 0.7, -2.8), 0.08, DARK);
    }

    void sponsor_board(WorldHost& host, Node3D& root, int index, const char* caption) override {
        MeshKit& f = kit_;
        Node3D* r = &root;
        for (double x : {-3.0, 3.0}) {
            f.box(r, v3(0.22, 3.5, 0.22), v3(x, 1.75, 0), DARK);
            f.box(r, v3(0.75, 0.3, 0.75), v3(x, 0.15, 0), SNOW);
        }
        signs_of(host).signboard(r, v3(0, 3.15, 0), caption, 8.0, 0);
        f.box(r, v3(8.25, 0.18, 0.4), v3(0, 3.96, 0), SNOW);
        f.box(r, v3(8.15, 0.12, 0.2), v3(0, 2.38, 0.1), index % 2 == 1 ? ORANGE : BLUE);
    }

    void start_marks(WorldHost& host) override { Scenery{&kit_}.start_marks(host); }

private:
    MaterialRef ice, snow, packed;

    Scenery signs_of(WorldHost& host) {
        Scenery signs;
        signs.factory = &kit_;
        signs.arena = host.arena;
        return signs;
    }

    // centre is the middle of the height, so the base lies at centre.y - height / 2. The material
    // comes from the kit's cache, so cones of one colour share it.
    MeshInstance3D* cone(WorldHost& host, Node3D& parent, const Vector3& centre, double radius, double height, Color colour) {
        auto mesh = std::make_shared<CylinderMesh>(0.06f, static_cast<float>(radius), static_cast<float>(height), 8);
        return kit_.shape(&parent, mesh, centre, kit_.mat(colour));
    }
    MeshKit& kit_;
};

}  // namespace

// The kit is borrowed by reference and must outlive the result.
std::unique_ptr<GlacierLooks> drawn_glacier(MeshKit& kit) { return std::make_unique<DrawnGlacier>(kit); }

}  // namespace velkstra::game
