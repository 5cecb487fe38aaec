// ArenaMatch: the Coliseum round scene. It builds the arena world, the cars and their drivers in
// code, runs the round on the fixed step (60 per second) on the authority only, and is the game
// scene the shared car code drives in (GameScene).
//
// Contract for whoever hosts it (the lab, a room or online session, a test): set the fields of
// the first block before it enters the tree or before start_match; install per-slot input
// sources (match/slot_input: the player's view, a peer's seat, a script); a slot whose source
// gives nothing this step is driven by its bot, shield reflex included (`auto_player` hands
// slot 0 to its bot whatever its source).
// Only an `authoritative` scene advances; `render_enabled` builds looks and a camera.
//
// Step order (each fixed step): countdown → clock (the last step lands on the deadline) →
// distances → floor falls → combat (the last physics step's contacts, judged with the velocities
// recorded before that step) →
// per car: elimination, out-of-arena respawn, recovery, command, shield and boost requests, drive,
// descent push, record velocities → overtime or time limit → finish. Each rendered frame places the
// shield effects; the burst layer ages its bursts on its own frames and stands still in a pause. Per-slot lists follow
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
#include "game/coliseum/coliseum_bot.hpp"
#include "game/coliseum/coliseum_preparation.hpp"
#include "game/coliseum/coliseum_series.hpp"
#include "game/coliseum/coliseum_world.hpp"
#include "game/coliseum/combat.hpp"
#include "game/coliseum/destruction_effects.hpp"
#include "game/coliseum/promontoire_motion.hpp"
#include "game/match/match_core.hpp"
#include "game/match/match_phase.hpp"
#include "game/match/slot_input.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/world/surface_effects.hpp"

namespace velkstra {
class Camera3D;
}

namespace velkstra::game {

class ArenaMatch : public MatchCore, public GameScene {
public:
    static constexpr double COUNTDOWN_SECONDS = 3.0;
    static constexpr double LABEL_PERIOD = 0.1;
    static constexpr std::uint64_t BOT_SEED_PRIME = 104729;
    static constexpr int MAX_CONTACTS = 16;

    explicit ArenaMatch(std::string name = "ColiseumArena");
    ~ArenaMatch() override;

    // --- set by the host ---
    bool authoritative = true;
    bool render_enabled = true;
    bool test_quiet = false;
    bool online = false;  // a room or online match: COUNTS, no TITAN bots
    std::string surface = "earth";
    int count = 8;
    int selected_model = 1;
    int bot_difficulty = 1;  // `difficulty`, 0-2
    std::vector<int> bot_levels;
    bool auto_player = false;
    bool menu_is_open = true;  // `menu_open`
    bool paused = false;
    // A seeded match draws its id, bots and looks from this seed (peers and tests); 0 draws afresh.
    std::uint64_t match_seed = 0;
    std::string locale = "fr";
    // One member record per slot for a room or online match (name, vehicle, paint, number,
    // bot, feel...); empty offline.
    Record online_roster = Record::array();
    // The online session's options (a "weekly" key binds the match to a weekly challenge).
    Record online_options = Record::object();
    // Per-slot input sources: MatchCore::set_input_source (read at each racing step).

    // A launch from the menus (solo, weekly, public fallback): takes a ColiseumPreparation
    // record before the match enters the tree when it is `valid` (its count, vehicle, surface,
    // difficulty and bot levels replace the fields above), else leaves the match as it was and
    // answers false.
    bool prepare(const Record& value);

    // --- round state ---
    // The bodies in slot order (competitors()); each one's drive and recovery are its MatchCar's,
    // read by slot through `drives` and `recoveries`.
    std::vector<VehicleBody*> cars;
    const MatchDrives drives{cars_};
    const MatchCarColumn<Recovery, &MatchCar::recovery> recoveries{cars_};
    std::vector<ColiseumBot> bots;
    std::vector<Vector3> previous;
    std::vector<Vector3> combat_angular;
    std::vector<bool> removed;  // eliminated and taken off the field
    Combat combat;
    std::vector<double> distances;
    double elapsed_seconds = 0.0;  // `elapsed`
    double countdown_left = 0.0;   // `countdown`
    MatchPhase phase = MatchPhase::Idle;  // Idle while the arena's menu shows
    std::vector<std::string> roster;
    Record pilot_roster = Record::array();
    std::vector<int> models_used;
    std::string match_id;
    ColiseumSeries series;
    // What the round keeps of its launch from the menus; empty in the lab, a room or online.
    std::optional<ColiseumPreparation> preparation;
    // A round the pilot launched from the menus: their card and ledger, results that credit
    // them, the way back to the menus.
    bool launched_from_menus() const { return preparation.has_value(); }
    Record season_binding = Record::object();  // captured at each round's start
    bool varied_bots = true;  // false: the bots run plain (weekly-bound rounds)
    // The preparation's weekly ticket; null outside a weekly attempt.
    Record weekly_ticket() const;
    PromontoireMotion promontoire_motion;
    int spectated = 0;
    // The camera leaves a car with no health left for the first living one (none living: it stays).
    void follow_living();
    std::uint64_t racing_steps = 0;
    Node3D* arena = nullptr;
    ArenaWorldHost world;

    // The burst layer of the current round (only where the arena renders).
    DestructionEffects* bursts = nullptr;
    // What the wheels throw up and leave behind, per round (only where the arena renders).
    SurfaceEffects* effects = nullptr;
    Camera3D* camera = nullptr;
    // Shows an elimination burst over the car of `slot` (the host at its removal; a guest's
    // session when a snapshot first shows the car at 0 health).
    void burst_at(int slot);
    // The floor height under a point on the current surface.
    double floor_height(const Vector3& at) const;

    Signal<const std::vector<ImpactEvent>&> impact;
    Signal<int> finished;
    // At the end of every accepted start_match (the view rebuilds its race screen and sound).
    Signal<> round_started;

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
    double countdown() const override { return countdown_left; }
    bool menu_open() const override { return menu_is_open; }
    double elapsed() const override { return elapsed_seconds; }
    int difficulty() const override { return bot_difficulty; }

protected:
    void enter_tree() override;
    void step_match(double delta) override { step_round(delta); }
    void process(double delta) override;

private:
    void clear_round();
    void build_cars();
    void eliminate_car(int slot);
    void respawn(int slot);
    // The slot's command this step: its source's input, else its bot's (`from_bot`).
    struct SlotCommand {
        ArenaCommand command;
        bool from_bot = false;
    };
    SlotCommand command_for(int slot, double dt, const BotView& view);
    void finish_round();
    // The ground as one step's contacts see it: whether it holds the promontory (whose wall
    // shapes are named apart) and, once a contact needs them, its collision shapes in order.
    struct GroundParts {
        bool promontoire = false;
        bool shapes_listed = false;
        std::vector<CollisionShape3D*> shapes;
    };
    ArenaContact classify(const ContactSample& sample, const VehicleBody& self, GroundParts& ground) const;

    std::string bot_seed_text_;
    bool world_built_ = false;
    std::uint64_t series_made_ = 0;
    mutable std::vector<RigidBody3D*> competitors_;
};

}  // namespace velkstra::game
