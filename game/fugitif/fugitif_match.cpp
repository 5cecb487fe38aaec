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
#include "game/fugitif/duel_session.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_snapshot.hpp"
#include "game/fugitif/pursuer_looks.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/fugitif/useful_distance.hpp"
#include "game/progression/achievements.hpp"
#include "game/store/season_transaction.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/vehicles/vehicle_factory.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;
constexpr double EPS = 1e-6;

}  // namespace

FugitifMatch::FugitifMatch(std::string name) : MatchCore(std::move(name)) {}
FugitifMatch::~FugitifMatch() = default;

std::string FugitifMatch::course_id() const {
    return std::string(cfg::COURSES[static_cast<std::size_t>(std::clamp(track_id, 0, 5))]);
}

PhysicsWorld* FugitifMatch::physics() const {
    for (const TruckRig* rig : rigs)
        if (rig->tractor && rig->tractor->world()) return rig->tractor->world();
    return ground ? ground->world() : nullptr;
}

void FugitifMatch::enter_tree() {
    if (built_) return;
    built_ = true;
    if (!setup() && setup_error != "invalid_pilots") log::error("Fugitif round not built: " + setup_error);
}

bool FugitifMatch::setup() {
    if (session_id.empty()) session_id = random::secure_hex(12);
    season_binding = season_transaction::capture();
    // Choices: a duel that is neither a LAN duel nor an online duel with settings plays the
    // fixed duel course; every other round takes the cleaned choices.
    const FugitiveSoloOptions choices =
        solo_options::clean(Record{{"bots", bot_count}, {"difficulty", difficulty}, {"track", track_id}});
    bot_count = choices.bots;
    difficulty = choices.difficulty;
    track_id = choices.track;
    if (duel && !local_network && !online_settings) {
        track_id = 0;
        bot_count = cfg::BOTS;
        difficulty = 1;
    }
    countdown = cfg::COUNTDOWN;
    // The seats are frozen once; bad bindings end the round at once, interrupted, so the host
    // still gets its `finished`.
    Record sources = Record::array();
    const int trucks = duel ? 2 : 1;
    const bool too_many = pilot_ids.size() > static_cast<std::size_t>(trucks);
    for (int i = 0; i < trucks && !too_many; ++i) {
        const std::string id = i < static_cast<int>(pilot_ids.size()) ? pilot_ids[static_cast<std::size_t>(i)] : std::string();
        const bool given = i < static_cast<int>(pilot_sources.size()) && pilot_sources[static_cast<std::size_t>(i)].is_object();
        Record source = given ? pilot_sources[static_cast<std::size_t>(i)]
                              : id.empty() ? profile_reader::guest(i) : profile_reader::capture(id);
        // An id that names no local pilot is still bound as given, so the freeze judges it.
        if (!id.empty()) source["profile_id"] = id;
        sources.push_back(source);
    }
    const bool from_room = duel && public_cards.is_array();
    const Status frozen = too_many ? Status::InvalidParameter
                          : from_room ? pilots.freeze_public(session_id, public_cards, clean_card)
                                      : pilots.freeze(session_id, sources);
    if (frozen != Status::Ok) {
        log::error("Invalid Fugitif pilot bindings");
        setup_error = "invalid_pilots";
        abort("invalid_pilots");
        return false;
    }
    circuit = FugitifTrack::make(track_id);
    if (!circuit) {
        setup_error = "course_unavailable";
        return false;
    }
    models = std::make_unique<ModelFactory>();
    arena = emplace_child<Node3D>("FugitiveCourse");
    WorldHost host;
    host.models = models.get();
    host.arena = arena;
    host.draws = render_enabled;
    std::vector<Transform3D> starts;
    for (int i = 0; i < bot_count; ++i) starts.push_back(bot_start(i));
    if (!nav.build(host, *circuit, starts) || !host.ground) {
        setup_error = "course_unbuilt";
        return false;
    }
    ground = host.ground;
    solid_objects = host.solid_objects;
    rng_.set_seed(static_cast<std::uint64_t>(seed_value));

    for (int i = 0; i < trucks; ++i) {
        auto made = std::make_unique<TruckRig>("Rig" + std::to_string(i));
        made->render_enabled = render_enabled;
        made->models = models.get();
        TruckRig* rig = add(std::move(made));
        const double lane = duel ? (i == 0 ? -DUEL_LANE : DUEL_LANE) : 0.0;
        Transform3D pose = circuit->sample(TRUCK_STATION, lane);
        pose.origin.y += 0.03f;
        rig->build(i, pose, pilots.public_pilot(i));
        rig->distance_measure.start(circuit->nearest(pose.origin).distance, pose.origin);
        rigs.push_back(rig);
        auto context = std::make_unique<DeckContext>();
        context->setup(*this, *rig);
        contexts.push_back(std::move(context));
    }
    defense_ledger.driving_enabled = driving_defences_allowed(sources);
    build_pursuers();
    sync_motion_freeze();
    return true;
}

Transform3D FugitifMatch::bot_start(int index) const {
    const int side = index % 2 == 0 ? -1 : 1;
    const int row = index / 2;
    const double lane = side * (duel ? 5.0 : 2.6);
    double station = 38.0 - row * 5.0;
    if (row % 2 == 1) station -= 1.8;
    const double lateral = row % 2 == 1 ? lane - 0.9 : lane + 0.9;
    Transform3D pose = circuit ? circuit->sample(station, lateral) : Transform3D();
    pose.origin.y += 0.55f;
    return pose;
}

bool FugitifMatch::driving_defences_allowed(const Record& sources) const {
    // Only a round this device runs alone, for a pilot whose ledger is of the career generation.
    if (network || local_network || !authority) return false;
    for (const auto& source : sources) {
        const std::string id = records::get_text(source, "profile_id");
        if (id.empty() || !pilot_id::names_pilot(id)) continue;
        if (records::get_text(achievements::data(id), "generation") == career_result::GENERATION) return true;
    }
    return false;
}

void FugitifMatch::build_pursuers() {
    const std::vector<int>& pool = vehicle_catalog::online_models();
    Record looks = pursuer_looks::roster(duel, seed_value, series_id, bot_count);
    for (int i = 0; i < bot_count; ++i) {
        Record& look = looks[static_cast<std::size_t>(i)];
        auto bot = std::make_unique<Pursuer>(i);
        bot->set_competition_seed(static_cast<std::uint64_t>(seed_value) + static_cast<std::uint64_t>(i) * SEED_STRIDE);
        // A duel's odd pursuer mirrors the one before it, so both trucks face the same pack.
        const bool mirror = duel && i % 2 == 1;
        bot->personality = mirror ? bots[static_cast<std::size_t>(i - 1)]->personality : rng_.randi_range(0, 3);
        bot->behavior = bot->personality < 3 ? bot->personality : rng_.randi_range(0, 2);
        const int model = mirror ? static_cast<int>(records::get_int(pursuer_bodies.back()->meta(), "model_id", pool[0]))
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
        made->set_meta(std::string(vehicle_metas::TOP_SPEED),
                       vehicle_metas::real(made->meta(), vehicle_metas::TOP_SPEED, 20.0) * cfg::PURSUER_SPEED_FACTOR);
        made->set_meta(std::string(vehicle_metas::ENGINE),
                       vehicle_metas::real(made->meta(), vehicle_metas::ENGINE, 1.0) * cfg::PURSUER_ENGINE_FACTOR);
        made->set_contact_monitor(true);
        made->set_max_contacts_reported(12);
        made->set_linear_damp(0.08f);
        made->set_angular_damp(1.6f);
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
            if (w == 0 || w == 2) parts.fronts.push_back(pivot);
        }
        seat->wheels = parts.wheels;
        seat->fronts = parts.fronts;
        seat->animate_wheels = render_enabled;
        const VehicleParts dressed =
            render_enabled ? pursuer_looks::dress(*made, VehicleParts{seat->wheels, seat->fronts}, model, look) : VehicleParts{};
        if (!dressed.wheels.empty()) {
            seat->wheels = dressed.wheels;
            seat->fronts = dressed.fronts;
            parts = dressed;
        } else if (render_enabled) {
            // A damaged model file: a box in the pursuer's hue keeps it visible.
            const double hw = vehicle_metas::real(made->meta(), vehicle_metas::HALF_WIDTH, 1.0);
            const double hl = vehicle_metas::real(made->meta(), vehicle_metas::HALF_LENGTH, 1.7);
            const double roof = vehicle_metas::real(made->meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
            models->box(made.get(), Vector3(float(2 * hw), float(roof + 0.2), float(2 * hl)), Vector3(0, float((roof - 0.2) / 2), 0),
                        Color::from_hsv(float(i) / float(std::max(1, bot_count)), 0.7f, 0.9f));
        }
        VehicleBody* body = add(std::move(made));
        body->set_global_transform(bot_start(i));
        bot->body = body;
        bot->drive = seat.get();
        pursuer_bodies.push_back(body);
        drives.push_back(std::move(seat));
        targets.push_back(duel ? i % 2 : 0);
        locks.push_back(3.0);
        // The pursuer's own light model drives it; the table keeps its body, wheels and recovery.
        cars_.add(body, parts);
        last_safe[body->instance_id().value] = body->global_position();
        for (auto& context : contexts) context->deck_holds[body->instance_id().value] = DeckHold();
        bots.push_back(std::move(bot));
    }
}

std::vector<RigidBody3D*> FugitifMatch::competitors() const {
    return std::vector<RigidBody3D*>(pursuer_bodies.begin(), pursuer_bodies.end());
}

std::vector<RigidBody3D*> FugitifMatch::all_bodies() const {
    std::vector<RigidBody3D*> out = competitors();
    for (TruckRig* rig : rigs) {
        out.push_back(rig->tractor);
        out.push_back(rig->trailer);
    }
    return out;
}

double FugitifMatch::remaining_seconds() const { return std::max(0.0, cfg::LIMIT_SECONDS - elapsed); }
double FugitifMatch::head_start_remaining() const { return std::max(0.0, cfg::HEAD_START - elapsed); }

bool FugitifMatch::outside_world(const Vector3& point) const { return circuit && !circuit->inside_bounds(point); }

int FugitifMatch::pursuer_index(const RigidBody3D* body) const {
    for (std::size_t i = 0; i < pursuer_bodies.size(); ++i)
        if (pursuer_bodies[i] == body) return static_cast<int>(i);
    return -1;
}

double FugitifMatch::ground_height(const Vector3& point) const {
    if (PhysicsWorld* world = physics()) {
        const RayResult hit = world->intersect_ray(point + Vector3(0, 60, 0), point - Vector3(0, 60, 0), 1u);
        if (hit) return hit.position.y;
    }
    return circuit ? circuit->terrain_height(point) : 0.0;
}

void FugitifMatch::reset_bot(int index) {
    if (index < 0 || index >= static_cast<int>(pursuer_bodies.size())) return;
    VehicleBody* body = pursuer_bodies[static_cast<std::size_t>(index)];
    const auto known = last_safe.find(body->instance_id().value);
    const Vector3 base = known != last_safe.end() ? known->second : bot_start(index).origin;
    PhysicsWorld* world = physics();
    for (const Vector3& offset : {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(-4, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, -5)}) {
        Vector3 spot = base + offset;
        spot.y = float(ground_height(spot) + 0.6);
        if (outside_world(spot)) continue;
        if (world) {
            ShapeQuery query;
            query.shape = BoxShape3D::make(Vector3(2.2f, 1.5f, 3.7f));
            query.transform = Transform3D::from_origin(spot + Vector3(0, 0.45f, 0));
            query.exclude = {body->instance_id()};
            if (!world->intersect_shape(query, 1).empty()) continue;
        }
        defense_observer.reset_bot(index);
        defense_ledger.invalidate_bot(index);
        body->set_global_transform(Transform3D::from_origin(spot));
        body->set_linear_velocity({});
        body->set_angular_velocity({});
        drives[static_cast<std::size_t>(index)]->reset();
        for (auto& context : contexts) context->deck_holds[body->instance_id().value].reset();
        return;
    }
}

std::vector<std::vector<DefenseSample>> FugitifMatch::sample_defenses(double dt) {
    std::vector<std::vector<DefenseSample>> out(rigs.size());
    for (std::size_t slot = 0; slot < rigs.size(); ++slot) {
        const TruckRig& rig = *rigs[slot];
        const DeckContext& context = *contexts[slot];
        const Transform3D trailer = rig.trailer->global_transform().orthonormalized();
        const Basis to_trailer = trailer.basis.transposed();
        const std::vector<const CollisionObject3D*> own = {rig.tractor, rig.trailer};
        const bool rig_contact = defense_contacts::external(rig.tractor->contact_samples, rig.tractor->mass(), own, true) ||
                                 defense_contacts::external(rig.trailer->contact_samples, rig.trailer->mass(), own, true);
        const std::vector<const CollisionObject3D*> allowed = {rig.tractor, rig.trailer, ground};
        for (std::size_t i = 0; i < pursuer_bodies.size(); ++i) {
            VehicleBody& body = *pursuer_bodies[i];
            const Transform3D pose = body.global_transform().orthonormalized();
            const Vector3 half(float(vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, defense_deck::DEFAULT_HALF_WIDTH)),
                               float(vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, defense_deck::DEFAULT_ROOF_HEIGHT) * 0.5),
                               float(vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, defense_deck::DEFAULT_HALF_LENGTH)));
            auto overlap = [&](const TruckRig& truck) {
                const Transform3D t = truck.trailer->global_transform().orthonormalized();
                const Basis inv = t.basis.transposed();
                return defense_deck::overlaps(t.xform_inv(pose.origin),
                                              {inv.xform(pose.basis.x()), inv.xform(pose.basis.y()), inv.xform(pose.basis.z())}, half);
            };
            DefenseSample row;
            row.bot = static_cast<int>(i);
            const auto hold = context.deck_holds.find(body.instance_id().value);
            row.qualified = hold != context.deck_holds.end() && hold->second.acquired;
            defense_observer.track(static_cast<int>(slot), row, pose.origin, dt);
            row.engaged = context.has_boarding_support(body);
            row.present = overlap(rig);
            bool touching = false;
            // By id: the trailer is alive, so its id names it and nothing else.
            const ObjectId trailer_id = rig.trailer->instance_id();
            for (const ContactSample& c : body.contact_samples)
                if (c.other.id() == trailer_id) touching = true;
            row.supported = context.has_deck_occupation(body) || touching;
            row.relative_velocity = to_trailer.xform(body.linear_velocity() - TruckRig::point_velocity(*rig.trailer, pose.origin));
            // The drive's forces of the step before, the one whose motion this row reads.
            row.own_accel = to_trailer.xform(drives[i]->last_accel);
            row.position = trailer.xform_inv(pose.origin);
            row.foreign_contact = defense_contacts::external(body.contact_samples, body.mass(), allowed, false);
            row.rig_contact = rig_contact;
            for (const TruckRig* other : rigs)
                if (other != &rig && overlap(*other)) row.other_deck = true;
            row.steer = rig.control.steer;
            row.driver_brake = rig.control.brake;
            row.driving_kind = rig.driving_kind;
            row.driving_accel = to_trailer.xform(rig.driving_accel);
            row.applied_serial = rig.last_defense_applied ? rig.resources.accepted_actions : -1;
            out[slot].push_back(row);
        }
    }
    return out;
}

void FugitifMatch::freeze_body(RigidBody3D& body, bool value) {
    if (body.is_freeze_enabled() == value) return;
    const std::uint64_t id = body.instance_id().value;
    if (value) {
        frozen_motion_[id] = {body.linear_velocity(), body.angular_velocity()};
        body.set_freeze_enabled(true);
    } else {
        body.set_freeze_enabled(false);
        if (const auto it = frozen_motion_.find(id); it != frozen_motion_.end()) {
            body.set_linear_velocity(it->second.first);
            body.set_angular_velocity(it->second.second);
            frozen_motion_.erase(it);
        }
    }
}

void FugitifMatch::sync_motion_freeze() {
    const bool hold = paused || countdown > 0.0 || !authority || waiting || phase == MatchPhase::Finished;
    for (TruckRig* rig : rigs) {
        freeze_body(*rig->tractor, hold);
        freeze_body(*rig->trailer, hold);
    }
    const bool pursuers_hold = hold || head_start_remaining() > EPS;
    for (VehicleBody* body : pursuer_bodies) freeze_body(*body, pursuers_hold);
}

void FugitifMatch::set_paused(bool value) {
    // A finished round stays as it ended: results up, bodies frozen.
    if (!result.empty() || phase == MatchPhase::Finished) return;
    paused = value;
    menu_open = value;
    sync_motion_freeze();
    // A pedal held into the pause must not drive the truck after it.
    for (TruckRig* rig : rigs) rig->control = RigCommand{};
    for (auto& queued : input_queues) queued.reset();
    pause_changed.emit(value);
}

void FugitifMatch::request_leave() {
    if (duel_session) duel_session->leave();
    else if (result.empty() && phase != MatchPhase::Finished) abort("left", local_slot);
    leave_requested.emit();
}

void FugitifMatch::request_result_leave() {
    leaving_results = true;
    request_leave();
}

void FugitifMatch::request_restart() {
    if (network) return;
    restart_requested.emit();
}

void FugitifMatch::queue_defense(int slot, const std::string& kind) {
    if (paused || waiting || countdown > 0.0 || phase == MatchPhase::Finished) return;
    if (slot < 0 || slot >= rig_count() || !cfg::valid_defense(kind) || !rigs[static_cast<std::size_t>(slot)]->alive) return;
    if (!authority && kind == "boost" && !rigs[static_cast<std::size_t>(slot)]->resources.boost_supported) return;
    auto& queued = input_queues[static_cast<std::size_t>(slot)];
    if (!queued) queued = kind;
}

void FugitifMatch::simulate(double dt) {
    if (!authority || waiting || paused || phase == MatchPhase::Finished || rigs.empty()) return;
    if (countdown > 0.0) {
        if (countdown_hold && countdown_hold()) return;
        // Snapped so that 300 steps of 1/60 s end a 5 s countdown despite rounding.
        countdown = countdown - dt <= EPS ? 0.0 : countdown - dt;
        if (countdown <= 0.0) {
            phase = MatchPhase::Racing;
            sync_motion_freeze();
        }
        return;
    }
    dt = std::min(std::max(0.0, dt), remaining_seconds());
    ++frame;
    const bool head_start = head_start_remaining() > EPS;
    // The last step lands exactly on the limit: a result's time-out must read 120 s, not a
    // rounding short of it.
    elapsed = cfg::LIMIT_SECONDS - (elapsed + dt) <= EPS ? cfg::LIMIT_SECONDS : elapsed + dt;
    if (head_start && head_start_remaining() <= EPS) sync_motion_freeze();

    const std::vector<std::vector<DefenseSample>> samples = sample_defenses(dt);
    for (int i = 0; i < rig_count(); ++i) {
        TruckRig& rig = *rigs[static_cast<std::size_t>(i)];
        const std::vector<DefenseSample>& rows = samples[static_cast<std::size_t>(i)];
        if (const std::optional<SlotInput> input = read_truck_input(i)) {
            rig.control = RigCommand{input->drive.gas, input->drive.brake, input->drive.steer};
            auto& seen = defense_serials[static_cast<std::size_t>(i)];
            const std::array<std::pair<std::int64_t, const char*>, 2> asked = {
                {{input->brake_defense_serial, "brake"}, {input->boost_defense_serial, "boost"}}};
            for (std::size_t d = 0; d < asked.size(); ++d)
                if (asked[d].first > seen[d]) {
                    seen[d] = asked[d].first;
                    queue_defense(i, asked[d].second);
                }
        } else if (cars_.input_source(i)) {
            rig.control = RigCommand{};
        }
        auto& queued = input_queues[static_cast<std::size_t>(i)];
        if (queued && rig.alive && rig.resources.request(*queued)) {
            defense_ledger.begin(i, *queued, rig.resources.accepted_actions, elapsed, rows);
            defense_started.emit(i, *queued);
        }
        queued.reset();
        rig.deck_engaged = std::any_of(rows.begin(), rows.end(), [](const DefenseSample& r) { return r.engaged; });
        const int thrown = ejection_trackers[static_cast<std::size_t>(i)].step(rows, dt);
        if (thrown > 0 && rig.alive) {
            rig.ejections += thrown;
            truck_ejected.emit(i);
        }
        rig.step(*circuit, dt);
        contexts[static_cast<std::size_t>(i)]->refresh();
    }

    if (head_start_remaining() <= EPS) {
        for (std::size_t i = 0; i < bots.size(); ++i) {
            select_target(static_cast<int>(i), dt);
            DeckContext& context = *contexts[static_cast<std::size_t>(targets[i])];
            VehicleBody& body = *pursuer_bodies[i];
            if (recoveries[i].step(body, context, dt)) {
                defense_observer.reset_bot(static_cast<int>(i));
                defense_ledger.invalidate_bot(static_cast<int>(i));
                drives[i]->reset();
                for (auto& c : contexts) c->deck_holds[body.instance_id().value].reset();
            }
            if (bots[i]->step(context, *drives[i], dt)) reset_bot(static_cast<int>(i));
        }
    }
    update_capture(dt);
    bool everyone_alive = true;
    for (const TruckRig* rig : rigs) everyone_alive = everyone_alive && rig->alive;
    if (everyone_alive) defense_ledger.observe(elapsed, dt, samples);
    else defense_ledger.close();
    resolve_finish();
}

void FugitifMatch::select_target(int index, double dt) {
    const auto i = static_cast<std::size_t>(index);
    locks[i] -= dt;
    for (int slot = 0; slot < rig_count(); ++slot)
        if (contexts[static_cast<std::size_t>(slot)]->vehicle_on_deck(*pursuer_bodies[i])) {
            targets[i] = slot;
            locks[i] = 2.0;
            return;
        }
    if (rig_count() < 2 || locks[i] > 0.0) return;
    locks[i] = 1.0 + (index % 3) * 0.15;
    const int current = targets[i], other = 1 - current;
    int chasing[2] = {0, 0};
    for (int t : targets) ++chasing[t];
    if (chasing[other] >= 6) return;
    auto cost = [&](int slot) {
        const Vector3 trailer = rigs[static_cast<std::size_t>(slot)]->trailer->global_position();
        return double(pursuer_bodies[i]->global_position().distance_to(trailer)) + 4.0 * chasing[slot];
    };
    if (cost(other) + 10.0 < cost(current)) {
        targets[i] = other;
        locks[i] = 3.0;
        bots[i]->start_elapsed = -1.0;
    }
}

void FugitifMatch::update_capture(double dt) {
    max_holds = {0.0, 0.0};
    for (int j = 0; j < rig_count(); ++j) {
        DeckContext& context = *contexts[static_cast<std::size_t>(j)];
        for (VehicleBody* body : pursuer_bodies) {
            DeckHold& hold = context.deck_holds[body->instance_id().value];
            hold.step(context.deck_car(*body), context, dt);
            max_holds[static_cast<std::size_t>(j)] = std::max(max_holds[static_cast<std::size_t>(j)], hold.seconds);
            if (hold.seconds + EPS >= cfg::CAPTURE_SECONDS) rigs[static_cast<std::size_t>(j)]->eliminate("captured");
        }
    }
}

Record FugitifMatch::player_rows(bool timed_out) const {
    Record rows = Record::array();
    for (const TruckRig* rig : rigs) {
        const DefenseReport report = defense_ledger.report(rig->slot);
        rows.push_back(Record{{"slot", rig->slot},
                              {"survival_seconds", elapsed},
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
    for (const TruckRig* rig : rigs)
        if (!rig->alive) dead.push_back(rig->slot);
    const bool timed_out = remaining_seconds() <= EPS;
    if (dead.empty() && !timed_out) return;
    const int winner = duel && dead.size() == 1 ? 1 - dead[0] : -1;
    finish(Record{{"id", session_id},
                  {"ruleset", std::string(cfg::RULESET)},
                  {"mode", std::string(cfg::MODE_ID)},
                  {"variant", duel ? "duel" : "solo"},
                  {"status", "finished"},
                  {"winner_slot", winner},
                  {"draw", duel && winner < 0},
                  {"reason", dead.empty() ? "time_limit" : "elimination"},
                  {"track", course_id()},
                  {"bots", bot_count},
                  {"difficulty", difficulty},
                  {"telemetry_version", std::string(defense_ledger.version())},
                  {"metric", duel ? "survival_seconds" : "distance_m"},
                  {"players", player_rows(timed_out)},
                  {"tick", frame}});
}

void FugitifMatch::finish(const Record& value) {
    if (!result.empty() || phase == MatchPhase::Finished) return;
    defense_ledger.close();
    result = value;
    if (!network) result["pilots"] = pilots.public_roster();
    hand_off();
    ++result_revision;
    phase = MatchPhase::Finished;
    sync_motion_freeze();
    finished.emit(result);
}

void FugitifMatch::hand_off() {
    if (!authority || network) return;
    const bool complete = records::get_text(result, "status") == "finished" && last_round;
    const Record context{{"track", course_id()},
                         {"ruleset", std::string(cfg::RULESET) + ":" + std::string(UsefulDistance::VERSION)},
                         {"difficulty", difficulty},
                         {"vehicle", 0},
                         {"humans", rig_count()},
                         {"bots", bot_count}};
    for (int slot = 0; slot < rig_count(); ++slot) {
        Record envelope = pilots.prepare_result(result, slot, cfg::MODE_ID, cfg::RULESET, true);
        if (envelope["ok"] != true) continue;  // a guest seat, or a result not of this match
        RoundResult round(records::get_text(envelope, "profile_id"), std::string(cfg::MODE_ID), records::get_text(envelope, "event_id"),
                          "solo");
        round.season = season_binding;
        round.career = career_result::stamp(series_id.empty() ? session_id : series_id, std::to_string(round_number), complete,
                                            context);
        round.facts = std::move(envelope);
        // The writer records the statistics, checks the result and credits an event id once.
        progression_previews[slot] = shared_writer::commit(round);
    }
}

void FugitifMatch::abort(const std::string& why, int abandoned_slot) {
    finish(Record{{"id", session_id},
                  {"ruleset", std::string(cfg::RULESET)},
                  {"mode", std::string(cfg::MODE_ID)},
                  {"variant", duel ? "duel" : "solo"},
                  {"track", course_id()},
                  {"bots", bot_count},
                  {"difficulty", difficulty},
                  {"telemetry_version", std::string(defense_ledger.version())},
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
    if (!snapshot.ok()) return Result<bool>::failure(snapshot.reason());
    return snapshot.value().apply(*this);
}

void FugitifMatch::thaw_for_restore() {
    frozen_motion_.clear();
    for (RigidBody3D* body : all_bodies()) body->set_freeze_enabled(false);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        drives[i]->reset();
        recoveries[i] = Recovery();
        defense_observer.reset_bot(static_cast<int>(i));
        defense_ledger.invalidate_bot(static_cast<int>(i));
    }
    ejection_trackers = {};
    for (auto& queued : input_queues) queued.reset();
}

void FugitifMatch::settle_after_restore() {
    for (auto& context : contexts) context->refresh();
    sync_motion_freeze();
}

}  // namespace velkstra::game
