// ArenaMatch: the Coliseum round scene. It builds the arena world, the cars and their drivers in
// code, runs the round on the fixed step (60 per second) on the authority only, and is the game
// scene the shared car code drives in (GameScene).
//
// Contract for whoever hosts it (the lab, a room or online session, a test): hand it its set-up
// record (ArenaSetup) before it enters the tree or before start_match; install per-slot input
// sources (match/slot_input: the player's view, a peer's seat, a script); a slot whose source
// gives nothing this step is driven by its bot, shield reflex included (`auto_player` hands
// slot 0 to its bot whatever its source). Its state is its own: callers read it through the
// accessors and change it only through the named calls (the menu, the pause, the spectator, a
// guest's mirrored clock and result).
// Only an `authoritative` scene advances. The match builds colliders and bare wheel pivots only:
// whoever draws it (coliseum_view) dresses the world and the cars, owns the camera and the
// effects, and follows the round through its signals; undressed, it plays the same.
//
// Step order (each fixed step): countdown → clock (the last step lands on the deadline) →
// distances → floor falls → combat (the last physics step's contacts, judged with the velocities
// recorded before that step) →
// per car: elimination, out-of-arena respawn, recovery, command, shield and boost requests, drive,
// descent push, record velocities → overtime or time limit → finish. The views show the shields and
// the bursts from the round's state and its `car_out`. Per-slot lists follow
// competitors(); bodies a new round replaces are detached at once and freed after the frame
// (MatchCore's deferred freeing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/core/signal.hpp"
#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/arena_setup.hpp"
#include "game/coliseum/coliseum_bot.hpp"
#include "game/coliseum/coliseum_preparation.hpp"
#include "game/coliseum/coliseum_series.hpp"
#include "game/coliseum/coliseum_world.hpp"
#include "game/coliseum/combat.hpp"
#include "game/coliseum/promontoire_motion.hpp"
#include "game/match/match_core.hpp"
#include "game/match/match_phase.hpp"
#include "game/match/slot_input.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra::game {

class ArenaMatch : public MatchCore, public GameScene {
public:
    static constexpr double COUNTDOWN_SECONDS = 3.0;
    static constexpr std::uint64_t BOT_SEED_PRIME = 104729;
    static constexpr int MAX_CONTACTS = 16;

    explicit ArenaMatch(std::string name = "ColiseumArena");
    ~ArenaMatch() override;

    // --- set-up: what the host fills before the match enters the tree (or before start_match) ---
    void set_up(ArenaSetup setup);
    const ArenaSetup& setup() const { return setup_; }
    bool authoritative() const { return setup_.authoritative; }
    // A session that lets go of its round (it stops stepping), or a test taking slot 0 back.
    void set_authoritative(bool authoritative) { setup_.authoritative = authoritative; }
    void set_auto_player(bool auto_player) { setup_.auto_player = auto_player; }
    const std::string& surface() const { return setup_.surface; }
    int count() const { return setup_.count; }
    int selected_model() const { return setup_.selected_model; }
    const Record& online_roster() const { return setup_.online_roster; }

    // A launch from the menus (solo, weekly, public fallback): takes a ColiseumPreparation
    // record before the match enters the tree when it is `valid` (its count, vehicle, surface,
    // difficulty and bot levels replace the set-up's), else leaves the match as it was and
    // answers false.
    bool prepare(const Record& value);

    // --- the round as it stands ---
    // The bodies in slot order (competitors()); each one's drive and recovery are its MatchCar's,
    // read by slot through `drives` and `recoveries`.
    const std::vector<VehicleBody*>& cars() const { return cars_list_; }
    const MatchDrives drives{cars_};
    const MatchCarColumn<Recovery, &MatchCar::recovery> recoveries{cars_};
    const std::vector<ColiseumBot>& bots() const { return bots_; }
    // Eliminated and taken off the field, by slot.
    const std::vector<bool>& removed() const { return removed_; }
    const Combat& combat() const { return combat_; }
    // What a guest's replica writes the host's combat facts into (never an authority's).
    Combat& mirror_combat() { return combat_; }
    // Metres driven by slot (counted at most 40 m/s).
    const std::vector<double>& distances() const { return distances_; }
    MatchPhase phase() const { return phase_; }  // Idle while the arena's menu shows
    bool paused() const { return paused_; }
    const std::vector<std::string>& roster() const { return roster_; }
    const Record& pilot_roster() const { return pilot_roster_; }
    const std::vector<int>& models_used() const { return models_used_; }
    // Each car's body paint ("#RRGGBB"), by slot: the colour its pilot's card gives it.
    const std::vector<std::string>& paints() const { return paints_; }
    const std::string& match_id() const { return match_id_; }
    const ColiseumSeries& series() const { return series_; }
    // What the round keeps of its launch from the menus; empty in the lab, a room or online.
    const std::optional<ColiseumPreparation>& preparation() const { return preparation_; }
    // A round the pilot launched from the menus: their card and ledger, results that credit
    // them, the way back to the menus.
    bool launched_from_menus() const { return preparation_.has_value(); }
    // False: the bots run plain (weekly-bound rounds).
    bool varied_bots() const { return varied_bots_; }
    // Captured at each round's start.
    const Record& season_binding() const { return season_binding_; }
    // The preparation's weekly ticket; null outside a weekly attempt.
    Record weekly_ticket() const;
    // The car the camera follows.
    int spectated() const { return spectated_; }
    std::uint64_t racing_steps() const { return racing_steps_; }
    Node3D* arena() const { return arena_; }
    const ArenaWorldHost& world() const { return world_; }

    // --- named calls: how the views and sessions change the round ---
    // The arena's menu over the round: the cars do not move while it shows.
    void set_menu_open(bool open) { menu_is_open_ = open; }
    // The round's pause (a weekly attempt keeps running under it).
    void set_paused(bool paused) { paused_ = paused; }
    // Back to the arena's menu (the lab): paused no more, the round Idle, every car frozen.
    void return_to_menu();
    // The lab menu's choices for the next start_match (which checks them).
    void choose_count(int count) { setup_.count = count; }
    void choose_model(int model) { setup_.selected_model = model; }
    void set_locale(std::string locale) { setup_.locale = std::move(locale); }
    // Records a decided round into the series, once (false while undecided or already there).
    bool record_round() { return series_.capture(combat_); }
    // The camera follows `slot`'s car (a view's spectator choice).
    void set_spectated(int slot) { spectated_ = slot; }
    // The camera leaves a car with no health left for the first living one (none living: it stays).
    void follow_living();
    // Holds the countdown at `seconds` at least (a permission asked before the start).
    void raise_countdown(double seconds) { countdown_left_ = std::max(countdown_left_, seconds); }
    // A guest's replica: the host's clock and phase, taken as they are.
    void take_clock(double elapsed, double countdown, MatchPhase phase);
    // A guest's round closed by the host's result: its combat facts (the shields kept), the
    // series around it, the cars frozen; `finished` is emitted.
    void close_from_host(Combat combat, int series_total, int series_number, std::vector<Record> earlier_rounds);
    // The series as a host tells it (a guest's round).
    void take_series(ColiseumSeries series) { series_ = std::move(series); }
    // A mirrored round the host closed: Finished, every car frozen (no signal).
    void mark_finished();
    // The name slot 0 shows (the lab's own car follows the language on screen).
    void rename_player(const std::string& name);
    // The pilot's ledger as the writer left it after a commit (a round launched from the menus).
    void take_ledger(Record ledger);
    // Tells the views the car of `slot` is out (`car_out`): the host at its removal, a guest's
    // session when a snapshot first shows the car at 0 health.
    void show_car_out(int slot);
    // The floor height under a point on the current surface.
    double floor_height(const Vector3& at) const;
    // A view's dress of slot `slot`: the pivots its model brings become the ones its wheels turn
    // (empty parts keep the bare pivots).
    void fit_wheels(int slot, VehicleParts parts);
    // A drawn car's looks after its step: its wheels, its slipstream and boost effects, its sand.
    void animate_car(int slot);

    Signal<const std::vector<ImpactEvent>&> impact;
    Signal<int> finished;
    // A car is out (show_car_out), before it is hidden: the views burst it.
    Signal<int> car_out;
    // At the end of every accepted start_match (the view rebuilds its race screen and sound).
    Signal<> round_started;
    // The arena's colliders are built (once, on entering the tree).
    Signal<> world_built;
    // select_surface changed the built world's relief.
    Signal<> surface_changed;
    // After each advancing step's rules, before the round may finish (the views move the
    // wheels and the effects by the step's time).
    Signal<double> stepped;

    // --- snapshots ---
    // The round as a guest mirrors it (ColiseumSnapshot's record form).
    Record to_record() const;
    // Takes a snapshot record (a host's, or one saved earlier) into this round, which must field
    // the same cars; on any fault nothing changes and the failure says why.
    Result<bool> restore(const Record& record);

    // --- operations ---
    std::vector<int> available_counts() const;
    bool select_surface(const std::string& value);
    // Refuses silently (false, nothing changes) a count outside available_counts() or a model
    // outside the catalogue.
    bool start_match(int total, int model, bool continuing = false);
    // Next round of the series, or a new series of the same length once the last is done.
    bool continue_series();
    int remaining_seconds() const;
    double deadline() const;
    // One fixed step; physics_process calls it, tests may too.
    void step_round(double dt);
    // The cars as the rules read them this step.
    std::vector<ArenaCar> arena_cars() const;
    // The steering sensitivity slot `slot` drives with.
    double sensitivity(int slot) const;
    // The combat maximum of the car slot 0 actually drives (0 before a round).
    double player_maximum() const;

    // --- GameScene ---
    const std::vector<RigidBody3D*>& competitors() const override;
    const CollisionObject3D* ground() const override;
    int track_id() const override;
    PhysicsWorld* physics() const override;
    SurfaceSample surface_at(const Vector3& point) const override;
    double countdown() const override { return countdown_left_; }
    bool menu_open() const override { return menu_is_open_; }
    double elapsed() const override { return elapsed_seconds_; }
    int difficulty() const override { return setup_.bot_difficulty; }

protected:
    void enter_tree() override;
    void step_match(double delta) override { step_round(delta); }

private:
    void clear_round();
    void build_cars();
    void eliminate_car(int slot);
    void respawn(int slot);
    // The slot's input this step: its source's, else its bot's.
    SlotInput input_for(int slot);
    void finish_round();
    // The ground as one step's contacts see it: whether it holds the promontory (whose wall
    // shapes are named apart) and, once a contact needs them, its collision shapes in order.
    struct GroundParts {
        bool promontoire = false;
        bool shapes_listed = false;
        std::vector<CollisionShape3D*> shapes;
    };
    ArenaContact classify(const ContactSample& sample, const VehicleBody& self, GroundParts& ground) const;

    friend struct ColiseumSnapshot;

    ArenaSetup setup_;
    std::vector<VehicleBody*> cars_list_;
    std::vector<ColiseumBot> bots_;
    BotView bot_view_;
    std::vector<Vector3> previous_;
    std::vector<Vector3> combat_angular_;
    std::vector<bool> removed_;
    Combat combat_;
    std::vector<double> distances_;
    double elapsed_seconds_ = 0.0;
    double countdown_left_ = 0.0;
    MatchPhase phase_ = MatchPhase::Idle;
    bool menu_is_open_ = true;
    bool paused_ = false;
    std::vector<std::string> roster_;
    Record pilot_roster_ = Record::array();
    std::vector<int> models_used_;
    std::vector<std::string> paints_;
    std::string match_id_;
    ColiseumSeries series_;
    std::optional<ColiseumPreparation> preparation_;
    Record season_binding_ = Record::object();
    bool varied_bots_ = true;  // false: the bots run plain (weekly-bound rounds)
    PromontoireMotion promontoire_motion_;
    int spectated_ = 0;
    std::uint64_t racing_steps_ = 0;
    Node3D* arena_ = nullptr;
    ArenaWorldHost world_;
    std::string bot_seed_text_;
    bool world_built_ = false;
    std::uint64_t series_made_ = 0;
    mutable std::vector<RigidBody3D*> competitors_;
};

}  // namespace velkstra::game
