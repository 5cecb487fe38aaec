/*
 * Runs one chase round from set-up to result record: one or two trucks towing trailers against a
 * pack of pursuer cars. The build happens once on entering the tree, and each simulation step then
 * samples the decks, steps the trucks, steers the pursuers, counts deck holds and looks for an
 * end. Trucks are addressed by slot and pursuers by index, and the parallel vectors must keep that
 * order. A normal end and an interruption both pass through one finishing routine that takes the
 * first result and ignores later ones. Pause, countdown, phase and authority together decide which
 * bodies are frozen, so a change to one of them is followed by a freeze sync. A device without
 * authority simulates nothing here.
 */
#include "game/fugitif/fugitif_match.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/physics/physics_material.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/pilot_id.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/fugitif/defense_contacts.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_snapshot.hpp"
#include "game/fugitif/pursuer_looks.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/fugitif/useful_distance.hpp"
#include "game/match/bot_input.hpp"
#include "game/progression/achievements.hpp"
#include "game/store/season_transaction.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/vehicles/vehicle_factory.hpp"
#include "game/world/world_looks.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;
// Tolerance in seconds for the clock and hold comparisons, where sums of many small steps end a
// rounding away from the round number.
constexpr double EPS = 1e-6;

}  // namespace

FugitifMatch::FugitifMatch(std::string name) : MatchCore(std::move(name)) {}
FugitifMatch::~FugitifMatch() = default;

std::string FugitifMatch::course_id() const {
    // The clamp keeps the index inside the six courses even for a track id that was never cleaned:
    // 9 gives "forest", -1 gives "docks_duel".
    return std::string(cfg::COURSES[static_cast<std::size_t>(std::clamp(setup_.track_id, 0, 5))]);
}

// Takes the world of the first rig whose tractor is in one, then the ground's. The result is null
// before the course is built, so callers test it.
PhysicsWorld* FugitifMatch::physics() const {
    for (const TruckRig* rig : rigs_)
        if (rig->tractor && rig->tractor->world()) return rig->tractor->world();
    return ground_ ? ground_->world() : nullptr;
}

void FugitifMatch::enter_tree() {
    // A node can enter the tree more than once; a second build would add a second set of rigs and
    // pursuers.
    if (built_) return;
    built_ = true;
    // The pilot failure is left out because build_round has already logged it.
    if (!build_round() && setup_error_ != "invalid_pilots") log::error("Fugitif round not built: " + setup_error_);
}

// The order matters: choices are settled before the course is made, the course before any start
// pose is sampled, and the deck contexts before the pursuers that register in them. On failure it
// returns false with setup_error_ set.
bool FugitifMatch::build_round() {
    // The id must exist before the pilots are frozen, since both the freeze and the result record
    // carry it.
    if (setup_.session_id.empty()) setup_.session_id = random::secure_hex(12);
    // Captured at the start and reused in hand_off, so the round is credited under the season
    // binding it was built with.
    season_binding_ = season_transaction::capture();
    // Choices: a duel that is neither a LAN duel nor an online duel with settings plays the
    // fixed duel course; every other round takes the cleaned choices.
    const FugitiveSoloOptions choices =
        solo_options::clean(Record{{"bots", setup_.bot_count}, {"difficulty", setup_.difficulty}, {"track", setup_.track_id}});
    // The cleaned values go back into setup_ because the build, the result and the progression
    // context all read them there.
    setup_.bot_count = choices.bots;
    setup_.difficulty = choices.difficulty;
    setup_.track_id = choices.track;
    if (setup_.duel && !setup_.local_network && !setup_.online_settings) {
        setup_.track_id = 0;
        setup_.bot_count = cfg::BOTS;
        setup_.difficulty = 1;
    }
    // Set before the final sync_motion_freeze, which sees a countdown above zero and holds all
    // bodies still.
    countdown_ = cfg::COUNTDOWN;
    // The seats are frozen once; bad bindings end the round at once, interrupted, so the host
    // still gets its `finished`.
    Record sources = Record::array();
    const int trucks = setup_.duel ? 2 : 1;
    // More ids than seats is an error, not a list to cut short: two ids in a solo round skip the
    // loop below and give InvalidParameter.
    const bool too_many = setup_.pilot_ids.size() > static_cast<std::size_t>(trucks);
    for (int i = 0; i < trucks && !too_many; ++i) {
        const std::string id = i < static_cast<int>(setup_.pilot_ids.size()) ? setup_.pilot_ids[static_cast<std::size_t>(i)] : std::string();
        const bool given = i < static_cast<int>(setup_.pilot_sources.size()) && setup_.pilot_sources[static_cast<std::size_t>(i)].is_object();
        // A source handed in by the host wins. Otherwise an empty id becomes a guest for that
        // seat, and a named one is read from its profile.
        Record source = given ? setup_.pilot_sources[static_cast<std::size_t>(i)]
                              : id.empty() ? profile_reader::guest(i) : profile_reader::capture(id);
        // An id that names no local pilot is still bound as given, so the freeze judges it.
        if (!id.empty()) source["profile_id"] = id;
        sources.push_back(source);
    }
    // A duel with public cards freezes its seats from those cards; the sources gathered above then
    // serve only the driving-defence check further down.
    const bool from_room = setup_.duel && setup_.public_cards.is_array();
    const Status frozen = too_many ? Status::InvalidParameter
                          : from_room ? pilots_.freeze_public(setup_.session_id, setup_.public_cards, setup_.clean_card)
                                      : pilots_.freeze(setup_.session_id, sources);
    if (frozen != Status::Ok) {
        log::error("Invalid Fugitif pilot bindings");
        setup_error_ = "invalid_pilots";
        // No rig exists yet, so the interrupted result has an empty player list, and the loops
        // over trucks and pursuers inside finish do nothing.
        abort("invalid_pilots");
        return false;
    }
    circuit_ = FugitifTrack::make(setup_.track_id);
    if (!circuit_) {
        setup_error_ = "course_unavailable";
        return false;
    }
    models_ = std::make_unique<ModelFactory>();
    arena_ = emplace_child<Node3D>("FugitiveCourse");
    WorldHost host;
    host.arena = arena_;
    if (setup_.course_looks) host.looks = setup_.course_looks.get();
    std::vector<Transform3D> starts;
    // bot_start samples circuit_, so the poses can be computed only once the course exists.
    for (int i = 0; i < setup_.bot_count; ++i) starts.push_back(bot_start(i));
    if (!nav_.build(host, *circuit_, starts) || !host.ground) {
        setup_error_ = "course_unbuilt";
        return false;
    }
    ground_ = host.ground;
    solid_objects_ = host.solid_objects;
    // Seeded before build_pursuers makes its draws, so the same seed and settings draw the same
    // pack again.
    rng_.set_seed(static_cast<std::uint64_t>(setup_.seed_value));

    for (int i = 0; i < trucks; ++i) {
        auto made = std::make_unique<TruckRig>("Rig" + std::to_string(i));
        // The scene tree owns the rig from here on; rigs_ keeps plain pointers in slot order.
        TruckRig* rig = add(std::move(made));
        // In a duel slot 0 starts on the negative side of the road and slot 1 at the same distance
        // on the positive side; a solo truck starts in the middle.
        const double lane = setup_.duel ? (i == 0 ? -DUEL_LANE : DUEL_LANE) : 0.0;
        Transform3D pose = circuit_->sample(TRUCK_STATION, lane);
        pose.origin.y += 0.03f;
        rig->build(i, pose);
        // Distance is measured from the truck's own start, not from the beginning of the course.
        rig->distance_measure.start(circuit_->nearest(pose.origin).distance, pose.origin);
        rigs_.push_back(rig);
        // Contexts share the rigs' index, and contexts_[slot] is used without a search. They must
        // exist before build_pursuers, which adds a deck hold to each one.
        auto context = std::make_unique<DeckContext>();
        context->setup(*this, *rig);
        contexts_.push_back(std::move(context));
    }
    defense_ledger_.driving_enabled = driving_defences_allowed(sources);
    build_pursuers();
    // Everything has been placed by now, so this freezes trucks and pursuers for the countdown.
    sync_motion_freeze();
    return true;
}

// Pursuers start in rows of two, 5 m apart, with odd rows another 1.8 m back and shifted sideways
// for a staggered grid. In solo, index 3 is side 1 of row 1: station 38 - 5 - 1.8 = 31.2 and
// lateral 2.6 - 0.9 = 1.7. The same pose is reset_bot's fallback.
Transform3D FugitifMatch::bot_start(int index) const {
    const int side = index % 2 == 0 ? -1 : 1;
    const int row = index / 2;
    const double lane = side * (setup_.duel ? 5.0 : 2.6);
    double station = 38.0 - row * 5.0;
    if (row % 2 == 1) station -= 1.8;
    const double lateral = row % 2 == 1 ? lane - 0.9 : lane + 0.9;
    Transform3D pose = circuit_ ? circuit_->sample(station, lateral) : Transform3D();
    pose.origin.y += 0.55f;
    return pose;
}

bool FugitifMatch::driving_defences_allowed(const Record& sources) const {
    // Only a round this device runs alone, for a pilot whose ledger is of the career generation.
    if (setup_.network || setup_.local_network || !setup_.authority) return false;
    // One seat with a pilot of the current career generation is enough; guest seats and ids that
    // name no pilot are passed over.
    for (const auto& source : sources) {
        const std::string id = records::get_text(source, "profile_id");
        if (id.empty() || !pilot_id::names_pilot(id)) continue;
        if (records::get_text(achievements::data(id), "generation") == career_result::GENERATION) return true;
    }
    return false;
}

// Each pass appends one entry to bots_, pursuer_bodies_, drives_, targets_ and locks_, so one
// index means the same pursuer in all of them. The draws from rng_ follow a fixed order too:
// moving, adding or dropping one changes the pack that a given seed produces.
void FugitifMatch::build_pursuers() {
    const std::vector<int>& pool = vehicle_catalog::online_models();
    Record looks = pursuer_looks::roster(setup_.duel, setup_.seed_value, setup_.series_id, setup_.bot_count);
    for (int i = 0; i < setup_.bot_count; ++i) {
        Record& look = looks[static_cast<std::size_t>(i)];
        auto bot = std::make_unique<Pursuer>(i);
        // The stride gives each pursuer a seed of its own that still follows from the round's
        // seed.
        bot->set_competition_seed(static_cast<std::uint64_t>(setup_.seed_value) + static_cast<std::uint64_t>(i) * SEED_STRIDE);
        // A duel's odd pursuer mirrors the one before it, so both trucks face the same pack.
        const bool mirror = setup_.duel && i % 2 == 1;
        bot->personality = mirror ? bots_[static_cast<std::size_t>(i - 1)]->personality : rng_.randi_range(0, 3);
        // Personality 3 has no behaviour of the same number; one of 0 to 2 is drawn for it, so
        // behavior stays in that range.
        bot->behavior = bot->personality < 3 ? bot->personality : rng_.randi_range(0, 2);
        // back() is pursuer i - 1 here because this pass has not yet appended its own body. The
        // first model of the pool stands in if the meta is absent.
        const int model = mirror ? static_cast<int>(records::get_int(pursuer_bodies_.back()->meta(), "model_id", pool[0]))
                                 : pool[static_cast<std::size_t>(rng_.randi_range(0, static_cast<int>(pool.size()) - 1))];
        // The pack's cars stay those of the match's own draw (the chase is tuned and pinned on
        // them); the look takes the car it is worn on.
        look["vehicle"] = model;

        std::unique_ptr<VehicleBody> made = vehicle_factory::create_vehicle_body(model, "Pursuer" + std::to_string(i));
        const auto& shape = vehicle_colliders::vehicle(model);
        vehicle_colliders::add_colliders(*made, shape.colliders);
        for (const auto& [key, value] : shape.metas.items()) made->set_meta(key, value);
        made->set_meta("model_id", model);
        made->set_meta(std::string(vehicle_metas::PILOT_VISUAL), look);
        // Scaled after the collider metas are copied, because that copy would overwrite the
        // result. With the fallback of 20 the pursuer gets 20 * 1.2 = 24.
        made->set_meta(std::string(vehicle_metas::TOP_SPEED),
                       vehicle_metas::real(made->meta(), vehicle_metas::TOP_SPEED, 20.0) * cfg::PURSUER_SPEED_FACTOR);
        made->set_meta(std::string(vehicle_metas::ENGINE),
                       vehicle_metas::real(made->meta(), vehicle_metas::ENGINE, 1.0) * cfg::PURSUER_ENGINE_FACTOR);
        // sample_defenses judges touching and foreign contact from the reported contacts, and at
        // most 12 of them are kept per body.
        made->set_contact_monitor(true);
        made->set_max_contacts_reported(12);
        made->set_linear_damp(0.08f);
        made->set_angular_damp(1.6f);
        // Pursuers sit on layer value 4 and also have it in their mask, so they collide with one
        // another. The ground ray in ground_height uses mask 1 and therefore does not take a car's
        // roof for the ground.
        made->set_collision_layer(4);
        made->set_collision_mask(1 | 2 | 4);
        made->set_physics_material_override(PhysicsMaterial::make(0.08f, 0.0f));
        auto seat = std::make_unique<PursuerDrive>();
        VehicleParts parts;
        for (std::size_t w = 0; w < shape.wheels.size(); ++w) {
            auto* pivot = made->emplace_child<Node3D>(vehicle_colliders::WHEEL_NAMES[w]);
            pivot->set_position(shape.wheels[w].center);
            pivot->emplace_child<Node3D>("Roll");
            parts.wheels.push_back(pivot);
            // Wheels 0 and 2 are the front pair, so the collider table's wheel order must be kept.
            if (w == 0 || w == 2) parts.fronts.push_back(pivot);
        }
        // The pivots stand still until a view dresses the car and turns them.
        seat->wheels = parts.wheels;
        seat->fronts = parts.fronts;
        // The body joins the tree before its global transform is set, and the pointer stays valid
        // because the tree now owns the body.
        VehicleBody* body = add(std::move(made));
        body->set_global_transform(bot_start(i));
        bot->body = body;
        // A borrowed pointer: drives_ owns the drive. Moving the unique_ptr into the vector leaves
        // the object at the same address.
        bot->drive = seat.get();
        pursuer_bodies_.push_back(body);
        drives_.push_back(std::move(seat));
        // Even pursuers begin on truck 0 and odd ones on truck 1, which splits a duel's pack of
        // eight into four and four.
        targets_.push_back(setup_.duel ? i % 2 : 0);
        // Seconds before select_target may first move this pursuer to the other truck.
        locks_.push_back(3.0);
        // The pursuer's own light model drives it; the table keeps its body, wheels and recovery.
        cars_.add(body, parts);
        // The start pose counts as safe, so a rescue has somewhere to go before any later position
        // is remembered.
        last_safe_[body->instance_id().value] = body->global_position();
        for (auto& context : contexts_) context->deck_holds[body->instance_id().value] = DeckHold();
        bots_.push_back(std::move(bot));
    }
}

std::vector<RigidBody3D*> FugitifMatch::competitors() const {
    return std::vector<RigidBody3D*>(pursuer_bodies_.begin(), pursuer_bodies_.end());
}

std::vector<RigidBody3D*> FugitifMatch::all_bodies() const {
    std::vector<RigidBody3D*> out = competitors();
    for (TruckRig* rig : rigs_) {
        out.push_back(rig->tractor);
        out.push_back(rig->trailer);
    }
    return out;
}

// Both clocks derive from elapsed_, so the head start uses up race time: at 2 s, 118 s of the
// round and 1 s of head start remain. Neither goes below zero.
double FugitifMatch::remaining_seconds() const { return std::max(0.0, cfg::LIMIT_SECONDS - elapsed_); }
double FugitifMatch::head_start_remaining() const { return std::max(0.0, cfg::HEAD_START - elapsed_); }

// Without a course nothing counts as outside.
bool FugitifMatch::outside_world(const Vector3& point) const { return circuit_ && !circuit_->inside_bounds(point); }

int FugitifMatch::pursuer_index(const RigidBody3D* body) const {
    for (std::size_t i = 0; i < pursuer_bodies_.size(); ++i)
        if (pursuer_bodies_[i] == body) return static_cast<int>(i);
    // Trucks, scenery and null are not in the list and give -1.
    return -1;
}

// Casts from 60 m above the point to 60 m below it, so a point under the surface still finds the
// ground. With no world or no hit it falls back on the course's terrain height, and on 0 without a
// course.
double FugitifMatch::ground_height(const Vector3& point) const {
    if (PhysicsWorld* world = physics()) {
        const RayResult hit = world->intersect_ray(point + Vector3(0, 60, 0), point - Vector3(0, 60, 0), 1u);
        if (hit) return hit.position.y;
    }
    return circuit_ ? circuit_->terrain_height(point) : 0.0;
}

// Puts the pursuer on the first usable spot around its last safe position. If all five spots are
// out of bounds or occupied, nothing changes: position, motion and deck holds stay as they were.
void FugitifMatch::reset_bot(int index) {
    if (index < 0 || index >= static_cast<int>(pursuer_bodies_.size())) return;
    VehicleBody* body = pursuer_bodies_[static_cast<std::size_t>(index)];
    const auto known = last_safe_.find(body->instance_id().value);
    const Vector3 base = known != last_safe_.end() ? known->second : bot_start(index).origin;
    PhysicsWorld* world = physics();
    // The remembered spot comes first, then 4 m either way along x and 5 m either way along z, in
    // world axes and not relative to the car.
    for (const Vector3& offset : {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(-4, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, -5)}) {
        Vector3 spot = base + offset;
        spot.y = float(ground_height(spot) + 0.6);
        if (outside_world(spot)) continue;
        if (world) {
            ShapeQuery query;
            query.shape = BoxShape3D::make(Vector3(2.2f, 1.5f, 3.7f));
            query.transform = Transform3D::from_origin(spot + Vector3(0, 0.45f, 0));
            // Without this exclusion a car standing near its safe position would block its own
            // reset.
            query.exclude = {body->instance_id()};
            if (!world->intersect_shape(query, 1).empty()) continue;
        }
        // The jump must not read as a car thrown off by a defence, so what the observer and ledger
        // hold on this pursuer is dropped before it moves.
        defense_observer_.reset_bot(index);
        defense_ledger_.invalidate_bot(index);
        // A transform made from the origin alone has no rotation, so an overturned car comes back
        // upright, whatever its earlier heading.
        body->set_global_transform(Transform3D::from_origin(spot));
        body->set_linear_velocity({});
        body->set_angular_velocity({});
        drives_[static_cast<std::size_t>(index)]->reset();
        // Capture time gathered before the jump must not count on any truck.
        for (auto& context : contexts_) context->deck_holds[body->instance_id().value].reset();
        return;
    }
}

// Builds one row per pursuer for each truck, in index order, in that truck's trailer frame.
// simulate calls it before controls and forces change, so the rows describe the motion left by the
// step before; the ejection trackers and the ledger then read the same rows.
std::vector<std::vector<DefenseSample>> FugitifMatch::sample_defenses(double dt) {
    std::vector<std::vector<DefenseSample>> out(rigs_.size());
    for (std::size_t slot = 0; slot < rigs_.size(); ++slot) {
        const TruckRig& rig = *rigs_[slot];
        const DeckContext& context = *contexts_[slot];
        const Transform3D trailer = rig.trailer->global_transform().orthonormalized();
        // The transposed basis is the inverse only for a pure rotation, which is why the trailer's
        // pose is orthonormalized first.
        const Basis to_trailer = trailer.basis.transposed();
        const std::vector<const CollisionObject3D*> own = {rig.tractor, rig.trailer};
        // An outside contact on either part marks the whole rig; tractor and trailer touching each
        // other does not count.
        const bool rig_contact = defense_contacts::external(rig.tractor->contact_samples, rig.tractor->mass(), own, true) ||
                                 defense_contacts::external(rig.trailer->contact_samples, rig.trailer->mass(), own, true);
        // For a pursuer, this rig and the ground are expected contacts. Another pursuer, the
        // scenery or a duel's second truck is not in the list.
        const std::vector<const CollisionObject3D*> allowed = {rig.tractor, rig.trailer, ground_};
        for (std::size_t i = 0; i < pursuer_bodies_.size(); ++i) {
            VehicleBody& body = *pursuer_bodies_[i];
            const Transform3D pose = body.global_transform().orthonormalized();
            // Half extents of the car's box: half the width, half the roof height, half the
            // length, with the deck defaults for a missing meta.
            const Vector3 half(float(vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, defense_deck::DEFAULT_HALF_WIDTH)),
                               float(vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, defense_deck::DEFAULT_ROOF_HEIGHT) * 0.5),
                               float(vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, defense_deck::DEFAULT_HALF_LENGTH)));
            // Takes the truck as an argument because it serves twice: for this rig's deck, and
            // below for a duel's other deck.
            auto overlap = [&](const TruckRig& truck) {
                const Transform3D t = truck.trailer->global_transform().orthonormalized();
                const Basis inv = t.basis.transposed();
                return defense_deck::overlaps(t.xform_inv(pose.origin),
                                              {inv.xform(pose.basis.x()), inv.xform(pose.basis.y()), inv.xform(pose.basis.z())}, half);
            };
            DefenseSample row;
            row.bot = static_cast<int>(i);
            const auto hold = context.deck_holds.find(body.instance_id().value);
            // update_capture runs later in a step, so the acquired flag is the one left by the
            // previous step.
            row.qualified = hold != context.deck_holds.end() && hold->second.acquired;
            defense_observer_.track(static_cast<int>(slot), row, pose.origin, dt);
            row.engaged = context.has_boarding_support(body);
            row.present = overlap(rig);
            bool touching = false;
            // By id: the trailer is alive, so its id names it and nothing else.
            const ObjectId trailer_id = rig.trailer->instance_id();
            for (const ContactSample& c : body.contact_samples)
                if (c.other.id() == trailer_id) touching = true;
            row.supported = context.has_deck_occupation(body) || touching;
            // Measured against the trailer's velocity at the car's own position, turning included.
            // A car riding along at 15 m/s with its deck reads about 0, and one sliding backward
            // off it at 3 m/s reads 3 m/s along the deck.
            row.relative_velocity = to_trailer.xform(body.linear_velocity() - TruckRig::point_velocity(*rig.trailer, pose.origin));
            // The drive's forces of the step before, the one whose motion this row reads.
            row.own_accel = to_trailer.xform(drives_[i]->last_accel);
            row.position = trailer.xform_inv(pose.origin);
            row.foreign_contact = defense_contacts::external(body.contact_samples, body.mass(), allowed, false);
            row.rig_contact = rig_contact;
            for (const TruckRig* other : rigs_)
                if (other != &rig && overlap(*other)) row.other_deck = true;
            row.steer = rig.control.steer;
            row.driver_brake = rig.control.brake;
            row.driving_kind = rig.driving_kind;
            row.driving_accel = to_trailer.xform(rig.driving_accel);
            // Ties the row to the accepted action that the ledger was given in begin; -1 means no
            // defence was applied in the rig's last step.
            row.applied_serial = rig.last_defense_applied ? rig.resources.accepted_actions : -1;
            out[slot].push_back(row);
        }
    }
    return out;
}

void FugitifMatch::freeze_body(RigidBody3D& body, bool value) {
    // Repeated calls must stop here: saving again while frozen would replace the stored motion
    // with that of a body at rest.
    if (body.is_freeze_enabled() == value) return;
    const std::uint64_t id = body.instance_id().value;
    if (value) {
        frozen_motion_[id] = {body.linear_velocity(), body.angular_velocity()};
        body.set_freeze_enabled(true);
    } else {
        // Unfrozen first, then given its speed back, so a truck paused at 15 m/s goes on at 15
        // m/s. With no stored entry the body keeps the velocity it has.
        body.set_freeze_enabled(false);
        if (const auto it = frozen_motion_.find(id); it != frozen_motion_.end()) {
            body.set_linear_velocity(it->second.first);
            body.set_angular_velocity(it->second.second);
            frozen_motion_.erase(it);
        }
    }
}

// Works out the freeze from the current state and may be called at any time. Changes to pause,
// countdown, phase or the end of the head start take effect on the bodies through this call.
void FugitifMatch::sync_motion_freeze() {
    const bool hold = paused_ || countdown_ > 0.0 || !setup_.authority || setup_.waiting || phase_ == MatchPhase::Finished;
    for (TruckRig* rig : rigs_) {
        freeze_body(*rig->tractor, hold);
        freeze_body(*rig->trailer, hold);
    }
    // Pursuers are also held through the head start, while the trucks already drive.
    const bool pursuers_hold = hold || head_start_remaining() > EPS;
    for (VehicleBody* body : pursuer_bodies_) freeze_body(*body, pursuers_hold);
}

void FugitifMatch::set_paused(bool value) {
    // A finished round stays as it ended: results up, bodies frozen.
    if (!result_.empty() || phase_ == MatchPhase::Finished) return;
    paused_ = value;
    menu_open_ = value;
    sync_motion_freeze();
    // A pedal held into the pause must not drive the truck after it.
    for (TruckRig* rig : rigs_) rig->control = DriveInput{};
    // A defence asked for just before the pause must not fire on the first step after it.
    for (auto& queued : input_queues_) queued.reset();
    pause_changed.emit(value);
}

void FugitifMatch::request_pause(bool value) {
    // With a duel carrier the request goes to the link and the local state is left alone; a round
    // without one pauses at once.
    if (duel_carrier_) duel_carrier_->request_pause(value);
    else set_paused(value);
}

void FugitifMatch::request_leave() {
    // Leaving a running round without a carrier ends it as interrupted, with the local slot as the
    // one who left. Its result is emitted before leave_requested; a round that already has a
    // result keeps it.
    if (duel_carrier_) duel_carrier_->leave();
    else if (result_.empty() && phase_ != MatchPhase::Finished) abort("left", setup_.local_slot);
    leave_requested.emit();
}

void FugitifMatch::request_result_leave() {
    // Set before the request so that listeners of leave_requested can already read it.
    leaving_results_ = true;
    request_leave();
}

void FugitifMatch::request_restart() {
    // One side of a network round cannot restart it alone.
    if (setup_.network) return;
    restart_requested.emit();
}

// Holds at most one request per slot until the next step takes it. Requests during a pause, the
// wait or the countdown, for a dead truck, or of an unknown kind are dropped, not kept for later.
void FugitifMatch::queue_defense(int slot, const std::string& kind) {
    if (paused_ || setup_.waiting || countdown_ > 0.0 || phase_ == MatchPhase::Finished) return;
    if (slot < 0 || slot >= rig_count() || !cfg::valid_defense(kind) || !rigs_[static_cast<std::size_t>(slot)]->alive) return;
    // A device without authority turns down a boost when the rig's resources say that it is not
    // supported.
    if (!setup_.authority && kind == "boost" && !rigs_[static_cast<std::size_t>(slot)]->resources.boost_supported) return;
    auto& queued = input_queues_[static_cast<std::size_t>(slot)];
    // The first request of a step wins; a later one does not replace it.
    if (!queued) queued = kind;
}

// Presses arrive as rising serial numbers, so an input that is read again asks nothing new. With 3
// seen, another 3 is ignored, while 4 or 6 makes one request. If both serials rise in one input,
// brake is queued first and boost finds the place taken.
void FugitifMatch::ask_defenses(int slot, const SlotInput& input) {
    if (slot < 0 || slot >= static_cast<int>(defense_serials_.size())) return;
    auto& seen = defense_serials_[static_cast<std::size_t>(slot)];
    const std::array<std::pair<std::int64_t, const char*>, 2> asked = {
        {{input.brake_defense_serial, "brake"}, {input.boost_defense_serial, "boost"}}};
    for (std::size_t d = 0; d < asked.size(); ++d)
        if (asked[d].first > seen[d]) {
            // Marked as seen even when queue_defense refuses it, so a press made during the
            // countdown does not fire afterwards.
            seen[d] = asked[d].first;
            queue_defense(slot, asked[d].second);
        }
}

std::optional<std::string> FugitifMatch::take_queued_defense(int slot) {
    if (slot < 0 || slot >= static_cast<int>(input_queues_.size())) return std::nullopt;
    std::optional<std::string> taken;
    // The swap hands over the request and empties the queue in one go, so it cannot be taken
    // twice.
    taken.swap(input_queues_[static_cast<std::size_t>(slot)]);
    return taken;
}

void FugitifMatch::remember_safe_position(const RigidBody3D& body) { last_safe_[body.instance_id().value] = body.global_position(); }

void FugitifMatch::fit_pursuer_wheels(int index, VehicleParts parts) {
    if (index < 0 || index >= static_cast<int>(drives_.size()) || !drives_[static_cast<std::size_t>(index)]) return;
    PursuerDrive& drive = *drives_[static_cast<std::size_t>(index)];
    // Empty parts keep the plain pivots from the build. In both cases the wheels are animated from
    // now on, and pursuer_dressed reports exactly that flag.
    if (!parts.wheels.empty()) {
        drive.wheels = std::move(parts.wheels);
        drive.fronts = std::move(parts.fronts);
    }
    drive.animate_wheels = true;
}

// With authority the ledger's own tallies are added, and a slot it has no entry for counts as 0.
// Without authority the host's count is returned, and -1 says that none is known, as it does for a
// negative slot.
int FugitifMatch::defense_count(int slot) const {
    if (slot < 0) return -1;
    const auto u = static_cast<std::size_t>(slot);
    if (authority()) {
        const auto at = [u](const auto& list) { return u < list.size() ? static_cast<int>(list[u]) : 0; };
        return at(defense_ledger_.effective) + at(defense_ledger_.driving_effective);
    }
    return u < host_defense_counts_.size() ? static_cast<int>(host_defense_counts_[u]) : -1;
}

bool FugitifMatch::pursuer_dressed(int index) const {
    return index >= 0 && index < static_cast<int>(drives_.size()) && drives_[static_cast<std::size_t>(index)] &&
           drives_[static_cast<std::size_t>(index)]->animate_wheels;
}

// Takes over a pause decided elsewhere: unlike set_paused it emits no signal and leaves the menu
// flag, the queues and the freeze alone.
void FugitifMatch::show_mirrored_pause(bool value) {
    paused_ = value;
    if (value)
        for (TruckRig* rig : rigs_) rig->control = DriveInput{};
}

// One step of the round. The order is part of the rules: samples, trucks, pursuers, capture,
// ledger, then the finish check, so a capture made in this step also ends the round in this step.
void FugitifMatch::simulate(double dt) {
    if (!setup_.authority || setup_.waiting || paused_ || phase_ == MatchPhase::Finished || rigs_.empty()) return;
    if (countdown_ > 0.0) {
        // While the hook answers true the countdown stands still and no time is lost from it.
        if (countdown_hold_ && countdown_hold_()) return;
        // Snapped so that 300 steps of 1/60 s end a 5 s countdown despite rounding.
        countdown_ = countdown_ - dt <= EPS ? 0.0 : countdown_ - dt;
        if (countdown_ <= 0.0) {
            phase_ = MatchPhase::Racing;
            sync_motion_freeze();
        }
        // The step that ends the countdown adds no race time; elapsed_ starts with the next one.
        return;
    }
    // A negative step becomes 0 and the last one is shortened: with 0.01 s left, a step of 1/60 s
    // counts as 0.01 s.
    dt = std::min(std::max(0.0, dt), remaining_seconds());
    ++frame_;
    // Read before elapsed_ moves, so that the crossing is noticed below in the one step where the
    // head start runs out.
    const bool head_start = head_start_remaining() > EPS;
    // The last step lands exactly on the limit: a result's time-out must read 120 s, not a
    // rounding short of it.
    elapsed_ = cfg::LIMIT_SECONDS - (elapsed_ + dt) <= EPS ? cfg::LIMIT_SECONDS : elapsed_ + dt;
    if (head_start && head_start_remaining() <= EPS) sync_motion_freeze();

    // Taken before any truck or pursuer is driven; all trucks are judged on the same moment.
    const std::vector<std::vector<DefenseSample>> samples = sample_defenses(dt);
    for (int i = 0; i < rig_count(); ++i) {
        TruckRig& rig = *rigs_[static_cast<std::size_t>(i)];
        const std::vector<DefenseSample>& rows = samples[static_cast<std::size_t>(i)];
        if (const std::optional<SlotInput> input = read_truck_input(i)) {
            rig.control = input->drive;
            ask_defenses(i, *input);
        } else if (cars_.input_source(i)) {
            // A seat whose source gives no input this step lets go of the pedals. A seat without a
            // source keeps the control it was last given.
            rig.control = DriveInput{};
        }
        auto& queued = input_queues_[static_cast<std::size_t>(i)];
        // request decides whether the defence is accepted. Only then does the ledger open an
        // entry, under the accepted-action number that later rows repeat as applied_serial.
        if (queued && rig.alive && rig.resources.request(*queued)) {
            defense_ledger_.begin(i, *queued, rig.resources.accepted_actions, elapsed_, rows);
            defense_started.emit(i, *queued);
        }
        // Emptied after a refusal too, so a request made with too little energy does not wait and
        // fire seconds later.
        queued.reset();
        rig.deck_engaged = std::any_of(rows.begin(), rows.end(), [](const DefenseSample& r) { return r.engaged; });
        // The tracker is stepped even for a dead truck, but only a living one is credited. Two
        // cars thrown in one step add 2 to the count and emit one signal.
        const int thrown = ejection_trackers_[static_cast<std::size_t>(i)].step(rows, dt);
        if (thrown > 0 && rig.alive) {
            rig.ejections += thrown;
            truck_ejected.emit(i);
        }
        rig.step(*circuit_, dt);
        // Refreshed after the rig has moved, because the pursuers below steer by this context.
        contexts_[static_cast<std::size_t>(i)]->refresh();
    }

    if (head_start_remaining() <= EPS) {
        for (std::size_t i = 0; i < bots_.size(); ++i) {
            // Must come before the context is picked, since it may change targets_[i].
            select_target(static_cast<int>(i), dt);
            DeckContext& context = *contexts_[static_cast<std::size_t>(targets_[i])];
            VehicleBody& body = *pursuer_bodies_[i];
            // A recovery that reports true gets the same clean-up as reset_bot: no defence credit,
            // no leftover drive state and no capture time from before it.
            if (recoveries_[i].step(body, context, dt)) {
                defense_observer_.reset_bot(static_cast<int>(i));
                defense_ledger_.invalidate_bot(static_cast<int>(i));
                drives_[i]->reset();
                for (auto& c : contexts_) c->deck_holds[body.instance_id().value].reset();
            }
            step_pursuer(static_cast<int>(i), context, dt);
        }
    }
    update_capture(dt);
    bool everyone_alive = true;
    for (const TruckRig* rig : rigs_) everyone_alive = everyone_alive && rig->alive;
    // The first lost truck closes the ledger, and the samples of that step are not observed.
    if (everyone_alive) defense_ledger_.observe(elapsed_, dt, samples);
    else defense_ledger_.close();
    resolve_finish();
}

void FugitifMatch::step_pursuer(int index, DeckContext& context, double dt) {
    const auto i = static_cast<std::size_t>(index);
    Pursuer& bot = *bots_[i];
    // Read once: a read steps the bot's decisions.
    BotInput source(bot, context, dt);
    const std::optional<SlotInput> input = source.read(static_cast<std::uint64_t>(frame_));
    // A bot asking for rescue is not driven in the same step.
    if (bot.wants_rescue()) reset_bot(index);
    else if (input) drives_[i]->step(*pursuer_bodies_[i], context, input->drive, KingBot::STEERING_SENSITIVITY, dt);
}

// A pursuer standing on a deck belongs to that truck for at least 2 s more. Otherwise it weighs a
// switch whenever its lock has run out, which matters only in a duel.
void FugitifMatch::select_target(int index, double dt) {
    const auto i = static_cast<std::size_t>(index);
    locks_[i] -= dt;
    for (int slot = 0; slot < rig_count(); ++slot)
        if (contexts_[static_cast<std::size_t>(slot)]->vehicle_on_deck(*pursuer_bodies_[i])) {
            targets_[i] = slot;
            locks_[i] = 2.0;
            return;
        }
    if (rig_count() < 2 || locks_[i] > 0.0) return;
    // The wait before the next look is 1.0, 1.15 or 1.3 s depending on the index, so the pack does
    // not reconsider all at once.
    locks_[i] = 1.0 + (index % 3) * 0.15;
    const int current = targets_[i], other = 1 - current;
    int chasing[2] = {0, 0};
    for (int t : targets_) ++chasing[t];
    // At most six pursuers gather on one truck by switching.
    if (chasing[other] >= 6) return;
    // Each pursuer already chasing a truck makes it look 4 m farther away, which spreads the pack.
    auto cost = [&](int slot) {
        const Vector3 trailer = rigs_[static_cast<std::size_t>(slot)]->trailer->global_position();
        return double(pursuer_bodies_[i]->global_position().distance_to(trailer)) + 4.0 * chasing[slot];
    };
    // The other truck must be better by more than 10 m, or pursuers would swing between two equal
    // ones. With four on each side and the current trailer 30 m away, the cost is 46: another at
    // 15 m costs 31 and is taken, one at 22 m costs 38 and is not.
    if (cost(other) + 10.0 < cost(current)) {
        targets_[i] = other;
        locks_[i] = 3.0;
        bots_[i]->start_elapsed = -1.0;
    }
}

// Every pursuer has its own hold on every truck and holds are not added up: two cars with 3 s each
// capture nothing. max_holds_ is rebuilt each step as the longest hold per slot.
void FugitifMatch::update_capture(double dt) {
    max_holds_ = {0.0, 0.0};
    for (int j = 0; j < rig_count(); ++j) {
        DeckContext& context = *contexts_[static_cast<std::size_t>(j)];
        for (VehicleBody* body : pursuer_bodies_) {
            DeckHold& hold = context.deck_holds[body->instance_id().value];
            hold.step(context.deck_car(*body), context, dt);
            max_holds_[static_cast<std::size_t>(j)] = std::max(max_holds_[static_cast<std::size_t>(j)], hold.seconds);
            // The tolerance lets a hold that is a rounding short of 5 s count as complete.
            if (hold.seconds + EPS >= cfg::CAPTURE_SECONDS) rigs_[static_cast<std::size_t>(j)]->eliminate("captured");
        }
    }
}

// All rows share elapsed_ as survival time, because the round ends in the step that loses the
// first truck. A living truck gets "time_limit" after a time-out; otherwise its own reason stands.
Record FugitifMatch::player_rows(bool timed_out) const {
    Record rows = Record::array();
    for (const TruckRig* rig : rigs_) {
        const DefenseReport report = defense_ledger_.report(rig->slot);
        rows.push_back(Record{{"slot", rig->slot},
                              {"survival_seconds", elapsed_},
                              {"distance_m", rig->distance},
                              {"alive", rig->alive},
                              {"reason", rig->alive && timed_out ? std::string("time_limit") : rig->reason},
                              {"defense", report.to_record()},
                              {"distance_version", std::string(UsefulDistance::VERSION)}});
    }
    return rows;
}

void FugitifMatch::resolve_finish() {
    std::vector<int> dead;
    for (const TruckRig* rig : rigs_)
        if (!rig->alive) dead.push_back(rig->slot);
    const bool timed_out = remaining_seconds() <= EPS;
    if (dead.empty() && !timed_out) return;
    // Only a duel with exactly one lost truck has a winner: with slot 0 dead it is 1 - 0 = 1. Both
    // lost in one step, or both alive at the limit, give -1 and so a draw.
    const int winner = setup_.duel && dead.size() == 1 ? 1 - dead[0] : -1;
    // If a truck falls in the very step that reaches the limit, the overall reason is
    // "elimination".
    finish(Record{{"id", setup_.session_id},
                  {"ruleset", std::string(cfg::RULESET)},
                  {"mode", std::string(cfg::MODE_ID)},
                  {"variant", setup_.duel ? "duel" : "solo"},
                  {"status", "finished"},
                  {"winner_slot", winner},
                  {"draw", setup_.duel && winner < 0},
                  {"reason", dead.empty() ? "time_limit" : "elimination"},
                  {"track", course_id()},
                  {"bots", setup_.bot_count},
                  {"difficulty", setup_.difficulty},
                  {"telemetry_version", std::string(defense_ledger_.version())},
                  {"metric", setup_.duel ? "survival_seconds" : "distance_m"},
                  {"players", player_rows(timed_out)},
                  {"tick", frame_}});
}

void FugitifMatch::finish(const Record& value) {
    // The first result stands, so an abort after a finish, or a second abort, changes nothing and
    // emits nothing.
    if (!result_.empty() || phase_ == MatchPhase::Finished) return;
    defense_ledger_.close();
    result_ = value;
    if (!setup_.network) result_["pilots"] = pilots_.public_roster();
    // Needs result_ to be filled and comes before the signal, so listeners of finished already
    // find the progression previews.
    hand_off();
    ++result_revision_;
    phase_ = MatchPhase::Finished;
    // The phase is set first, because this call freezes the bodies on account of it.
    sync_motion_freeze();
    finished.emit(result_);
}

void FugitifMatch::hand_off() {
    // Progression is written here only by the authority of a round outside the network mode.
    if (!setup_.authority || setup_.network) return;
    // An interrupted round, or one that is not the last of its series, is still handed over but
    // not stamped as complete.
    const bool complete = records::get_text(result_, "status") == "finished" && setup_.last_round;
    const Record context{{"track", course_id()},
                         {"ruleset", std::string(cfg::RULESET) + ":" + std::string(UsefulDistance::VERSION)},
                         {"difficulty", setup_.difficulty},
                         {"vehicle", 0},
                         {"humans", rig_count()},
                         {"bots", setup_.bot_count}};
    for (int slot = 0; slot < rig_count(); ++slot) {
        Record envelope = pilots_.prepare_result(result_, slot, cfg::MODE_ID, cfg::RULESET, true);
        if (envelope["ok"] != true) continue;  // a guest seat, or a result not of this match
        RoundResult round(records::get_text(envelope, "profile_id"), std::string(cfg::MODE_ID), records::get_text(envelope, "event_id"),
                          "solo");
        round.season = season_binding_;
        // A round outside a series is its own series under the session id.
        round.career = career_result::stamp(setup_.series_id.empty() ? setup_.session_id : setup_.series_id, std::to_string(setup_.round_number), complete,
                                            context);
        round.facts = std::move(envelope);
        // The writer records the statistics, checks the result and credits an event id once.
        progression_previews_[slot] = shared_writer::commit(round);
    }
}

// Builds the same kind of result as a normal end, with status "interrupted", no winner and no
// draw. It also works before the course or any truck exists, as when the pilot bindings are
// refused.
void FugitifMatch::abort(const std::string& why, int abandoned_slot) {
    finish(Record{{"id", setup_.session_id},
                  {"ruleset", std::string(cfg::RULESET)},
                  {"mode", std::string(cfg::MODE_ID)},
                  {"variant", setup_.duel ? "duel" : "solo"},
                  {"track", course_id()},
                  {"bots", setup_.bot_count},
                  {"difficulty", setup_.difficulty},
                  {"telemetry_version", std::string(defense_ledger_.version())},
                  {"status", "interrupted"},
                  {"winner_slot", -1},
                  {"draw", false},
                  {"reason", why},
                  {"players", player_rows(false)},
                  {"abandoned_slot", abandoned_slot}});
}

Record FugitifMatch::to_record() const { return FugitifSnapshot::capture(*this).to_record(); }

Result<bool> FugitifMatch::restore(const Record& record) {
    const Result<FugitifSnapshot> snapshot = FugitifSnapshot::from_record(record);
    // A record that cannot be read is refused here, before anything in the match has been touched.
    if (!snapshot.ok()) return Result<bool>::failure(snapshot.reason());
    return snapshot.value().apply(*this);
}

// Prepares the bodies to take restored poses and speeds; settle_after_restore is its counterpart.
// Observer, ledger, drives, recoveries and trackers forget their running state, since the jump to
// the restored state is not real motion.
void FugitifMatch::thaw_for_restore() {
    // Cleared, and the freeze lifted directly instead of through freeze_body, so that no velocity
    // stored before the restore is put back on a body.
    frozen_motion_.clear();
    for (RigidBody3D* body : all_bodies()) body->set_freeze_enabled(false);
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        drives_[i]->reset();
        recoveries_[i] = Recovery();
        defense_observer_.reset_bot(static_cast<int>(i));
        defense_ledger_.invalidate_bot(static_cast<int>(i));
    }
    ejection_trackers_ = {};
    for (auto& queued : input_queues_) queued.reset();
}

void FugitifMatch::settle_after_restore() {
    // The contexts still describe the bodies from before the restore, so they are refreshed before
    // a pursuer or a capture check reads them.
    for (auto& context : contexts_) context->refresh();
    // Freezes again whatever the restored state holds still, and stores the restored velocities
    // for the moment the bodies are released.
    sync_motion_freeze();
}

}  // namespace velkstra::game
