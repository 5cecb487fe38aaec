/*
 * Builds a match, resets it between rounds and answers the questions the bots, the truck director
 * and the deck tests ask about it. start_game draws the match id, cleans the profile, rebuilds the
 * world and the cars, then calls reset_round, which next_round uses again on the same cars. The
 * car table ties everything together: slot order comes from the order cars are added, and bodies
 * are looked up in it for their drive, bot and hold. The scene queries keep poses, deck verdicts
 * and lists in mutable buffers, so a returned reference shows shared storage that a later call
 * refills.
 */
#include "game/round/king_round.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/node_cast.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/trailer/deck_occupancy.hpp"
#include "game/round/driver_profile.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/dressing/bot_appearance.hpp"
#include "game/dressing/bot_names.hpp"
#include "game/core/settings_writer.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/vehicles/driving_sensitivity.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/vehicles/vehicle_factory.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

KingRound::KingRound(std::string name) : MatchCore(std::move(name)) {
    // Gives the profile its keys before any match starts. The grid generator is randomised here
    // and stays so until start_game finds a match seed.
    active_profile_ = driver_profile::defaults();
    grid_rng_.randomize();
}

KingRound::~KingRound() = default;

Node3D& KingRound::make_arena() {
    // Made once and kept for later matches: start_game empties this node instead of replacing it,
    // so a pointer to it stays good from match to match.
    if (!arena_) arena_ = add(std::make_unique<Node3D>("Circuit"));
    return *arena_;
}

void KingRound::set_world(StaticBody3D* ground, std::vector<StaticBody3D*> solids) {
    ground_body_ = ground;
    solid_objects_ = std::move(solids);
}

void KingRound::set_rig(AnimatableBody3D* truck, AnimatableBody3D* trailer, std::vector<Node3D*> wheels) {
    truck_body_ = truck;
    trailer_body_ = trailer;
    trailer_wheels_ = std::move(wheels);
}

// --- cars ---

VehicleDrive& KingRound::player_drive() {
    // Without a car in slot 0 the idle drive stands in, so callers such as drop_inputs can write
    // steering with no check of their own.
    MatchCar* own = cars_.at(0);
    return own ? own->drive : idle_drive_;
}

const VehicleDrive& KingRound::player_drive() const { return const_cast<KingRound*>(this)->player_drive(); }

std::vector<KingBot*> KingRound::opponents() const {
    std::vector<KingBot*> out;
    // Starts at 1 because a driver in slot 0 is no opponent; seat_driver returns that one.
    for (std::size_t i = 1; i < cars_.size(); ++i)
        if (KingBot* bot = cars_.at(i)->bot.get()) out.push_back(bot);
    return out;
}

KingBot* KingRound::seat_driver() const {
    const MatchCar* own = cars_.at(0);
    return own ? own->bot.get() : nullptr;
}

void KingRound::mark_taking_part() {
    // Slot i carries bot i - 1. With an opponent_count_ of 3, slots 1 to 3 take part and slots 4
    // and 5 do not; slot 0 is left as it is.
    for (std::size_t i = 1; i < cars_.size(); ++i) cars_.at(i)->taking_part = static_cast<int>(i) - 1 < opponent_count_;
}

std::optional<double> KingRound::road_station(const RigidBody3D& body) const {
    const MatchCar* c = cars_.find(&body);
    return c ? c->road_station : std::nullopt;
}

// --- profile ---

bool KingRound::weekly_challenge_active() const { return local_challenge_.is_object() && !local_challenge_.empty(); }

void KingRound::configure_profile(const Record& profile) {
    // Later lines read keys such as vehicle, track and participants without a default, so they
    // depend on the cleaned record and not on the one passed in.
    active_profile_ = driver_profile::clean(profile, competition_preset());
    selected_vehicle_ = active_profile_["vehicle"].get<int>();
    const int track = active_profile_["track"].get<int>();
    route_ = Circuit::create(track, !uses_legacy_global_physics(), !uses_legacy_global_physics(), !uses_global_network());
    if (!route_) {
        // Only the canyon can be missing (its sample file); the docks always build.
        log::warning("track " + std::to_string(track) + " unavailable, playing the docks");
        // Keeps the profile in step with the route really built, so nothing that reads the track
        // from it later names a circuit that failed to load.
        active_profile_["track"] = 0;
        route_ = Circuit::create(0);
    }
    route_->quarry_scenery_update = !uses_global_network();
    // Participants include the player: 6 means five bots.
    opponent_count_ = active_profile_["participants"].get<int>() - 1;
    // Within start_game this still marks the previous match's cars, since the table is cleared
    // later; build_opponents marks the new ones.
    mark_taking_part();
    difficulty_level_ = active_profile_["difficulty"].get<int>();
    truck_moving_ = true;
    aggressive_ = true;
    sensitivity_ = driving_sensitivity::for_level(active_profile_["feel"].get<int>());
}

// --- cars ---

VehicleBody* KingRound::make_vehicle(const std::string& node_name, const std::string& paint, int model_id,
                                          int driver_id, int racing_number) {
    // The factory configures the body for its model: mass, centre of mass, catalogue metas,
    // friction, damping and contact reporting.
    std::unique_ptr<VehicleBody> made = builder_->vehicle_body(model_id);
    made->set_name(node_name);
    // The tree takes ownership here; from now on the body is held by plain pointer.
    VehicleBody* body = add(std::move(made));
    const std::string colour = std::string(car_paint::COLORS[car_paint::index_of(Record(paint))]);
    const VehicleParts parts = builder_->dress_vehicle(*body, colour, model_id, driver_id, racing_number);
    // Adding decides the slot, so the order of make_vehicle calls matters: the player's car has to
    // come first, then the bots by index.
    cars_.add(body, parts);
    return body;
}

namespace {

// A vehicle given with a seat (a server's job) stands as given but for TITAN: the seat's owner
// chose it in a garage of their own, which this device's pilots know nothing of.
int seat_vehicle(const Record& looks, int fallback) {
    // The fallback stands in when the look names no vehicle, and it goes through the same test. A
    // value out of range, such as -1, gives model 0 and not the fallback.
    const int given = driver_profile::whole(looks.value("vehicle", Record(fallback)), fallback);
    return given >= 0 && given < vehicle_catalog::COUNT && given != vehicle_catalog::TITAN ? given : 0;
}

}  // namespace

void KingRound::build_car() {
    // Slot 0 takes just the vehicle from its seat look; paint, number and cosmetics below still
    // come from the profile.
    if (!seat_looks_.empty() && seat_looks_[0].is_object()) selected_vehicle_ = seat_vehicle(seat_looks_[0], selected_vehicle_);
    car_ = make_vehicle("PlayerCar", active_profile_["paint"].get<std::string>(), selected_vehicle_, 1,
                       active_profile_["number"].get<int>());
    builder_->apply_cosmetics(*car_, active_profile_["livery"].get<std::string>(), active_profile_["sticker"].get<std::string>(),
                    active_profile_["marking"].get<std::string>());
}

// A solo match's bots also avoid the names of this device's pilots, where the match reads them.
std::set<std::string> KingRound::pilots_to_avoid() const {
    if (!avoids_local_pilots_) return {};
    return bot_names::local_pilots();
}

void KingRound::build_opponents() {
    const std::string seed_text = progression_match_id_;
    // Drawn from the match id, so the id must be set before this runs. The player's own name is
    // passed along as one to keep clear of.
    bot_pilots_ = bot_appearance::roster(seed_text, BOT_COUNT, {active_profile_["name"].get<std::string>()}, 10,
                                        vehicle_catalog::online_models(), pilots_to_avoid());
    const Record preset = competition_preset();
    const std::uint64_t seed = round_seed();
    const Record levels = active_profile_.value("bot_levels", Record::array());
    // Builds every bot whatever the opponent count, so the table has the same slots in each match;
    // mark_taking_part then picks those that play.
    for (int i = 0; i < BOT_COUNT; ++i) {
        auto bot = std::make_unique<KingBot>(i);
        // The levels are listed by slot, with entry 0 for the player: bot 0 reads entry 1. A
        // shorter list leaves the remaining bots without an override.
        if (static_cast<int>(levels.size()) > i + 1) bot->difficulty_override = levels[i + 1].get<int>();
        // Mixing in the bot's index gives each bot a seed of its own from the one round seed.
        if (seed > 0) bot->set_competition_seed(KingBot::competition_seed_for(seed, i));
        bot->bot_index = i;
        Record pilot = bot_pilots_[i];
        const std::size_t slot = static_cast<std::size_t>(i) + 1;
        const bool given = slot < seat_looks_.size() && seat_looks_[slot].is_object();
        if (given) {
            // Merged key by key, so whatever the seat look leaves out keeps the drawn value.
            for (const auto& [key, value] : seat_looks_[slot].items()) pilot[key] = value;
            bot_pilots_[i] = pilot;
        }
        int vehicle = driver_profile::whole(pilot.value("vehicle", Record(0)), 0);
        // A weekly challenge may replace the drawn vehicle, but for a given seat this is merely
        // the fallback: the vehicle in the pilot record still wins in seat_vehicle.
        if (weekly_challenge_active() && preset.contains("bot_vehicles") && preset["bot_vehicles"].is_array() &&
            static_cast<int>(preset["bot_vehicles"].size()) > i)
            vehicle = driver_profile::whole(preset["bot_vehicles"][i], vehicle);
        // Whatever chose it, TITAN never takes part in a King round.
        vehicle = given ? seat_vehicle(pilot, vehicle) : vehicle_catalog::clean_for_king(vehicle);
        // The default number is the bot's index plus 2, so bot 0 falls back to 2 and bot 4 to 6,
        // leaving 1 free.
        const int number = car_number::clean(pilot.value("number", Record(i + 2)), i + 2);
        const std::string paint = car_paint::clean(pilot.value("paint", Record("orange")));
        VehicleBody* body = make_vehicle("CPU" + std::to_string(i + 1), paint, vehicle, i + 2, number);
        // The checks above may have changed the vehicle, and the visual meta written below has to
        // name the model that was built.
        pilot["vehicle"] = vehicle;
        // The bot's appearance wins, but the car's own paint colour stays for the portraits when
        // the appearance does not name one.
        Record visual = body->get_meta(vehicle_metas::PILOT_VISUAL, Record::object());
        // The loop below writes by key, so a meta of another type is replaced by an empty object
        // first.
        if (!visual.is_object()) visual = Record::object();
        for (const auto& [key, value] : pilot.items()) visual[key] = value;
        body->set_meta(vehicle_metas::PILOT_VISUAL, visual);
        builder_->apply_cosmetics(*body, pilot.value("livery", std::string("plain")), pilot.value("sticker", std::string("none")),
                        pilot.value("marking", std::string()));
        MatchCar& seat = *cars_.find(body);
        bot->body = body;
        // The drive pointer leads into the car's own table entry. The same entry owns the bot, so
        // the two go away together.
        bot->drive = &seat.view;
        seat.bot = std::move(bot);
    }
    mark_taking_part();
}

std::vector<std::string> KingRound::driver_names() const {
    // An empty list from the callback counts as no answer and falls through to the match's own
    // draw.
    if (seat_names_)
        if (std::vector<std::string> given = seat_names_(); !given.empty()) return given;
    std::vector<std::string> names;
    names.push_back(active_profile_.value("name", std::string(driver_profile::DEFAULT_NAME)));
    BotNames& c = bot_names_;
    const std::uint64_t revision = profiles::name_revision();
    // Everything the draw depends on is compared here. A new input to the roster needs a field in
    // this test too, or old names would stay on screen.
    if (c.seed != progression_match_id_ || c.count != opponent_count_ || c.human != names.front() ||
        c.avoids != avoids_local_pilots_ || c.names_revision != revision) {
        c.names = bot_names::roster(progression_match_id_, opponent_count_, {names.front()}, pilots_to_avoid());
        c.seed = progression_match_id_;
        c.count = opponent_count_;
        c.human = names.front();
        c.avoids = avoids_local_pilots_;
        c.names_revision = revision;
    }
    names.insert(names.end(), c.names.begin(), c.names.end());
    return names;
}

std::string KingRound::next_match_id() {
    // Unseeded matches take 12 random bytes, written as 24 hex digits.
    if (match_seed_ == 0) return random::secure_hex(12);
    // 24 hex digits like a drawn id, but from the match's seed.
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string id;
    // The mask keeps the low four bits, one hex digit per draw: 29 becomes 13, which is 'd'. The
    // generator moves on, so a second match under one seed gets another id, but a repeatable one.
    for (int i = 0; i < 24; ++i) id += DIGITS[match_id_rng_.randi() & 15u];
    return id;
}

// --- snapshots ---

Record KingRound::to_record(bool with_match) const { return KingSnapshot::capture(*this, with_match).to_record(); }

MatchState::Restored KingRound::restore(const Record& record, bool baseline) {
    // Parsing comes first, so a malformed record is turned away before apply touches the round.
    const Result<KingSnapshot> snapshot = KingSnapshot::from_record(record);
    if (!snapshot.ok()) return {false, snapshot.reason()};
    const Result<bool> applied = snapshot.value().apply(*this, baseline);
    if (!applied.ok()) return {false, applied.reason()};
    return {true, ""};
}

// --- match lifecycle ---

void KingRound::drop_inputs() {
    player_drive().steering = 0.0;
    if (view_) view_->clear_input_state();
}

void KingRound::announce_race() {
    if (view_) view_->show_race();
    race_shown.emit();
}

void KingRound::present_result() {
    // While the view is not ready nothing is emitted, and the call can be made again later.
    // Without a view the result goes out at once.
    if (view_ && !view_->result_due()) return;
    result_presented.emit();
    if (view_) view_->result_shown();
}

bool KingRound::start_game(const Record& profile, bool skip_countdown, bool persist) {
    // Tested before anything changes, so a refused start leaves the running match as it was. A
    // profile that names no vehicle passes this test.
    const Record* vehicle = profile.is_object() && profile.contains("vehicle") ? &profile["vehicle"] : nullptr;
    if (vehicle && driver_profile::whole(*vehicle, 0) == vehicle_catalog::TITAN) return false;
    // Nothing to play on without a builder.
    if (!builder_) {
        log::error("King round " + name() + " has no builder: no match starts");
        return false;
    }
    start_prepared.emit();
    // Every match gets its own id: round records are keyed by it, and a reused id would turn
    // the new match's rounds into duplicates of the old one's.
    if (match_seed_ > 0) {
        // Both generators are seeded again at every start, so starting twice with one seed repeats
        // the same sequence of draws.
        grid_rng_.set_seed(match_seed_);
        match_id_rng_.set_seed(match_seed_);
    }
    // Has to precede build_opponents, which draws the bots' pilots from this id.
    progression_match_id_ = next_match_id();
    configure_profile(profile);
    // Comes after configure_profile, so the cleaned profile is in place when the view saves.
    if (persist && view_) view_->save_profile();

    make_arena();
    while (arena_->child_count() > 0) retire(arena_->child(arena_->child_count() - 1));
    // These pointers lead to nodes just retired from the arena, so they are dropped before the
    // builder lays a new world.
    solid_objects_.clear();
    ground_body_ = nullptr;
    builder_->build_world(*this);
    // The trailer is built for the first match and kept for later ones, unlike the world and the
    // cars.
    if (!trailer_body_) builder_->build_trailer(*this);

    // The table must be empty before build_car, or the player's new car would not land in slot 0.
    // The old cars go to the retired list.
    cars_.clear(retired_);
    car_ = nullptr;

    build_car();
    build_opponents();
    if (view_) view_->configure_effects();
    if (MatchCar* own = cars_.at(0); own && bot_for_slot_zero_) {
        // Index -1 sets this driver apart from bots 0 to 4, both in its seed and in bot_of, which
        // reports no bot for a negative index.
        own->bot = std::make_unique<KingBot>(-1);
        if (match_seed_ > 0) own->bot->set_competition_seed(KingBot::competition_seed_for(match_seed_, -1));
        own->bot->body = car_;
        own->bot->drive = &own->view;
    }

    // Format 0 is decided by a single win; other formats take the number of wins from the profile.
    const int target = active_profile_["format"].get<int>() == 0 ? 1 : active_profile_["wins"].get<int>();
    match_info_.start(target, opponent_count_ + 1);
    match_info_.phase = skip_countdown ? MatchPhase::Racing : MatchPhase::Countdown;
    menu_is_open_ = false;
    session_started_ = true;
    announce_race();
    drop_inputs();
    reset_round();
    countdown_left_ = skip_countdown ? 0.0 : COUNTDOWN_SECONDS;
    countdown_lead_remaining_ = skip_countdown ? 0.0 : TRUCK_LEAD_SECONDS;
    // Has to follow reset_round, which unfreezes the bots taking part; the other way round they
    // would be free to move during the countdown.
    freeze_participants(!skip_countdown);
    racing_time_ = 0.0;
    frames_ = 0;
    scores_refreshed.emit();
    race_notices_cleared.emit();
    camera_snapped.emit(1.0);
    match_started.emit();
    return true;
}

void KingRound::reset_round() {
    season_binding_ = season_transaction::capture();
    cars_.each([](MatchCar& c) { c.drive.round_boost.new_round(); });
    path_station_ = 0.0;
    // The branches depend on the round number, so the match state must already stand at the new
    // round when reset_round is called.
    const TruckBranches branches = truck_branches(route_.get(), match_info_.round_number);
    forest_shortcut_ = branches.forest;
    selene_branch_ = branches.selene;
    racing_time_ = 0.0;
    suspension_.reset();
    // Sized for the bots taking part plus the player; a profile without a duration gets 60.
    round_score_.reset(opponent_count_ + 1, active_profile_.value("duration", 60));
    assign_grid();
    if (view_) view_->clear_effects();
    motion_initialized_ = false;
    trailer_follow_rate_ = 0.0;
    cars_.each([](MatchCar& c) { c.hold.reset(); });
    const std::uint64_t seed = round_seed();
    if (seed > 0) truck_director_.set_seed(seed);
    truck_director_.reset();
    truck_director_.speed = TruckDirector::start_speed(track_id(), difficulty_level_, truck_moving_);
    // A step of no time, run once the path, the branches and the director's speed are set and
    // before the cars are placed.
    update_trailer(0.0);
    if (car_) reset_car(true);
    for (KingBot* bot : opponents()) {
        if (!bot->body) continue;
        // A bot sitting out is hidden, frozen and taken off the collision layer and mask, so its
        // body cannot touch the round. All four are set both ways, because the opponent count may
        // differ from last time.
        const bool taking_part = bot->bot_index < opponent_count_;
        bot->body->set_visible(taking_part);
        bot->body->set_freeze_enabled(!taking_part);
        bot->body->set_collision_layer(taking_part ? 1u : 0u);
        bot->body->set_collision_mask(taking_part ? 1u : 0u);
        reset_opponent(*bot, true);
        // Must come after reset_opponent, which would otherwise move the spare car away from its
        // parking place below the world.
        if (!taking_part) bot->body->set_global_position(Vector3(0, -30, 0));
    }
    round_reset.emit();
}

void KingRound::freeze_participants(bool frozen) {
    // A guest's cars stay frozen even when the caller asks to release them, and the view's effects
    // stay paused with them.
    if (is_room_guest()) frozen = true;
    if (car_) car_->set_freeze_enabled(frozen);
    if (view_) view_->pause_effects(frozen);
    // Spare bots stay frozen on release as well: with an opponent count of 2, bots 2, 3 and 4 do
    // not wake.
    for (KingBot* bot : opponents())
        if (bot->body) bot->body->set_freeze_enabled(frozen || bot->bot_index >= opponent_count_);
}

void KingRound::finish_round() {
    // When the match state declines to close the round, nothing below runs, so a repeated call
    // does not announce the result twice.
    if (!match_info_.close_round(round_score_)) return;
    freeze_participants(true);
    drop_inputs();
    cars_.each([](MatchCar& c) { c.drive.reset(); });
    round_finished.emit();
    present_result();
}

void KingRound::next_round() {
    if (match_info_.phase != MatchPhase::Finished) return;
    if (match_info_.is_complete()) {
        // A finished match is followed by a new one on the same cars and with the same target. It
        // needs a fresh id so that its round records stay apart from the old ones.
        progression_match_id_ = next_match_id();
        match_info_.start(match_info_.target_wins, opponent_count_ + 1);
    } else if (!match_info_.advance()) {
        return;
    }
    menu_is_open_ = false;
    announce_race();
    reset_round();
    countdown_left_ = COUNTDOWN_SECONDS;
    countdown_lead_remaining_ = TRUCK_LEAD_SECONDS;
    // Repeats the order of start_game: freezing before reset_round would be undone for the bots
    // taking part.
    freeze_participants(true);
    drop_inputs();
    scores_refreshed.emit();
    camera_snapped.emit(1.0);
}

void KingRound::quit_match() {
    // Told first, while the match state and the score still hold the match being left; both are
    // wiped below.
    if (view_) view_->record_abandon();
    freeze_participants(true);
    menu_is_open_ = true;
    session_started_ = false;
    countdown_left_ = 0.0;
    drop_inputs();
    player_drive().reset();
    match_info_ = MatchState();
    round_score_.reset(opponent_count_ + 1, active_profile_.value("duration", 60));
    cars_.each([](MatchCar& c) { c.hold.reset(); });
    hold_time_ = 0.0;
    match_abandoned.emit();
    menu_presented.emit();
}

// --- scene facts ---

const std::vector<RigidBody3D*>& KingRound::competitors() const {
    // The order of MatchCars::competitors, kept.
    return keep_competitors(competitors_, [this](auto&& emit) {
        // A slot number is the position in this list, so cars that sit out are skipped and take no
        // number.
        cars_.each([&emit](const MatchCar& c) {
            if (c.taking_part && c.body) emit(c.body);
        });
    });
}

KingBot* KingRound::bot_of(const RigidBody3D* body) const {
    const MatchCar* c = cars_.find(body);
    return c && c->bot && c->bot->bot_index >= 0 ? c->bot.get() : nullptr;
}

VehicleDrive* KingRound::drive_of(const RigidBody3D* body) {
    MatchCar* c = cars_.find(body);
    return c ? &c->drive : nullptr;
}

const VehicleDrive* KingRound::drive_of(const RigidBody3D* body) const {
    const MatchCar* c = cars_.find(body);
    return c ? &c->drive : nullptr;
}

KingRound::CarPoseMemo& KingRound::new_pose_memo(const RigidBody3D& body) const {
    // A handful of cars: the table only grows when bodies are rebuilt, and then starts afresh.
    // Reserved once, so a reference handed out stays valid until the table starts afresh.
    if (car_memos_.capacity() < 16) car_memos_.reserve(16);
    // Both vectors are cleared and filled together, because pose_memo uses the index found in one
    // to read the other.
    if (car_memos_.size() >= 16) {
        car_memos_.clear();
        memo_bodies_.clear();
    }
    car_memos_.push_back(CarPoseMemo{});
    memo_bodies_.push_back(&body);
    return car_memos_.back();
}

bool KingRound::vehicle_on_deck(const RigidBody3D& body) const {
    if (!trailer_body_) return false;
    // Only the two poses decide it; every bot asks about every car each step.
    CarPoseMemo& m = pose_memo(body);
    const std::uint64_t car_version = body.global_version();
    const std::uint64_t trailer_version = trailer_body_->global_version();
    // Either body moving makes the verdict stale. The key covers the two poses and nothing else,
    // so a deck test that also read velocity or contacts would need a wider one.
    if (car_version != m.deck_car_version || trailer_version != m.deck_trailer_version) {
        DeckCar c;
        c.pose = m.pose.of(body);
        m.on_deck = deck_occupancy::vehicle_on_deck(*this, c);
        m.deck_car_version = car_version;
        m.deck_trailer_version = trailer_version;
    }
    return m.on_deck;
}

std::optional<double> KingRound::deck_hold_seconds(const RigidBody3D& body) const {
    const MatchCar* c = cars_.find(&body);
    // No value means the body is no car of this match, which differs from a car that has held the
    // deck for 0 seconds.
    if (!c) return std::nullopt;
    return c->hold.seconds;
}

const std::vector<TruckSceneCar>& KingRound::director_cars() const {
    // Filled in place: the director asks each step.
    std::vector<TruckSceneCar>& out = director_cars_;
    out.clear();
    for (RigidBody3D* body : competitors()) {
        TruckSceneCar c;
        c.position = body->global_position();
        c.velocity = body->linear_velocity();
        c.on_deck = vehicle_on_deck(*body);
        c.hold_seconds = deck_hold_seconds(*body).value_or(0.0);
        out.push_back(c);
    }
    return out;
}

double KingRound::best_deck_hold() const {
    double best = 0.0;
    // Runs over the whole table, spare cars included; reset_round and quit_match clear the hold of
    // every car, so old times do not linger.
    cars_.each([&best](const MatchCar& c) { best = std::max(best, c.hold.seconds); });
    return best;
}

int KingRound::slot_of(const RigidBody3D* body) const {
    const auto& list = competitors();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == body) return static_cast<int>(i);
    // Also the answer for a car that sits the match out, since competitors leaves it off the list.
    return -1;
}

const CollisionObject3D* KingRound::ground() const { return ground_body_; }
const CollisionObject3D* KingRound::trailer() const { return trailer_body_; }
const CollisionObject3D* KingRound::truck() const { return truck_body_; }

PhysicsWorld* KingRound::physics() const { return tree_physics(); }

Vector3 KingRound::support_velocity(const Vector3& point) const {
    const Vector3 origin = trailer_body_ ? trailer_body_->global_position() : Vector3();
    // Velocity of a point on a turning body: its linear part plus spin cross offset. With a spin
    // of 0.5 rad/s about the y axis and a point 4 m along z, the turn adds 2 m/s along x.
    return trailer_linear_velocity_ + trailer_spin_.cross(point - origin);
}

Transform3D KingRound::trailer_transform() const {
    return trailer_body_ ? trailer_memo_.of(*trailer_body_) : Transform3D();
}

// The trailer's pose is worked out from its body's global transform alone.
std::uint64_t KingRound::trailer_version() const { return trailer_body_ ? trailer_body_->global_version() : 0; }

std::optional<DeckRayHit> KingRound::cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                                   std::uint64_t exclude) const {
    PhysicsWorld* world = physics();
    if (!world) return std::nullopt;
    std::vector<ObjectId> skip;
    // An id of 0 stands for no exclusion.
    if (exclude) skip.push_back(ObjectId{exclude});
    // Reach multiplies the direction, so it is a true distance only for a direction of unit
    // length.
    const RayResult hit = world->intersect_ray(from, from + direction * static_cast<float>(reach), ALL_LAYERS, skip);
    if (!hit) return std::nullopt;
    DeckRayHit out;
    // The first test matters when there is no trailer: two null pointers would otherwise compare
    // equal and count as a trailer hit.
    out.trailer = hit.collider.get() && hit.collider.get() == trailer_body_;
    out.position = hit.position;
    out.normal = hit.normal;
    return out;
}

DeckCar KingRound::deck_car(const RigidBody3D& body) const {
    DeckCar c;
    c.body_id = body.instance_id().value;
    c.pose = pose_memo(body).pose.of(body);
    c.velocity = body.linear_velocity();
    // Points at the body's own metadata, so the DeckCar must not be kept longer than the body
    // lives.
    c.meta = &body.meta();
    // By id: this runs for every car many times a step, and the trailer is alive.
    if (trailer_body_) {
        const ObjectId trailer = trailer_body_->instance_id();
        for (const BodyContact& contact : body.contacts())
            if (contact.other.id() == trailer) {
                c.touching_trailer = true;
                break;
            }
    }
    return c;
}

bool KingRound::car_is_on_deck() const { return car_ && vehicle_on_deck(*car_); }

const std::vector<CompetitorFacts>& KingRound::competitor_facts() const {
    // Filled in place each step: the rows and their contact lists keep their room.
    std::vector<CompetitorFacts>& out = facts_;
    const auto& list = competitors();
    // Rows left from the last step keep their old values, so the loop has to assign each field
    // again; a field added later must be set here too.
    out.resize(list.size());
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        RigidBody3D* body = list[slot];
        CompetitorFacts& f = out[slot];
        f.car = deck_car(*body);
        MatchCar* c = cars_.find(body);
        // Points to the live hold inside the car table, so a change made through it changes the
        // car itself, although this method is const.
        f.tracker = c ? &c->hold : nullptr;
        f.road_contact = c && c->drive.road_contact;
        f.on_trailer = c && c->drive.on_trailer;
        f.mass = body->mass();
        // With a trailer the kept verdict is the deck test's own for these very poses.
        f.on_deck = trailer_body_ ? std::optional<bool>(vehicle_on_deck(*body)) : std::nullopt;
        // Cleared before the type test below, so a body that is no VehicleBody does not keep
        // contacts from an earlier step.
        f.contacts.clear();
        const auto* vehicle = node_cast<VehicleBody>(body);
        if (!vehicle) continue;
        for (const ContactSample& contact : vehicle->contact_samples) {
            ScoreContact sample;
            sample.impulse = contact.impulse;
            // By id: a freed body or one that is no car matches no slot.
            for (std::size_t s = 0; s < list.size(); ++s)
                if (list[s]->instance_id() == contact.other.id()) sample.other_slot = static_cast<int>(s);
            // Added even when no slot matched, so an impulse against something other than a
            // competitor is still in the list.
            f.contacts.push_back(sample);
        }
    }
    return out;
}

}  // namespace velkstra::game
