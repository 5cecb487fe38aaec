/*
 * Builds the arena and its cars, then carries a round from countdown to result one fixed step at a
 * time. Starting a round empties the per-slot arrays and refills them side by side, so one slot
 * index finds a car's body, drive, bot, saved velocities and roster entry. A racing step copies
 * the bodies into plain car values, lets combat judge them against the velocities saved one step
 * earlier, then drives the cars and saves new velocities. The deadline and the finish are handled
 * last. With authoritative off that loop does nothing, and the clock and result can be handed in
 * instead.
 */
#include "game/coliseum/arena_match.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/core/hash.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/coliseum/bot_looks.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/coliseum_preparation.hpp"
#include "game/coliseum/coliseum_snapshot.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/store/season_transaction.hpp"
#include "game/vehicles/driving_sensitivity.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/vehicles/vehicle_factory.hpp"

namespace velkstra::game {

namespace cfg = coliseum_config;

namespace {

// Takes the low eight bits of one draw per byte and writes two digits for it, so 0xA7 gives "a7"
// and 12 bytes give 24 characters.
std::string hex_from(RandomGenerator& rng, int bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t b = rng.randi() & 0xFFu;
        out += DIGITS[b >> 4];
        out += DIGITS[b & 0xF];
    }
    return out;
}

bool finite(const Vector3& v) { return v.is_finite(); }

}  // namespace

ArenaMatch::ArenaMatch(std::string name) : MatchCore(std::move(name)) {}

ArenaMatch::~ArenaMatch() = default;

std::vector<int> ArenaMatch::available_counts() const {
    if (setup_.online || !setup_.online_roster.empty()) return {cfg::COUNTS.begin(), cfg::COUNTS.end()};
    return {cfg::SOLO_COUNTS.begin(), cfg::SOLO_COUNTS.end()};
}

void ArenaMatch::enter_tree() {
    // Guarded by the pointer, so entering the tree again neither builds a second arena nor emits
    // world_built twice.
    if (!arena_) {
        arena_ = emplace_child<Node3D>("Coliseum");
        world_.arena = arena_;
        world_.surface = setup_.surface;
        coliseum_world::build(world_);
        world_built_ = true;
        world_built.emit();
    }
    const auto counts = available_counts();
    // start_match refuses a count that is not listed, so an unlisted one falls back to 8 before
    // the start is tried.
    if (std::find(counts.begin(), counts.end(), setup_.count) == counts.end()) setup_.count = 8;
    if (setup_.auto_player || launched_from_menus()) start_match(setup_.count, setup_.selected_model);
}

// Validation comes first, so a rejected record leaves the setup and the earlier preparation as
// they were. Accepting one only stores values; the round begins with start_match.
bool ArenaMatch::prepare(const Record& value) {
    if (!coliseum_launch::valid(value)) return false;
    ColiseumPreparation kept;
    kept.profile = records::get_record(value, "profile");
    kept.ledger = records::get_record(value, "ledger");
    if (value.contains("weekly_local") && value["weekly_local"].is_object()) kept.weekly_ticket = value["weekly_local"];
    kept.rounds = static_cast<int>(records::get_int(value, "rounds", 1));
    setup_.count = static_cast<int>(records::get_int(value, "count", 8));
    setup_.selected_model = static_cast<int>(records::get_int(kept.profile, "vehicle", 0));
    preparation_ = std::move(kept);
    setup_.surface = coliseum_launch::clean_surface(records::get_text(value, "surface", "earth"));
    setup_.bot_difficulty = static_cast<int>(records::get_int_clamped(value, "difficulty", 1, 0, 2));
    setup_.bot_levels.clear();
    const Record levels = records::get_list(value, "bot_levels");
    // The list is taken whole or not at all. With a count of 8 it needs eight integers from 0 to
    // 2; seven entries, or a single 3 among them, leave bot_levels empty, and build_cars then sets
    // no override.
    bool levels_ok = static_cast<int>(levels.size()) == setup_.count;
    for (const Record& l : levels) {
        const auto v = records::as_integer(l);
        if (!v || *v < 0 || *v > 2) levels_ok = false;
    }
    if (levels_ok)
        for (const Record& l : levels) setup_.bot_levels.push_back(static_cast<int>(*records::as_integer(l)));
    return true;
}

// The surface name is kept in the setup, which the round's rules read, and in the world, which the
// arena builder reads, so both must change together. Before the arena exists the name is only
// stored, and enter_tree builds with it.
bool ArenaMatch::select_surface(const std::string& value) {
    if (!menu_is_open_ || !cfg::valid_surface(value)) return false;
    setup_.surface = value;
    world_.surface = value;
    if (world_built_) {
        coliseum_world::update_surface(world_);
        surface_changed.emit();
    }
    promontoire_motion_.reset();
    return true;
}

double ArenaMatch::deadline() const { return cfg::MATCH_SECONDS + (combat_.overtime ? cfg::OVERTIME_SECONDS : 0.0); }

// Rounds up, so 12.3 s left shows 13 and zero appears only at the deadline. The tiny subtraction
// absorbs summing error: 12.0000000001 shows 12 instead of 13.
int ArenaMatch::remaining_seconds() const {
    return static_cast<int>(std::ceil(std::max(0.0, deadline() - elapsed_seconds_) - 1e-9));
}

double ArenaMatch::player_maximum() const { return combat_.maximum.empty() ? 0.0 : combat_.maximum[0]; }

// These containers are cleared together because build_cars appends to them slot by slot. One left
// filled would shift its entries against the others.
void ArenaMatch::clear_round() {
    cars_.clear(retired_);
    cars_list_.clear();
    bots_.clear();
    previous_.clear();
    combat_angular_.clear();
    removed_.clear();
    roster_.clear();
    pilot_roster_ = Record::array();
    models_used_.clear();
    paints_.clear();
    distances_.clear();
}

// The refusals come before the first change of state, so a false return leaves the current round
// untouched.
bool ArenaMatch::start_match(int total, int model, bool continuing) {
    const auto counts = available_counts();
    if (std::find(counts.begin(), counts.end(), total) == counts.end()) return false;
    if (model < 0 || model >= vehicle_catalog::COUNT) return false;
    const bool offline = !setup_.online && setup_.online_roster.empty();
    // Offline the pilot must have earned the model or hold a local loan. A round with online set
    // or with a roster skips this question.
    if (offline && !vehicle_trials::available(model) && !(preparation_ && coliseum_launch::local_loan(*preparation_))) return false;
    if (preparation_ && model != records::get_int(preparation_->profile, "vehicle", -1)) return false;
    if (!continuing) {
        series_.configure(preparation_ ? preparation_->rounds : 1);
        ++series_made_;
        // With a match seed the ids can be reproduced: seed 2 and series_made_ at 1 seed the
        // series generator with 2 * 7919 + 1 = 15839. The id is settled before build_cars, which
        // passes it to the bots' looks; a continuing round keeps it and so passes the same one.
        if (setup_.match_seed != 0) {
            RandomGenerator seeded(setup_.match_seed * 7919 + series_made_);
            series_.id = hex_from(seeded, 12);
        }
    }
    season_binding_ = season_transaction::capture();
    setup_.count = total;
    setup_.selected_model = model;
    const std::string owner = preparation_ ? records::get_text(preparation_->profile, "profile_id", "lab") : "lab";
    if (setup_.match_seed != 0) {
        // The series number enters the seed so that rounds of one series get different seeds. Seed
        // 2, first series, round 1 gives 62 + 1000 + 1 = 1063.
        RandomGenerator round_rng(setup_.match_seed * 31 + series_made_ * 1000 + static_cast<std::uint64_t>(series_.number));
        match_id_ = "coliseum:" + owner + ":" + hex_from(round_rng, 16);
    } else {
        match_id_ = "coliseum:" + owner + ":" + random::secure_hex(16);
    }
    // Bot variety: plain for a weekly-bound online match and for a weekly attempt whose preset
    // does not ask for varied bots; a varied weekly attempt meets the same bots every attempt.
    const Record weekly = weekly_ticket();
    const Record preset = records::get_record(weekly, "preset");
    varied_bots_ = !setup_.online_options.contains("weekly") &&
                  (weekly.is_null() || records::get_text(preset, "bot_policy") == "arena-varied-v1");
    // By default the bots' seed text is the match id, which is drawn anew for a round, so varied
    // bots change between rounds. build_cars hashes whatever text is left here.
    bot_seed_text_ = match_id_;
    if (varied_bots_ && !weekly.is_null())
        bot_seed_text_ = std::to_string(records::get_int(preset, "seed", 0)) + ":" + records::get_text(weekly, "ticket");
    // The order matters from here: the old round is emptied, build_cars fills models_used_, and
    // combat is then set up from that list with one entry per slot.
    clear_round();
    build_cars();
    combat_.setup(models_used_);
    promontoire_motion_.reset();
    menu_is_open_ = false;
    paused_ = false;
    phase_ = MatchPhase::Countdown;
    countdown_left_ = COUNTDOWN_SECONDS;
    elapsed_seconds_ = 0.0;
    racing_steps_ = 0;
    spectated_ = 0;
    round_started.emit();
    return true;
}

// Works only from a finished round. The result is captured before the series advances; if another
// round remains it starts under the same series id, otherwise a new series is configured with the
// same count and model.
bool ArenaMatch::continue_series() {
    if (phase_ != MatchPhase::Finished) return false;
    series_.capture(combat_);
    if (series_.advance()) return start_match(setup_.count, setup_.selected_model, true);
    return start_match(setup_.count, setup_.selected_model, false);
}

// Slot 0 is the player and slot i takes looks[i - 1]. A roster member then overrides the model,
// the name and, if it carries one, the paint.
void ArenaMatch::build_cars() {
    const std::string player_name =
        preparation_ ? records::get_text(preparation_->profile, "name", "Pilote") : (setup_.locale.rfind("en", 0) == 0 ? "YOU" : "TOI");
    // Asks for one look fewer than there are cars, since the player needs none. Online the choice
    // of models is online_models(); offline it is the whole catalogue, ids 0 to COUNT - 1.
    const Record looks = bot_looks::roster(series_.id, setup_.count - 1, player_name,
                                           setup_.online || !setup_.online_roster.empty() ? vehicle_catalog::online_models() : [] {
                                               std::vector<int> all;
                                               for (int i = 0; i < vehicle_catalog::COUNT; ++i) all.push_back(i);
                                               return all;
                                           }());
    const std::uint64_t bot_seed = hash::string_hash(bot_seed_text_);
    const Record weekly = weekly_ticket();
    const Record preset = records::get_record(weekly, "preset");
    for (int i = 0; i < setup_.count; ++i) {
        Record look = i == 0 ? Record::object() : looks[i - 1];
        if (i > 0 && !weekly.is_null()) {
            // A weekly attempt's bots drive the preset's cars.
            const Record bot_vehicles = records::get_list(preset, "bot_vehicles");
            // Slot 3 reads entry 2. A missing, non-integer or out-of-range entry leaves the
            // vehicle the look already had.
            const auto v = i - 1 < static_cast<int>(bot_vehicles.size()) ? records::as_integer(bot_vehicles[i - 1]) : std::nullopt;
            if (v && *v >= 0 && *v < vehicle_catalog::COUNT) look["vehicle"] = static_cast<int>(*v);
        }
        // A roster shorter than the count, or an entry that is not an object, gives a null member,
        // and the slot keeps its player or bot values.
        const Record member = i < static_cast<int>(setup_.online_roster.size()) && setup_.online_roster[i].is_object() ? setup_.online_roster[i]
                                                                                                            : Record();
        int model = i == 0 ? setup_.selected_model : static_cast<int>(records::get_int(look, "vehicle", 0));
        std::string name = i == 0 ? player_name : records::get_text(look, "name", "IA");
        if (!member.is_null()) {
            // A member drives its own car under its own name; a model a peer cannot have is 0.
            model = vehicle_trials::network_model(static_cast<int>(records::get_int(member, "vehicle", 0)));
            name = records::get_text(member, "name", name);
        }
        std::unique_ptr<VehicleBody> made = vehicle_factory::create_vehicle_body(model, "Gladiator" + std::to_string(i));
        // classify reads this mark back to turn a touched body into a slot number.
        made->set_meta("coliseum_slot", i);
        made->set_max_contacts_reported(MAX_CONTACTS);
        const auto& shape = vehicle_colliders::vehicle(model);
        vehicle_colliders::add_colliders(*made, shape.colliders);
        for (const auto& [key, value] : shape.metas.items()) made->set_meta(key, value);
        VehicleParts wheels;
        for (std::size_t w = 0; w < shape.wheels.size(); ++w) {
            auto* pivot = made->emplace_child<Node3D>(vehicle_colliders::WHEEL_NAMES[w]);
            pivot->set_position(shape.wheels[w].center);
            pivot->emplace_child<Node3D>("Roll");
            wheels.wheels.push_back(pivot);
            // Wheels 0 and 2 are the ones handed over as fronts, so the order of shape.wheels
            // carries meaning.
            if (w == 0 || w == 2) wheels.fronts.push_back(pivot);
        }
        const Record profile = preparation_ ? preparation_->profile : Record::object();
        std::string paint_color =
            i == 0 ? (preparation_ ? std::string(car_paint::COLORS[car_paint::index_of(profile.value("paint", Record()))])
                                  : std::string(car_paint::COLORS[0]))
                   : records::get_text(look, "paint_color", std::string(car_paint::COLORS[0]));
        if (!member.is_null() && member.contains("paint"))
            paint_color = std::string(car_paint::COLORS[car_paint::index_of(member["paint"])]);
        Record card = !member.is_null() ? member
                    : i == 0 ? (preparation_ ? profile
                                            : Record{{"name", name}, {"bot", false}, {"vehicle", model}, {"number", 1}, {"paint_color", paint_color}})
                             : look;
        // Ownership leaves made here; from this line on the car is reached through body.
        VehicleBody* body = add(std::move(made));
        body->set_global_transform(cfg::spawn_pose(i, setup_.count));
        body->set_linear_velocity({});
        body->set_angular_velocity({});
        // The car waits frozen at its spawn until the countdown in step_round releases it.
        body->set_freeze_enabled(true);
        cars_list_.push_back(body);
        cars_.add(body, wheels);
        previous_.emplace_back();
        combat_angular_.emplace_back();
        removed_.push_back(false);
        models_used_.push_back(model);
        paints_.push_back(paint_color);
        roster_.push_back(name);
        pilot_roster_.push_back(card);
        ColiseumBot bot(i);
        // Adds (slot + 1) primes to the hash of the seed text: slot 0 adds one, slot 2 adds three.
        // Slots get separate seeds, while the same text gives the same set again. Overflow wraps,
        // as unsigned arithmetic does.
        if (varied_bots_)
            bot.configure(bot_seed + static_cast<std::uint64_t>(i + 1) * BOT_SEED_PRIME, cfg::spawn_pose(i, setup_.count).origin, setup_.surface);
        // The levels are indexed by slot, so entry 0 goes to the bot that stands behind the
        // player's car, not to the first opponent.
        if (i < static_cast<int>(setup_.bot_levels.size())) bot.difficulty_override = setup_.bot_levels[i];
        bots_.push_back(std::move(bot));
        // The bot is given the address of a member, which step_round fills before asking for
        // inputs and empties afterwards, so a new step needs no new call here.
        bots_.back().watch(&bot_view_);
    }
    distances_.assign(setup_.count, 0.0);
}

const std::vector<RigidBody3D*>& ArenaMatch::competitors() const {
    return keep_competitors(competitors_, [this](auto&& emit) {
        for (VehicleBody* body : cars_list_) emit(body);
    });
}
const CollisionObject3D* ArenaMatch::ground() const { return world_.ground; }
int ArenaMatch::track_id() const { return cfg::track_id(setup_.surface); }
// Null while the match is outside a scene tree, so a caller must test it.
PhysicsWorld* ArenaMatch::physics() const { return tree() ? &tree()->service<PhysicsWorld>() : nullptr; }
SurfaceSample ArenaMatch::surface_at(const Vector3&) const { return cfg::surface_at(setup_.surface); }

// Tests run in order: the boundary mark, the ground, a car of this round, then another body that
// carries a model. What matches none of them stays none, with its impulse and points still filled
// in.
ArenaContact ArenaMatch::classify(const ContactSample& sample, const VehicleBody& self, GroundParts& ground) const {
    ArenaContact c;
    c.impulse = sample.impulse;
    c.point = sample.point;
    c.self_point = sample.self_point;
    c.normal = sample.normal;
    // A zero or non-finite normal gives no direction, so the flag tells the rules not to use it.
    c.has_normal = finite(sample.normal) && sample.normal.length_squared() > 0.0f;
    c.wheel = sample.wheel;
    c.shape = sample.shape;
    const CollisionObject3D* other = sample.other.get();
    if (!other || other->is_queued_for_deletion()) return c;
    if (other->has_meta(coliseum_world::BOUNDARY_MARK)) {
        c.other = ContactOther::boundary;
        return c;
    }
    if (other == world_.ground) {
        c.other = ContactOther::ground;
        if (ground.promontoire) {
            const int index = sample.other_shape;
            // The shape list is fetched at the first ground contact that needs it and then shared
            // by the remaining contacts of the step through the caller's GroundParts.
            if (!ground.shapes_listed) {
                ground.shapes = other->shape_nodes();
                ground.shapes_listed = true;
            }
            // An index outside the list gives no shape, and the contact stays plain ground.
            const CollisionShape3D* shape =
                index >= 0 && index < static_cast<int>(ground.shapes.size()) ? ground.shapes[static_cast<std::size_t>(index)] : nullptr;
            if (shape) {
                const std::string& name = shape->name();
                for (int k = 0; k < promontoire::WALL_SHAPES; ++k)
                    if (name == "PromontoireCollider" + std::to_string(k)) c.other = ContactOther::promontoire_wall;
            }
        }
        return c;
    }
    if (other->has_meta("coliseum_slot")) {
        const auto slot = records::as_integer(other->get_meta("coliseum_slot"));
        // The mark alone is not enough: the body must also be the one now listed at that slot. A
        // car left from an earlier round and marked 3 fails the pointer comparison and falls
        // through to the vehicle test below.
        if (slot && *slot >= 0 && *slot < static_cast<std::int64_t>(cars_list_.size()) && cars_list_[*slot] == other && other != &self) {
            c.other = ContactOther::car;
            c.other_slot = static_cast<int>(*slot);
            return c;
        }
    }
    if (other->has_meta(vehicle_metas::MODEL)) c.other = ContactOther::vehicle;
    return c;
}

// Gives one entry per slot, in slot order. An eliminated car keeps its entry and only loses its
// contacts, so the rules can go on indexing by slot.
std::vector<ArenaCar> ArenaMatch::arena_cars() const {
    std::vector<ArenaCar> out;
    out.reserve(cars_list_.size());
    // Looked up once for every contact of the step: nothing below adds or removes the ground's parts.
    GroundParts ground;
    ground.promontoire = world_.ground && world_.ground->find_child("Promontoire", false);
    for (std::size_t i = 0; i < cars_list_.size(); ++i) {
        const VehicleBody& body = *cars_list_[i];
        ArenaCar car;
        car.slot = static_cast<int>(i);
        car.model = models_used_[i];
        car.roof_height = vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
        car.mass = body.mass();
        const Transform3D pose = body.global_transform();
        // ArenaCar turns world directions into local ones with xform_inv, which inverts only a
        // pure rotation, so scale and drift are removed here.
        car.basis = pose.basis.orthonormalized();
        car.position = pose.origin;
        car.center_of_mass = body.center_of_mass_world();
        car.velocity = body.linear_velocity();
        car.angular_velocity = body.angular_velocity();
        car.combat_angular = combat_angular_[i];
        if (!removed_[i]) {
            // The contacts of the physics step that followed the recording of `previous`, not the
            // car's `contact_samples` (taken while the engine integrated that step, so a step
            // older): paired with the velocities the cars had after the crash, a hit at 24 m/s
            // read as a closing speed of nothing.
            const std::vector<ContactSample> samples = body.samples_of_last_step();
            car.contacts.reserve(samples.size());
            for (const ContactSample& s : samples) car.contacts.push_back(classify(s, body, ground));
        }
        out.push_back(std::move(car));
    }
    return out;
}

// With a roster, a member's own profile decides and other slots get the fixed value. Without one,
// only slot 0 with a preparation has a personal setting.
double ArenaMatch::sensitivity(int slot) const {
    if (!setup_.online_roster.empty()) {
        const bool member = slot >= 0 && slot < static_cast<int>(setup_.online_roster.size()) && setup_.online_roster[slot].is_object();
        return member ? driving_sensitivity::for_profile(setup_.online_roster[slot]) : driving_sensitivity::FIXED;
    }
    if (slot == 0 && preparation_) return driving_sensitivity::for_profile(preparation_->profile);
    return driving_sensitivity::FIXED;
}

// An input source attached to the car comes first and the slot's bot fills in when it has nothing.
// auto_player skips the source for slot 0, so its bot drives. Both are asked for the same racing
// step, and neutral input remains if neither answers.
SlotInput ArenaMatch::input_for(int slot) {
    if (!(slot == 0 && setup_.auto_player))
        if (const auto input = cars_.read_input(slot, racing_steps_)) return *input;
    return bots_[slot].read(racing_steps_).value_or(SlotInput{});
}

void ArenaMatch::set_up(ArenaSetup setup) { setup_ = std::move(setup); }

// The cars stay built but frozen, and the open menu stops step_round and lets select_surface work
// again.
void ArenaMatch::return_to_menu() {
    paused_ = false;
    menu_is_open_ = true;
    phase_ = MatchPhase::Idle;
    for (VehicleBody* car : cars_list_) car->set_freeze_enabled(true);
}

void ArenaMatch::take_clock(double elapsed, double countdown, MatchPhase phase) {
    elapsed_seconds_ = elapsed;
    countdown_left_ = countdown;
    phase_ = phase;
}

void ArenaMatch::mark_finished() {
    phase_ = MatchPhase::Finished;
    for (VehicleBody* car : cars_list_) car->set_freeze_enabled(true);
}

// Takes over a result decided elsewhere. A combat state with a different number of cars is ignored
// because its slots would not match the bodies here, but the round still finishes and the series
// is still updated.
void ArenaMatch::close_from_host(Combat combat, int series_total, int series_number, std::vector<Record> earlier_rounds) {
    if (combat.count() == static_cast<int>(cars_list_.size())) {
        // The local shields are copied into the incoming state before it replaces combat_; the
        // other way round they would be lost.
        combat.shields = combat_.shields;
        combat_ = std::move(combat);
    }
    mark_finished();
    // Starts from a copy of the local series, so fields other than these three, such as the id,
    // keep their local values.
    ColiseumSeries told = series_;
    told.total = series_total;
    told.number = series_number;
    told.results = std::move(earlier_rounds);
    take_series(std::move(told));
    // As at the end of a local round: the listeners (the results music, the labels, the
    // controls, the sprays) hear of it.
    finished.emit(combat_.winner);
}

// The player's name is held in the roster and again in the slot 0 card, so both change. Before
// cars are built there is nothing to rename.
void ArenaMatch::rename_player(const std::string& name) {
    if (roster_.empty()) return;
    roster_[0] = name;
    if (!pilot_roster_.empty() && pilot_roster_[0].is_object()) pilot_roster_[0]["name"] = name;
}

// Without a preparation there is nowhere to keep the ledger, and it is dropped.
void ArenaMatch::take_ledger(Record ledger) {
    if (preparation_) preparation_->ledger = std::move(ledger);
}

// A null record means that no weekly attempt is running; the callers test for exactly that.
Record ArenaMatch::weekly_ticket() const {
    return preparation_ ? preparation_->weekly_ticket : Record();
}

void ArenaMatch::show_car_out(int slot) {
    if (slot < 0 || slot >= static_cast<int>(cars_list_.size())) return;
    car_out.emit(slot);
}

double ArenaMatch::floor_height(const Vector3& at) const {
    if (setup_.surface == "dune") return dunes::height_at(at);
    if (setup_.surface == "promontoire") return promontoire::height_at(at);
    return 0.0;
}

// An empty wheel list is refused, so the drive keeps the pivots it has.
void ArenaMatch::fit_wheels(int slot, VehicleParts parts) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= cars_.size() || parts.wheels.empty()) return;
    VehicleDrive& drive = *drives[static_cast<std::size_t>(slot)];
    drive.wheels = std::move(parts.wheels);
    drive.fronts = std::move(parts.fronts);
}

void ArenaMatch::animate_car(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= std::min(cars_.size(), cars_list_.size())) return;
    const auto u = static_cast<std::size_t>(slot);
    drives[u]->animate(*cars_list_[u]);
}

// The body stays in cars_list_, hidden and without collisions, because removing it would renumber
// the later slots. The removed_ flag keeps step_round from doing this twice and makes arena_cars
// skip its contacts.
void ArenaMatch::eliminate_car(int slot) {
    removed_[slot] = true;
    // Emitted while the body is still visible and collidable, so listeners find the car as it was
    // when it went out.
    show_car_out(slot);
    VehicleBody* body = cars_list_[slot];
    body->set_collision_layer(0);
    body->set_collision_mask(0);
    body->set_freeze_enabled(true);
    body->set_linear_velocity({});
    body->set_angular_velocity({});
    body->contact_samples.clear();
    body->hide();
}

// Moves the car to its own spawn and drops what described the place it left: contacts, drive
// state, promontoire tracking and saved velocities. Its health is not touched.
void ArenaMatch::respawn(int slot) {
    VehicleBody* body = cars_list_[slot];
    body->set_global_transform(cfg::spawn_pose(slot, setup_.count));
    body->set_linear_velocity({});
    body->set_angular_velocity({});
    body->contact_samples.clear();
    drives[slot]->reset();
    promontoire_motion_.reset(slot);
    previous_[slot] = {};
    combat_angular_[slot] = {};
}

// Advances the round by one fixed step in a set order: clock, distances, combat on a common view
// of the cars, driving, then deadline and finish.
void ArenaMatch::step_round(double dt) {
    // A weekly attempt keeps running while its pause panel shows.
    const bool held = paused_ && weekly_ticket().is_null();
    // This return comes before the countdown and the elapsed time move, so a held or finished
    // round stops its clock along with its rules.
    if (!setup_.authoritative || menu_is_open_ || held || phase_ == MatchPhase::Finished || phase_ == MatchPhase::Idle || cars_list_.empty()) return;
    if (countdown_left_ > 0.0) {
        countdown_left_ = std::max(0.0, countdown_left_ - dt);
        // The step that ends the countdown only releases the cars; the first racing step is the
        // next call.
        if (countdown_left_ <= 0.0) {
            phase_ = MatchPhase::Racing;
            for (VehicleBody* body : cars_list_) body->set_freeze_enabled(false);
        }
        return;
    }
    ++racing_steps_;
    const double limit = deadline();
    // The step that reaches the deadline lands exactly on it: summed sixtieths fall a hair short
    // of 90 s, which would start overtime one step late on a step of almost nothing.
    if (elapsed_seconds_ + dt >= limit - 1e-6) {
        // The rest of the step uses the shortened dt: at 89.99 s of 90, a step of 0.0167 s counts
        // as 0.01 s.
        dt = std::max(0.0, limit - elapsed_seconds_);
        elapsed_seconds_ = limit;
    } else {
        elapsed_seconds_ += dt;
    }
    const int n = static_cast<int>(cars_list_.size());
    for (int i = 0; i < n; ++i) {
        if (!combat_.is_alive(i)) continue;
        const double speed = cars_list_[i]->linear_velocity().length();
        // A non-finite speed adds nothing, and speed is capped at 40: a car thrown at 60 m/s adds
        // 40/60, about 0.67 m, in a sixtieth of a second.
        if (std::isfinite(speed)) distances_[i] += std::min(speed, 40.0) * dt;
    }
    // The view is taken before a car is driven or respawned in this step, so the rules judge all
    // the cars at the same moment.
    std::vector<ArenaCar> view = arena_cars();
    std::vector<ImpactEvent> falls;
    // Falls are worked out before combat because combat takes them as an input, and from the
    // health as it stood before this step's damage.
    if (setup_.surface == "promontoire") falls = promontoire_motion_.events(view, previous_, combat_.health, dt);
    const std::vector<ImpactEvent> events = combat_.step(view, previous_, dt, falls);
    if (!events.empty()) impact.emit(events);

    std::vector<double> limits(n, 0.0);
    for (int i = 0; i < n; ++i) {
        const double top = vehicle_metas::real(cars_list_[i]->meta(), vehicle_metas::TOP_SPEED, 14.5);
        limits[i] = top * (drives[i]->round_boost.active() ? RoundBoost::SPEED_MULTIPLIER : 1.0);
    }
    // What the bots decide on this step; they read nothing of it once the step is over.
    bot_view_ = BotView{&view, &combat_.health, setup_.surface, setup_.bot_difficulty, &limits, &combat_.shields, dt};
    for (int i = 0; i < n; ++i) {
        VehicleBody& body = *cars_list_[i];
        // Combat has already run, so a car destroyed in this step is taken out here, before its
        // input is read.
        if (!combat_.is_alive(i)) {
            if (!removed_[i]) eliminate_car(i);
            continue;
        }
        const Vector3 at = body.global_transform().origin;
        // Finiteness needs its own test, because a NaN height compares false with -3 and would not
        // count as fallen.
        if (!finite(at) || at.y < -3.0f || !cfg::inside(at, -2.0)) {
            respawn(i);
        }
        // A recovery that reports true restarts the drive and the promontoire tracking, as a
        // respawn does, so neither carries on from the state before it.
        if (recoveries[i].step(body, *this, dt)) {
            drives[i]->reset();
            promontoire_motion_.reset(i);
        }
        const SlotInput input = input_for(i);
        const DriveInput& command = input.drive;
        combat_.shields[i].request(input.shield_serial, combat_.is_alive(i));
        // A boost request is allowed only with the gas pressed and the brake released; both pedals
        // together do not qualify.
        drives[i]->round_boost.request(input.boost_serial, command.gas && !command.brake && combat_.is_alive(i));
        drives[i]->step(body, *this, command.gas, command.brake, command.steer, sensitivity(i), dt);
        if (setup_.surface == "promontoire") {
            // The 0.35 test on the car's up axis holds while it leans less than about 69.5 degrees
            // from vertical.
            const Vector3 push = PromontoireMotion::descent_acceleration(
                body.global_transform().origin, body.linear_velocity(), drives[i]->grounded, body.global_transform().basis.y().y > 0.35f,
                command.gas, command.brake, vehicle_metas::real(body.meta(), vehicle_metas::TOP_SPEED, 14.5),
                drives[i]->round_boost.active());
            // An acceleration becomes an impulse through mass and dt: 3 m/s² on 1000 kg over 1/60
            // s is 50 N·s, or 0.05 m/s whatever the mass.
            if (push.length_squared() > 0.0f) body.apply_central_impulse(push * static_cast<float>(body.mass() * dt));
        }
        const Vector3 v = body.linear_velocity();
        const Vector3 w = body.angular_velocity();
        // Saved after driving and before the next physics step, so the next combat pass sees the
        // speed the car had going into a crash. Non-finite values are stored as zero, which keeps
        // them out of the impact rules.
        previous_[i] = finite(v) ? v : Vector3();
        combat_angular_[i] = finite(w) ? w : Vector3();
    }
    // view and limits are locals of this call, so the pointers to them are dropped before they can
    // dangle.
    bot_view_ = BotView{};
    // The deadline step set the elapsed time to exactly limit, so this comparison holds on it. The
    // first time it opens overtime, which moves deadline() further out; the second time combat
    // settles the round at the limit.
    if (elapsed_seconds_ >= limit) {
        if (combat_.overtime) {
            combat_.finish_at_limit();
        } else {
            combat_.begin_overtime();
        }
    }
    // Listeners hear of the deciding step before finished is emitted for the same step.
    stepped.emit(dt);
    follow_living();
    if (combat_.decided()) finish_round();
}

// The view stays on its car while that car lives, then jumps to the first living slot. With no car
// left it stays where it was.
void ArenaMatch::follow_living() {
    if (combat_.is_alive(spectated_)) return;
    const auto left = combat_.alive();
    if (!left.empty()) spectated_ = left.front();
}

// The series takes the result, and the phase changes, before the weekly result is built and
// finished is emitted, so both see a closed round.
void ArenaMatch::finish_round() {
    series_.capture(combat_);
    phase_ = MatchPhase::Finished;
    if (!weekly_ticket().is_null()) {
        if (coliseum_launch::WeeklyService* weekly = coliseum_launch::weekly_service())
            weekly->hand_result(coliseum_launch::weekly_result(*this, false));
        // A weekly attempt runs on behind its pause panel and can end there, so the pause is
        // lifted with the result.
        paused_ = false;
    }
    for (VehicleBody* body : cars_list_) body->set_freeze_enabled(true);
    finished.emit(combat_.winner);
}

Record ArenaMatch::to_record() const { return ColiseumSnapshot::capture(*this).to_record(); }

// A record that cannot be read returns its reason before apply is reached, so the match stays as
// it was.
Result<bool> ArenaMatch::restore(const Record& record) {
    const Result<ColiseumSnapshot> snapshot = ColiseumSnapshot::from_record(record);
    if (!snapshot.ok()) return Result<bool>::failure(snapshot.reason());
    return snapshot.value().apply(*this);
}

}  // namespace velkstra::game
