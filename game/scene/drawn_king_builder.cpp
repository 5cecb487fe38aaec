/*
 * Builds the world, trailer, tractor and car looks of a King round, both as drawn meshes and as
 * collision shapes. build_world works on round_, whose arena and circuit must exist by then, and
 * hands the finished ground and solid objects back to it. build_trailer creates the two rig
 * bodies, tries to dress them with the cartoon rig and passes bodies and wheels to the round.
 * Nodes belong to the parent they are added to, and the builder keeps plain pointers such as the
 * brake lamps. Many shapes are drawn and collided from the same numbers, so a changed size moves
 * both.
 */
#include "game/scene/drawn_king_builder.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/round/king_round.hpp"
#include "game/presentation/track_lighting.hpp"
#include "game/tracks/course_arrows.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/world_view/world_paints.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/prop_meshes.hpp"

namespace velkstra::game {

namespace {

// Extra road width on each side of the plain world's road, beyond the circuit's half width.
constexpr double VERGE = 0.8;

MaterialRef plain(const Color& color) { return std::make_shared<StandardMaterial3D>(color); }

MeshInstance3D* add_mesh(Node* parent, const std::string& name, const RouteMesh& mesh, MaterialRef material) {
    return parent->add(std::make_unique<MeshInstance3D>(name, props::route_mesh(mesh, std::move(material))));
}

// Brings a colour to upper-case digits with alpha and no hash: "#d9452b" becomes "D9452BFF". Text
// that already has eight digits keeps its alpha, and other lengths are merely upper-cased.
std::string hex_rgba(const std::string& color) {
    std::string text = color;
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() == 6) text += "FF";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

WorldHost DrawnKingBuilder::world_host() {
    WorldHost host;
    host.arena = round_.arena();
    host.ground = round_.ground_body();
    host.circuit = round_.circuit();
    host.track_id = round_.track_id();
    host.solid_objects = round_.solid_objects();
    host.grid_pose = [this](int index, double distance) { return round_.grid_pose(index, distance); };
    // Without looks in the host, the world builders get no drawing kit from here.
    if (draws) host.looks = &world_looks_;
    return host;
}

MeshInstance3D* DrawnKingBuilder::box(Node3D* parent, const Vector3& size, const Vector3& pos, const Color& color,
                               bool collision) {
    // A null parent means the arena. Callers must allow for a null result when there is no arena
    // either.
    Node3D* holder = parent ? parent : round_.arena();
    if (holder == nullptr) return nullptr;
    MeshInstance3D* mesh = world_looks_.kit().box(holder, size, pos, color);
    // The collider goes on the same holder with the same size and centre as the mesh, so the two
    // cannot drift apart.
    if (collision) solid_box(holder, size, pos);
    return mesh;
}

void DrawnKingBuilder::configure_track_lighting() {
    if (!world_environment || !sunlight) return;
    const auto row = track_lighting::for_track(round_.track_id());
    // A track without its own lighting row gets the canyon lighting instead.
    if (!row) {
        canyon_visuals::configure_lighting(*world_environment->environment, *sunlight);
        return;
    }
    // The common base goes first and the track's row over it; in the other order the base could
    // overwrite the track's own values.
    track_lighting::apply(track_lighting::base(), *world_environment->environment, *sunlight);
    track_lighting::apply(*row, *world_environment->environment, *sunlight);
}

void DrawnKingBuilder::build_course_arrows() {
    if (!round_.circuit()) return;
    RouteMesh mesh;
    // All arrows go into one mesh, so the whole course needs a single node and material.
    for (const Transform3D& pose : course_arrows::poses(*round_.circuit())) {
        auto at = [&](float x, float z) {
            return mesh.add_vertex(pose.xform(Vector3(x, 0.095f, z)), Vector2(x, z));
        };
        // The shaft is 0.48 wide and runs from z = 1.1 to z = -0.35 in the pose's own frame; the
        // head below is 2 wide and ends in a tip at z = -1.55. The arrow therefore points along
        // the pose's local -Z.
        const auto a = at(-0.24f, 1.1f), b = at(0.24f, 1.1f), c = at(-0.24f, -0.35f), d = at(0.24f, -0.35f);
        mesh.add_triangle(a, b, c);
        mesh.add_triangle(b, d, c);
        const auto h0 = at(-1.0f, -0.15f), h1 = at(0.0f, -1.55f), h2 = at(1.0f, -0.15f);
        mesh.add_triangle(h0, h1, h2);
    }
    // The alpha is 0x66 / 255 = 102 / 255 = 0.4.
    auto material = std::make_shared<StandardMaterial3D>(Color::hex("#F4F0E5").with_alpha(float(0x66) / 255.0f));
    material->transparency = Transparency::Alpha;
    material->unshaded = true;
    // With culling off the winding of the triangles does not decide whether an arrow is seen.
    material->cull_mode = CullMode::Disabled;
    material->no_shadow_casting = true;
    MeshInstance3D* arrows = add_mesh(round_.arena(), "CourseDirectionArrows", mesh, material);
    arrows->cast_shadow = ShadowCasting::Off;
}

void DrawnKingBuilder::build_world(KingRound&) {
    build_course_arrows();
    configure_track_lighting();
    WorldHost host = world_host();
    // The docks base is laid into the same host before the general builder runs, so that builder
    // works on whatever the base has set there.
    if (round_.track_id() == Circuit::DOCKS) build_docks(host);
    world_builder::build(host);
    // A world that could not be built still gets a floor and a road, so the round runs.
    if (!host.ground) build_plain_world(host);
    // Comes last, since the steps above may still fill in the host's ground and solid objects.
    round_.set_world(host.ground, host.solid_objects);
}

// The least world: a floor and the road surface.
void DrawnKingBuilder::build_plain_world(WorldHost& host) {
    StaticBody3D* ground = round_.arena()->add(std::make_unique<StaticBody3D>("Ground"));
    // Stored in the host so that build_world passes this floor on to the round.
    host.ground = ground;
    const double hw = round_.circuit()->half_width;
    // A half width of 6 gives a ribbon from -6.8 to 6.8. The same mesh is then drawn and collided
    // with.
    const RouteMesh road = round_.circuit()->ribbon(-(hw + VERGE), hw + VERGE, 0.013);
    add_mesh(ground, "Road", road, plain(Color::hex("#424953")));
    ground->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(road.faces()), Transform3D(), "Road"));
    const Rect2 b = round_.circuit()->bounds;
    // The bounds are two-dimensional, so their y is the world's z. The box is 1 high and centred
    // at -2.5, which puts its top at y = -2, below the road. Bounds at (-50, -40) with size (100,
    // 80) give the centre (0, -2.5, 0).
    const Vector3 centre(b.position.x + b.size.x / 2, -0.5f - 2.0f, b.position.y + b.size.y / 2);
    box(ground, Vector3(b.size.x, 1.0f, b.size.y), centre, Color::hex("#6C7854"), true);
}

void DrawnKingBuilder::build_docks(WorldHost& host) { docks_base::lay(host); }

// --- trailer and tractor ---

void DrawnKingBuilder::build_side_curb(Node3D& trailer, int side) {
    // Hull and visible mesh come from the same points, so a change to the curb's shape reaches
    // both.
    const auto points = ramp_entry::curb_points(side, KingRound::DECK_WIDTH, KingRound::DECK_LENGTH, KingRound::DECK_TOP);
    trailer.add(std::make_unique<CollisionShape3D>(
        ConvexPolygonShape3D::make(std::vector<Vector3>(points.begin(), points.end())), Transform3D(), "Curb"));
    auto material = std::make_shared<StandardMaterial3D>(Color::hex(ramp_entry::CURB_COLOR));
    material->cull_mode = CullMode::Disabled;
    material->roughness = 0.8f;
    add_mesh(&trailer, ramp_entry::CURB_NODE_NAME, ramp_entry::curb_mesh(points), material);
}

void DrawnKingBuilder::build_trailer(KingRound& round) {
    const auto shared = PhysicsMaterial::make(0.65f);
    auto made = std::make_unique<AnimatableBody3D>("Trailer");
    made->set_physics_material_override(shared);
    AnimatableBody3D* trailer = round.add(std::move(made));
    const float half = float(KingRound::DECK_LENGTH / 2);
    const Color deck_colour = Color::hex("#6E7B85");
    // The box is 0.2 thick and centred 0.1 below DECK_TOP, so its upper face lies exactly at
    // DECK_TOP.
    box(trailer, Vector3(3.4f, 0.2f, 4.4f), Vector3(0, float(KingRound::DECK_TOP) - 0.1f, 0), deck_colour, true);
    for (float side : {-1.0f, 1.0f}) box(trailer, Vector3(0.15f, 0.24f, 4.4f), Vector3(side * 1.55f, 0.7f, 0), deck_colour, true);
    build_side_curb(*trailer, -1);
    build_side_curb(*trailer, 1);
    // The wall stands on the deck and rises 1.1 above it, with its outer face at z = -half, the
    // end toward the tractor.
    box(trailer, Vector3(3.4f, 1.1f, 0.2f), Vector3(0, float(KingRound::DECK_TOP) + 0.55f, -half + 0.1f), deck_colour, true);
    // The rail spans 1.0975 to 1.1625 above the deck, so it sinks slightly into the wall's top at
    // 1.1 and leaves no gap.
    box(trailer, Vector3(3.4f, 0.065f, 0.23f), Vector3(0, float(KingRound::DECK_TOP) + 1.13f, -half + 0.1f), Color::hex("#F6C945"), true);
    const RouteMesh ramp = ramp_entry::ramp_mesh(KingRound::RAMP_WIDTH, KingRound::RAMP_LENGTH, half);
    // The ramp collides with the very triangles it is drawn with.
    trailer->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(ramp.faces(), true), Transform3D(), "Ramp"));
    auto ramp_material = std::make_shared<StandardMaterial3D>(Color::hex("#8C969E"));
    ramp_material->cull_mode = CullMode::Disabled;
    add_mesh(trailer, "RampVisual", ramp, ramp_material);
    // The bar reaches from 1.55 in front of the deck's edge to 0.25 underneath it, which ties it
    // visibly to the trailer.
    box(trailer, Vector3(0.32f, 0.24f, 1.8f), Vector3(0, 0.73f, -half - 0.65f), deck_colour, true);

    auto tractor = std::make_unique<AnimatableBody3D>("Tractor");
    tractor->set_physics_material_override(shared);
    AnimatableBody3D* truck = round.add(std::move(tractor));
    std::vector<Node3D*> wheels;
    // The procedural model has to come first: attach_rig takes its wheels, and they remain the
    // fallback when the rig fails.
    const std::vector<Node3D*> procedural_wheels = models_.truck_model(*truck);
    const cartoon_models::RigParts rig = cartoon_models::attach_rig(*truck, *trailer, procedural_wheels);
    if (rig.ok) {
        wheels = rig.wheels;
        // Assigning instead of appending drops lamps of an earlier trailer; the trailer's lamps
        // then join the tractor's in one list.
        brake_lamps_ = rig.tractor_lamps;
        brake_lamps_.insert(brake_lamps_.end(), rig.trailer_lamps.begin(), rig.trailer_lamps.end());
        if (auto* platform = trailer->find_child_as<Node3D>(std::string(cartoon_models::TRAILER_ROOT), false))
            cartoon_models::widen_ramp_visual(*platform, KingRound::RAMP_WIDTH, half, KingRound::RAMP_LENGTH);
    } else {
        // Without the rig's model files the boxes stay visible and the cab gets a box look.
        log::warning("tow truck rig not attached (" + rig.reason + ")");
        wheels = procedural_wheels;
        if (Node3D* cab = truck->find_child_as<Node3D>("TowTruckVisual", false)) {
            box(cab, Vector3(2.46f, 0.95f, 4.35f), Vector3(0, 0.93f, 0), Color::hex("#3A3F45"));
            box(cab, Vector3(2.35f, 1.1f, 1.65f), Vector3(0, 2.02f, -0.55f), Color::hex("#D9452B"));
        }
    }
    // The round already owns both bodies through add; this call tells it which is which and hands
    // over the wheel list.
    round.set_rig(truck, trailer, std::move(wheels));
}

// --- cars ---

VehicleParts DrawnKingBuilder::dress_vehicle(VehicleBody& body, const std::string& color, int model_id, int driver_id,
                                     int racing_number) {
    body.set_meta(vehicle_metas::PILOT_VISUAL,
                  Record{{"vehicle", model_id}, {"number", racing_number}, {"paint_color", hex_rgba(color)}});
    const VehicleParts parts = models_.car_model(body, Color::hex(color), model_id, driver_id, racing_number);
    // The check looks for the cartoon model's root node, so the box below is added only when that
    // model did not appear.
    if (!body.find_child(std::string(cartoon_models::VISUAL_ROOT), false)) {
        // The car's look until the cartoon models draw it: a box of its size in its paint.
        const double hw = vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, 1.0);
        // A body without size metas gets half sizes of 1.0 and 1.7 and a roof at 1.0, hence a box
        // 2.0 wide, 1.2 high and 3.4 long.
        const double hl = vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, 1.7);
        const double roof = vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
        auto look = std::make_unique<MeshInstance3D>("StandInLook", std::make_shared<BoxMesh>(
                                                                        Vector3(float(2 * hw), float(roof + 0.2), float(2 * hl))));
        look->material_override = world_looks_.kit().mat(Color::hex(color));
        // Centres the box so that it spans from 0.2 below the body's origin up to the roof: with a
        // roof of 1.0 the height is 1.2 and the centre 0.4, giving -0.2 to 1.0.
        look->set_position(Vector3(0, float((roof - 0.2) / 2), 0));
        body.add(std::move(look));
    }
    return parts;
}

void DrawnKingBuilder::apply_cosmetics(RigidBody3D& body, const std::string& livery, const std::string& sticker,
                                const std::string& marking) {
    // The base builder's part still has to run, because this override adds the drawn look to it
    // and does not replace it.
    KingRoundBuilder::apply_cosmetics(body, livery, sticker, marking);
    car_cosmetics::apply(body, livery, sticker, false, marking);
}

}  // namespace velkstra::game
