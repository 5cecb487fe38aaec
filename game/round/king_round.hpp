// The round engine of a King match: King's rules over the mode-neutral match core (MatchCore:
// the cars and their slots, deferred freeing, the fixed step). It adds the cleaned driver profile,
// the match state, the round score, the truck with its director and the trailer with its
// suspension; the fixed-rate step (round_loop.cpp), the grid and road rescue (grid_rescue.cpp)
// belong to it too.
//
// It is also the game scene the car code reads (GameScene) and the deck scene the deck tests run
// on (DeckScene). Its world, trailer and cars come from its builder (KingRoundBuilder: drawn by
// the main scene that holds the round, collision-only on the match server); what is shown and
// saved around it is told to its view (KingRoundView), if any. Without a builder no match starts.
// Its state is its own: callers read it through accessors and change it only through the named
// calls below (set-up before a match, the menu and session flags, a host's match state).
//
// Cars: car 0 is the player's `car()` (slot 0); car i + 1 carries bot i. Only the first
// `opponent_count()` bots take part; the others sit at the end of the table. competitors() is the
// only source of the slot order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/trailer/deck_scene.hpp"
#include "game/round/king_round_builder.hpp"
#include "game/round/king_round_view.hpp"
#include "game/round/match_state.hpp"
#include "game/round/pose_memo.hpp"
#include "game/round/round_score.hpp"
#include "game/bots/king_bot.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/match/match_core.hpp"
#include "game/match/slot_input.hpp"
#include "game/store/season_transaction.hpp"
#include "game/trailer/trailer_suspension.hpp"
#include "game/trailer/truck_director.hpp"
#include "game/tracks/circuit.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_parts.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra {
class AnimatableBody3D;
class StaticBody3D;
}  // namespace velkstra

namespace velkstra::game {

class KingRound : public MatchCore, public KingBotScene, public DeckScene, public TruckDirectorScene {
public:
    static constexpr double DECK_WIDTH = deck_geometry::DECK_WIDTH;
    static constexpr double DECK_LENGTH = deck_geometry::DECK_LENGTH;
    static constexpr double DECK_TOP = deck_geometry::DECK_TOP;
    static constexpr double RAMP_WIDTH = deck_geometry::RAMP_WIDTH;
    static constexpr double RAMP_LENGTH = deck_geometry::RAMP_LENGTH;
    static constexpr double RAIL_HEIGHT = deck_geometry::RAIL_HEIGHT;
    static constexpr double HOLD_SECONDS = RoundScore::HOLD_SECONDS;
    static constexpr double START_DISTANCE = 22.0;
    static constexpr double COUNTDOWN_SECONDS = 5.0;
    static constexpr double TRUCK_LEAD_SECONDS = 3.0;
    static constexpr double COUNT_EPSILON = 1e-9;
    static constexpr int BOT_COUNT = 5;
    static constexpr std::uint32_t SEED_PRIME = 7919;

    explicit KingRound(std::string name = "KingRound");
    ~KingRound() override;

    // --- set-up: how the round is built, shown and driven (before a match starts) ---
    // Builds the world, the trailer and the cars; outlives the round. None: no match starts.
    void set_builder(KingRoundBuilder* builder) { builder_ = builder; }
    // Told what is shown and saved around the round; none: nothing is.
    void set_view(KingRoundView* view) { view_ = view; }
    // A seeded match draws everything random (its id, the grid, the bots' personalities, the
    // truck's moves) from this seed, so two runs or two peers build the same match; 0 draws afresh.
    void set_match_seed(std::uint64_t seed) { match_seed_ = seed; }
    std::uint64_t match_seed() const { return match_seed_; }
    // The diagnostic run: nothing of the pilot's is read or credited.
    void set_diagnostic(bool diagnostic) { diagnostic_ = diagnostic; }
    bool diagnostic() const { return diagnostic_; }
    // Slot 0 gets a computer driver of its own, which drives whenever the slot's input source
    // gives nothing (the diagnostic run; a server seat whose player sends nothing).
    void set_bot_for_slot_zero(bool bot) { bot_for_slot_zero_ = bot; }
    bool bot_for_slot_zero() const { return bot_for_slot_zero_; }
    // The bots' names avoid this device's pilots; off where nothing of the player's is read.
    void set_avoids_local_pilots(bool avoids) { avoids_local_pilots_ = avoids; }
    // Asked before each countdown step: a true answer holds the countdown for this step (the
    // round recorder waiting for the player's permission). Unset: never held.
    void set_countdown_hold(std::function<bool()> hold) { countdown_hold_ = std::move(hold); }
    // Asked at each step the menu holds the round: a true answer (nobody sees the world, no peer
    // follows it) leaves the world's physics out of that step too, so the scene stays as it was
    // left instead of settling unseen. Unset: the world steps.
    void set_world_unseen(std::function<bool()> unseen) { world_unseen_ = std::move(unseen); }
    // The names of a round's seats when someone else gives them (a friends room: its members and
    // the room's bots, the same on every phone); unset or empty, the match's own draw.
    void set_seat_names(std::function<std::vector<std::string>()> names) { seat_names_ = std::move(names); }
    const std::function<std::vector<std::string>()>& seat_names() const { return seat_names_; }
    // The looks of the seats when someone else gives them (a server's job), by slot: the record
    // of slot i > 0 (name, vehicle, paint, number, livery, sticker, marking) replaces what bot
    // i - 1 drew. Empty: the match's own draw.
    void set_seat_looks(Record looks) { seat_looks_ = std::move(looks); }
    // A room guest mirrors the host's round: its step does nothing and every car stays frozen,
    // while the presentation still reads the player's controls (sent to the host) and moves the
    // camera. The room session sets it for the rounds it mirrors and clears it after them.
    void set_room_guest(bool guest) { room_guest_ = guest; }
    bool is_room_guest() const { return room_guest_; }

    // --- what the round is given to build on (KingRoundBuilder) ---
    // The node the world is built under (emptied before each build); null until made.
    Node3D* arena() const { return arena_; }
    Node3D& make_arena();
    // The world's ground and its solid objects, as the builder laid them.
    void set_world(StaticBody3D* ground, std::vector<StaticBody3D*> solids);
    StaticBody3D* ground_body() const { return ground_body_; }
    const std::vector<StaticBody3D*>& solid_objects() const { return solid_objects_; }
    // The tractor, the trailer and the trailer's wheels (turned where something draws).
    void set_rig(AnimatableBody3D* truck, AnimatableBody3D* trailer, std::vector<Node3D*> wheels);
    AnimatableBody3D* truck_body() const { return truck_body_; }
    AnimatableBody3D* trailer_body() const { return trailer_body_; }
    const std::vector<Node3D*>& trailer_wheels() const { return trailer_wheels_; }

    // --- the match as it stands ---
    VehicleBody* car() const { return car_; }  // slot 0's body (car 0 of the table)
    int opponent_count() const { return opponent_count_; }
    int selected_vehicle() const { return selected_vehicle_; }
    const Record& bot_pilots() const { return bot_pilots_; }
    // Slot 0's hold on the deck (seconds).
    double hold_time() const { return hold_time_; }
    const MatchState& match_info() const { return match_info_; }
    const RoundScore& round_score() const { return round_score_; }
    double countdown_lead_remaining() const { return countdown_lead_remaining_; }
    std::uint64_t frames() const { return frames_; }  // racing steps of this round
    const std::vector<int>& grid_order() const { return grid_order_; }
    const Record& season_binding() const { return season_binding_; }
    bool selene_branch() const { return selene_branch_; }
    const TruckDirector& truck_director() const { return truck_director_; }
    // The cleaned driver profile of the match.
    const Record& active_profile() const { return active_profile_; }
    // The profile as the menus edit it between matches (cleaned again by configure_profile).
    Record& editable_profile() { return active_profile_; }
    // The player's menu over the round (the garage, the pause): the cars stand still.
    void set_menu_open(bool open) { menu_is_open_ = open; }
    // A match was started from the menu and not left (the menu offers to resume it).
    bool session_started() const { return session_started_; }
    void set_session_started(bool started) { session_started_ = started; }
    // The match id the progression records carry (a weekly attempt's is its ticket).
    const std::string& progression_match_id() const { return progression_match_id_; }
    void set_progression_match_id(std::string id) { progression_match_id_ = std::move(id); }
    // A weekly attempt's ticket while one is played; an empty object otherwise.
    const Record& weekly_ticket() const { return local_challenge_; }
    void set_weekly_ticket(Record ticket) { local_challenge_ = std::move(ticket); }
    // Holds the countdown at `seconds` at least (a pause or a permission asked before the start).
    void raise_countdown(double seconds) {
        if (countdown_left_ < seconds) countdown_left_ = seconds;
    }
    // The heading the chase camera last had, kept across round changes.
    double camera_heading() const { return camera_heading_; }
    void set_camera_heading(double heading) { camera_heading_ = heading; }
    // The host's match state, taken whole (a room guest's round; a room round the host closed).
    void take_match_state(MatchState state) { match_info_ = std::move(state); }
    // A room guest's hold badges: the host's hold state of every seat (hold_state values), as its
    // latest snapshot drew them; empty elsewhere and until one did.
    const std::vector<int>& remote_hold_states() const { return remote_hold_states_; }
    void set_remote_hold_states(std::vector<int> states) { remote_hold_states_ = std::move(states); }
    // Whether a room guest's latest snapshot told the cars' round boosts (an older host's did not).
    bool remote_boosts_known() const { return remote_boosts_known_; }
    void set_remote_boosts_known(bool known) { remote_boosts_known_ = known; }

    // Slot 0's driving model (an idle one before the first car is built).
    VehicleDrive& player_drive();
    const VehicleDrive& player_drive() const;
    // The bots, by bot index (taking part or not).
    std::vector<KingBot*> opponents() const;
    // The computer driver of slot 0 when no person drives it (see bot_for_slot_zero). Null elsewhere.
    KingBot* seat_driver() const;
    // A car's typed state, by body (null for a body that is not a car of this match).
    MatchCar* match_car(const RigidBody3D* body) const { return cars_.find(body); }
    // Its road station last remembered, if any.
    std::optional<double> road_station(const RigidBody3D& body) const;

    // --- snapshots ---
    // The match as a guest mirrors it (KingSnapshot's record form); without its match state and
    // award events when `with_match` is false.
    Record to_record(bool with_match = true) const;
    // Takes a snapshot record (a host's, or one saved earlier) into this match, which must field
    // the same cars; on any fault nothing changes and `reason` says why. `baseline`: the cars'
    // impacts in it count as already shown.
    MatchState::Restored restore(const Record& record, bool baseline = false);

    // --- operations ---
    // Starts a new match; a profile whose vehicle is TITAN (10) is refused, and so is every match
    // of a round without a builder: nothing changes.
    bool start_game(const Record& profile, bool skip_countdown = false, bool persist = true);
    void configure_profile(const Record& profile);
    void reset_round();
    void finish_round();
    void next_round();
    void quit_match();
    // A closed round's result on screen: `result_presented`, unless the view holds it back.
    void present_result();
    void freeze_participants(bool frozen);
    std::vector<std::string> driver_names() const;
    VehicleBody* make_vehicle(const std::string& node_name, const std::string& paint, int model_id = 0,
                              int driver_id = 1, int racing_number = 0);
    void build_car();
    void build_opponents();
    std::set<std::string> pilots_to_avoid() const;
    bool uses_global_network() const { return false; }
    bool uses_legacy_global_physics() const { return false; }
    bool in_network_match() const { return false; }
    bool weekly_challenge_active() const;

    // --- round loop and trailer (round_loop.cpp) ---
    void step_round(double delta);
    void update_trailer(double delta);

    // --- grid, road queries and rescue (grid_rescue.cpp) ---
    void assign_grid();
    Transform3D grid_pose(int k, double distance) const;
    void reset_car(bool on_grid = true);
    void reset_opponent(KingBot& bot, bool on_grid = true);
    Record competition_preset() const;
    std::uint64_t competition_seed() const;
    // The seed the bots and the truck draw from: the competition's, else the match's (0: none).
    std::uint64_t round_seed() const;
    bool outside_world(const Vector3& point) const override;
    void remember_road_position(const RigidBody3D& body, const BotDrive& drive) override;
    void remember_road_position(const RigidBody3D& body, bool road_contact, bool on_trailer);
    bool repair_road_penetration(RigidBody3D& body);

    // --- deck facts ---
    KingBot* bot_of(const RigidBody3D* body) const;
    VehicleDrive* drive_of(const RigidBody3D* body);
    const VehicleDrive* drive_of(const RigidBody3D* body) const;
    int slot_of(const RigidBody3D* body) const;
    DeckCar deck_car(const RigidBody3D& body) const;
    bool car_is_on_deck() const;

    // --- GameScene ---
    const std::vector<RigidBody3D*>& competitors() const override;
    const CollisionObject3D* ground() const override;
    int track_id() const override { return route_ ? route_->track_id : 0; }
    int difficulty() const override { return difficulty_level_; }
    bool vehicle_on_deck(const RigidBody3D& body) const override;
    std::optional<double> deck_hold_seconds(const RigidBody3D& body) const override;
    PhysicsWorld* physics() const override;
    const Circuit* circuit() const override { return route_.get(); }
    double surface_grip_at(const Vector3& point) const override;
    const CollisionObject3D* trailer() const override;
    const CollisionObject3D* truck() const override;
    Vector3 support_velocity(const Vector3& point) const override;
    Vector3 trailer_velocity() const override { return trailer_linear_velocity_; }
    Vector3 trailer_angular_velocity() const override { return trailer_spin_; }
    double trailer_yaw_rate() const override { return trailer_turn_rate_; }
    deck_geometry::DeckDimensions deck() const override { return {}; }
    const DeckScene* deck_scene() const override { return this; }
    std::optional<bool> slipstream_enabled() const override { return match_info_.phase == MatchPhase::Racing; }
    double countdown() const override { return countdown_left_; }
    bool menu_open() const override { return menu_is_open_; }
    double elapsed() const override { return racing_time_; }
    std::optional<Transform3D> road_rescue_pose(const RigidBody3D& body) const override;

    // --- KingBotScene and TruckDirectorScene ---
    double path_distance() const override { return path_station_; }
    const TruckDirector* director() const override { return &truck_director_; }
    bool moving() const override { return truck_moving_; }
    bool launching() const override { return countdown_left_ > 0.0 || match_info_.phase == MatchPhase::Countdown; }
    double trailer_heading() const override { return trailer_yaw_; }
    double tractor_heading() const override { return tractor_yaw_; }
    bool forest_branch() const override { return forest_shortcut_; }
    const std::vector<TruckSceneCar>& director_cars() const override;
    double best_deck_hold() const override;
    Transform3D truck_pose(double distance, double lane) const override;

    // --- DeckScene ---
    Transform3D trailer_transform() const override;
    std::uint64_t trailer_version() const override;
    std::optional<DeckRayHit> cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                       std::uint64_t exclude) const override;

    // Round events for the views (HUD, camera, screens, sound) and tests; the simulation never
    // waits on them and never calls a view.
    Signal<> match_started;
    Signal<> round_reset;
    Signal<> round_finished;
    Signal<> match_abandoned;
    Signal<> start_prepared;         // a match is about to start
    Signal<> race_shown;             // a round is on screen (match start, next round)
    Signal<> race_notices_cleared;
    Signal<double> camera_snapped;   // the camera catches up at once (seconds of follow)
    Signal<> scores_refreshed;
    Signal<> countdown_presented;    // every countdown step
    Signal<> countdown_cleared;      // every racing step, before the drive
    // Every racing step after the score; whether slot 0 counted as on the deck.
    Signal<bool> driving_presented;
    // Every racing step after the cars moved (seconds): what only shows (surface effects) steps
    // on it, connected only where something draws.
    Signal<double> racing_stepped;
    // The trailer rolled this many metres this step (countdown lead or racing): its wheels turn.
    Signal<double> trailer_rolled;
    Signal<> result_presented;       // a closed round, once per round
    // A room guest drew its host's sound cues: (the relayed AudioEvent list, the room epoch, true
    // when they only set the baseline and none is played).
    Signal<Record, std::int64_t, bool> host_cues_received;
    Signal<> menu_presented;         // back to the garage after an abandoned match

protected:
    void step_match(double delta) override { step_round(delta); }



private:
    // The snapshot is the record form of the round's state, read and written whole.
    friend struct KingSnapshot;
    // The tests' way in (tests/game/round/king_round_probe.hpp).
    friend struct KingRoundProbe;

    // A round comes on screen: the view, then `race_shown`.
    void announce_race();
    // Forgets the player's steering, and has the view drop its fingers, mouse and joystick, so
    // nothing held before a round change drives the car after it.
    void drop_inputs();
    const std::vector<CompetitorFacts>& competitor_facts() const;
    std::optional<SlotInput> read_input(int slot);
    // One step of a slot driven from its input, steering at `sensitivity` (the pilot's; a bot's
    // own).
    void drive_from_input(RigidBody3D& body, VehicleDrive& drive, const SlotInput& input, double sensitivity,
                          double delta);
    // One step of a computer driver on its car, through its input source; slot 0's driver
    // rescues through reset_car.
    void step_bot(KingBot& bot, VehicleDrive& drive, double delta);
    // Puts a car's per-car state back after recovery moved it.
    void recovered(int slot, MatchCar& c);
    // Bots beyond `opponent_count` sit the match out.
    void mark_taking_part();

    std::string next_match_id();

    // A car's orthonormal pose and its deck verdict, kept for the global versions they came from.
    struct CarPoseMemo {
        OrthonormalMemo pose;
        std::uint64_t deck_car_version = 0;  // the global versions the verdict is for; 0 for none
        std::uint64_t deck_trailer_version = 0;
        bool on_deck = false;
    };
    // The memo of `body`, found among the bodies' addresses kept side by side (memo_bodies_[i]
    // is car_memos_[i]'s): every bot asks about every car each step.
    CarPoseMemo& pose_memo(const RigidBody3D& body) const {
        for (std::size_t i = 0; i < memo_bodies_.size(); ++i)
            if (memo_bodies_[i] == &body) return car_memos_[i];
        return new_pose_memo(body);
    }
    CarPoseMemo& new_pose_memo(const RigidBody3D& body) const;

    KingRoundBuilder* builder_ = nullptr;
    KingRoundView* view_ = nullptr;

    // participants
    VehicleBody* car_ = nullptr;
    int opponent_count_ = 5;
    int selected_vehicle_ = 0;
    Record bot_pilots_ = Record::array();
    double sensitivity_ = 0.9;
    double hold_time_ = 0.0;

    // profile and match
    std::uint64_t match_seed_ = 0;
    Record active_profile_;
    int difficulty_level_ = 1;
    MatchState match_info_;
    RoundScore round_score_;
    double countdown_left_ = 0.0;
    double countdown_lead_remaining_ = 0.0;
    double racing_time_ = 0.0;
    std::uint64_t frames_ = 0;
    std::vector<int> grid_order_;
    bool menu_is_open_ = true;
    bool session_started_ = false;
    std::string progression_match_id_;
    Record local_challenge_ = Record::object();
    std::unique_ptr<Circuit> route_;
    TruckDirector truck_director_;
    TrailerSuspension suspension_;
    AnimatableBody3D* truck_body_ = nullptr;
    AnimatableBody3D* trailer_body_ = nullptr;
    std::vector<Node3D*> trailer_wheels_;
    double path_station_ = 0.0;
    bool forest_shortcut_ = false;
    bool selene_branch_ = false;
    double tractor_yaw_ = 0.0;
    double trailer_yaw_ = 0.0;
    Vector3 trailer_linear_velocity_;
    Vector3 trailer_spin_;
    double trailer_turn_rate_ = 0.0;
    double trailer_follow_rate_ = 0.0;
    bool motion_initialized_ = false;
    Vector3 previous_trailer_origin_;
    bool truck_moving_ = true;
    bool aggressive_ = true;
    Node3D* arena_ = nullptr;
    StaticBody3D* ground_body_ = nullptr;
    std::vector<StaticBody3D*> solid_objects_;
    bool bot_for_slot_zero_ = false;
    bool avoids_local_pilots_ = true;
    bool diagnostic_ = false;
    Record season_binding_ = Record::object();
    double camera_heading_ = 0.0;
    std::function<bool()> countdown_hold_;
    std::function<bool()> world_unseen_;
    std::function<std::vector<std::string>()> seat_names_;
    // The bots' names as driver_names last drew them, kept while what they are drawn from holds
    // (the HUD asks every frame).
    struct BotNames {
        std::string seed, human;
        int count = -1;
        bool avoids = false;
        std::uint64_t names_revision = ~std::uint64_t{0};
        std::vector<std::string> names;
    };
    mutable BotNames bot_names_;
    Record seat_looks_ = Record::array();
    bool room_guest_ = false;
    std::vector<int> remote_hold_states_;
    bool remote_boosts_known_ = true;

    RandomGenerator grid_rng_;
    RandomGenerator match_id_rng_;
    VehicleDrive idle_drive_;
    mutable OrthonormalMemo trailer_memo_;
    mutable std::vector<CarPoseMemo> car_memos_;
    mutable std::vector<const RigidBody3D*> memo_bodies_;
    mutable std::vector<CompetitorFacts> facts_;
    mutable std::vector<TruckSceneCar> director_cars_;
    mutable std::vector<RigidBody3D*> competitors_;
};

}  // namespace velkstra::game
