// A King round reduced to what a computer driver reads: plain car bodies (out of any physics
// world unless a test adds one), a trailer on the deck fixture, a truck director, and a toy
// driving model that turns the bot's pedals and steering into motion on flat ground, so that a
// test can watch a bot drive for a few seconds.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/math/mathf.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_drive.hpp"
#include "game/bots/king_bot.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/match/bot_input.hpp"
#include "game/trailer/deck_fixture.hpp"
#include "game/trailer/truck_director.hpp"
#include "game/tracks/circuit.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::test_fixture {

class FakeDrive : public BotDrive {
public:
    double speed_value = 0.0;
    bool road = true;
    bool boost = true;
    bool boost_used = false;
    double boost_left = 0.0;
    int boost_requests = 0;
    std::int64_t last_boost_serial = 0;
    bool slipstream = true;
    double cooldown = 0.0;
    double charge = 0.0;
    double slip_boost = 0.0;
    // Rivals this car counts as following (the slipstream's wake test).
    std::set<const RigidBody3D*> wake;

    double speed() const override { return speed_value; }
    bool road_contact() const override { return road; }
    bool has_round_boost() const override { return boost; }
    bool round_boost_used() const override { return boost_used; }
    double round_boost_remaining() const override { return boost_left; }
    // What the round does with a request the bot asked: fires the boost once, when allowed.
    bool request_round_boost(bool allowed) {
        ++boost_requests;
        if (!allowed || boost_used) return false;
        boost_used = true;
        boost_left = 1.1;
        return true;
    }
    bool has_slipstream() const override { return slipstream; }
    double slipstream_cooldown() const override { return cooldown; }
    double slipstream_charge() const override { return charge; }
    double slipstream_boost() const override { return slip_boost; }
    bool slipstream_follows(const RigidBody3D&, const RigidBody3D& rival) const override { return wake.count(&rival) > 0; }
    SlipstreamGeometry slipstream_geometry(const RigidBody3D& body, const RigidBody3D& rival) const override {
        const Transform3D pose = body.global_transform();
        const Vector3 offset = rival.global_position() - pose.origin;
        return {offset.dot(-pose.basis.column(2)), std::abs(offset.dot(pose.basis.column(0)))};
    }
};

class FakeBotScene : public KingBotScene {
public:
    FakeDeck deck_fixture;
    std::vector<RigidBody3D*> cars;
    std::set<const RigidBody3D*> on_deck;
    std::map<const RigidBody3D*, double> holds;
    std::vector<Rect2> obstacles;
    PhysicsWorld* world = nullptr;
    const Circuit* route = nullptr;
    TruckDirector truck;
    bool has_director = true;
    int track = Circuit::DOCKS;
    int level = 1;
    double clock = 10.0;
    double station = 0.0;
    double yaw_rate = 0.0;
    double countdown_left = 0.0;
    bool slipstream_on = true;
    // Decide the deck presence from the trailer frame (on the toy ground) instead of `on_deck`.
    bool deck_from_pose = false;
    std::vector<Vector3> remembered;

    FakeBotScene() { deck_fixture.trailer = Transform3D(Basis::from_yaw(0.4), Vector3(20.0f, 0.0f, -30.0f)); }

    const std::vector<RigidBody3D*>& competitors() const override { return cars; }
    const CollisionObject3D* ground() const override { return nullptr; }
    int track_id() const override { return track; }
    PhysicsWorld* physics() const override { return world; }
    const Circuit* circuit() const override { return route; }
    SurfaceSample surface_at(const Vector3& point) const override {
        return route ? route->surface_at(point) : SurfaceSample{};
    }
    Vector3 support_velocity(const Vector3&) const override { return deck_fixture.surface_velocity; }
    Vector3 trailer_velocity() const override { return deck_fixture.surface_velocity; }
    double trailer_yaw_rate() const override { return yaw_rate; }
    const DeckScene* deck_scene() const override { return &deck_fixture; }
    std::optional<bool> slipstream_enabled() const override { return slipstream_on; }
    double countdown() const override { return countdown_left; }
    double elapsed() const override { return clock; }
    int difficulty() const override { return level; }
    bool vehicle_on_deck(const RigidBody3D& body) const override {
        if (deck_from_pose) {
            const Vector3 local = deck_fixture.trailer.xform_inv(body.global_position());
            return std::abs(local.x) < 1.64f && local.z > -2.0f && local.z < 2.0f;
        }
        return on_deck.count(&body) > 0;
    }
    std::optional<double> deck_hold_seconds(const RigidBody3D& body) const override {
        const auto it = holds.find(&body);
        if (it == holds.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Rect2> nav_obstacles() const override { return obstacles; }
    double path_distance() const override { return station; }
    const TruckDirector* director() const override { return has_director ? &truck : nullptr; }
    bool outside_world(const Vector3& point) const override { return std::abs(point.x) > 5000.0f; }
    void remember_road_position(const RigidBody3D& body, const BotDrive&) override {
        remembered.push_back(body.global_position());
    }

    Transform3D& trailer() { return deck_fixture.trailer; }
    // A world point at trailer-local coordinates.
    Vector3 at_trailer(float x, float z, float y = 0.5f) const { return deck_fixture.trailer.xform(Vector3(x, y, z)); }
    Vector3 trailer_forward() const { return -deck_fixture.trailer.basis.column(2); }
    double trailer_yaw() const { return yaw_of(trailer_forward()); }
};

// A car body with the metadata the bots read.
inline std::unique_ptr<RigidBody3D> make_car(const Vector3& at, double yaw, double top_speed = 14.5) {
    auto car = std::make_unique<RigidBody3D>("Car");
    car->set_global_transform(Transform3D(Basis::from_yaw(yaw), at));
    car->set_meta(vehicle_metas::MODEL, 1);
    car->set_meta(vehicle_metas::TOP_SPEED, top_speed);
    return car;
}

// One step of a bot as its slot reads it (through its input source): the controls, whether it
// drove at all, whether it asked to be put back, and its boost request count.
struct BotStep {
    bool drive = false;
    bool gas = false;
    bool brake = false;
    double steer = 0.0;
    bool rescue = false;
    std::int64_t boost_serial = 0;
};

inline BotStep step_bot(KingBot& bot, KingBotScene& scene, double dt) {
    BotInput source(bot, scene, dt);
    const std::optional<SlotInput> input = source.read(0);
    BotStep out;
    out.drive = input.has_value();
    out.rescue = bot.wants_rescue();
    if (input) {
        out.gas = input->drive.gas;
        out.brake = input->drive.brake;
        out.steer = input->drive.steer;
        out.boost_serial = input->boost_serial;
    }
    return out;
}

// The toy driving model: gas pushes, brake slows and then backs up, steering turns with speed.
// On the deck the car is carried by the trailer. A boost request above the last one fires the
// boost, as the round does.
inline void toy_drive(RigidBody3D& car, FakeDrive& drive, const BotStep& command, const FakeBotScene& scene,
                      double dt) {
    if (!command.drive) return;
    if (command.boost_serial > drive.last_boost_serial) {
        drive.last_boost_serial = command.boost_serial;
        drive.request_round_boost(command.gas && !command.brake);
    }
    double v = drive.speed_value;
    if (command.gas) v += 7.0 * dt;
    if (command.brake) v = v > 0.3 ? v - 12.0 * dt : std::max(-4.0, v - 4.0 * dt);
    if (!command.gas && !command.brake) v = math::move_toward(v, 0.0, 1.5 * dt);
    v = std::min(v, vehicle_metas::real(car.meta(), vehicle_metas::TOP_SPEED, 14.5));
    drive.speed_value = v;
    Transform3D pose = car.global_transform();
    const double yaw = yaw_of(-pose.basis.column(2)) + command.steer * 0.32 * v * dt;
    pose.basis = Basis::from_yaw(yaw);
    Vector3 velocity = -pose.basis.column(2) * static_cast<float>(v);
    if (scene.vehicle_on_deck(car)) velocity += scene.deck_fixture.surface_velocity;
    pose.origin += velocity * static_cast<float>(dt);
    car.set_global_transform(pose);
    car.set_linear_velocity(velocity);
}

}  // namespace velkstra::game::test_fixture
