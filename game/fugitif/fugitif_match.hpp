// FugitifMatch: one Fugitif round. It builds the course, one truck rig per driver (one in solo,
// two in a duel), the bot pursuers and one deck context per rig, and runs the round on the fixed
// step on the authority only: countdown (5 s, nothing moves), head start (3 s, pursuers frozen),
// trucks, pursuers, capture (a pursuer holding a deck for 5 s captures that truck), defence
// ledger, finish. The round ends at 120 s of race time ("time_limit") or at the first elimination
// ("elimination"); a duel with both trucks out in one step, or both alive at the limit, is a draw.
//
// Contract for whoever hosts it: set the fields of the first block before it enters the tree;
// install the trucks' input sources by truck slot (match/slot_input; the pursuers are bots and
// read none): each racing step truck i drives on its source's input, asks the defences whose
// request counts went up, and stands on idle pedals when the source gives nothing; a truck with
// no source at all keeps its command (a restored one its snapshot's). Only an `authority` match
// advances. The step order (trucks → pursuers → capture → defence
// ledger → finish) is what the ledger, the ejection trackers and the capture rule rely on.
//
// FugitiveResult (keys in this order): {id, ruleset, mode, variant, status "finished", winner_slot,
// draw, reason, track, bots, difficulty, telemetry_version, metric, players, tick}; an interrupted
// one {id, ruleset, mode, variant, track, bots, difficulty, telemetry_version, status
// "interrupted", winner_slot −1, draw false, reason, players, abandoned_slot}. Player rows: {slot,
// survival_seconds, distance_m, alive, reason, defense, distance_version}.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/random.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/core/signal.hpp"
#include "game/fugitif/deck_context.hpp"
#include "game/fugitif/defense_ledger.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif/fugitif_world.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif/pursuer.hpp"
#include "game/fugitif/pursuer_drive.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/match/match_core.hpp"
#include "game/match/match_phase.hpp"
#include "game/match/slot_input.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra {
class StaticBody3D;
}

namespace velkstra::game {

class DuelSession;
class ModelFactory;

class FugitifMatch : public MatchCore {
public:
    static constexpr double TRUCK_STATION = 54.0;
    static constexpr double DUEL_LANE = 5.0;
    static constexpr std::uint64_t SEED_STRIDE = 7919;

    explicit FugitifMatch(std::string name = "FugitifMatch");
    ~FugitifMatch() override;

    // --- set by the host ---
    bool duel = false;
    bool authority = true;
    int local_slot = 0;
    int track_id = 0;
    int bot_count = 4;
    int difficulty = 1;
    std::int64_t seed_value = 9027;
    std::string session_id;
    // The season binding captured when the round is set up; every seat's result carries it.
    Record season_binding = Record::object();
    bool local_network = false;
    bool online_settings = false;
    bool render_enabled = true;
    bool waiting = false;
    // The pilot (profile id) of each truck slot whose result is credited; an empty id, a slot
    // beyond the list or a match with a `network` credits nothing.
    std::vector<std::string> pilot_ids;
    // The seats' PilotSource records when the host read them (the truck garage, with the look
    // chosen there); a slot without one is read from `pilot_ids`.
    std::vector<Record> pilot_sources;
    bool network = false;
    // The command-line duel's session when one carries this round: the local player's pause and
    // leave go through it so that the peer hears them. Set and cleared by the session.
    DuelSession* duel_session = nullptr;
    // A room duel's two member cards in slot order and the room's card cleaning: the seats are
    // frozen from them (bound to no local pilot) instead of from `pilot_ids` / `pilot_sources`.
    Record public_cards;
    std::function<Record(const Record&)> clean_card;
    // The series this round belongs to, and whether it is the series' last round.
    std::string series_id;
    int round_number = 1;
    bool last_round = true;
    // True while the countdown must wait (the round recorder asks for the permission to film).
    std::function<bool()> countdown_hold;

    // --- round state ---
    std::vector<TruckRig*> rigs;
    std::vector<std::unique_ptr<DeckContext>> contexts;
    std::vector<std::unique_ptr<Pursuer>> bots;
    std::vector<VehicleBody*> pursuer_bodies;
    std::vector<std::unique_ptr<PursuerDrive>> drives;
    std::vector<int> targets;
    std::vector<double> locks;
    // Each pursuer's overturn recovery, kept in its MatchCar (match_cars(), in pursuer order).
    const MatchCarColumn<Recovery, &MatchCar::recovery> recoveries{cars_};
    std::map<std::uint64_t, Vector3> last_safe;
    std::unique_ptr<FugitifTrack> circuit;
    FugitifWorld nav;
    std::unique_ptr<ModelFactory> models;
    Node3D* arena = nullptr;
    StaticBody3D* ground = nullptr;
    std::vector<StaticBody3D*> solid_objects;
    double elapsed = 0.0;
    double countdown = 0.0;
    bool paused = false;
    MatchPhase phase = MatchPhase::Countdown;
    Record result = Record::object();
    // The frozen seats of the match.
    PilotSession pilots;
    // Truck slot → the ledger writer's report for that slot's pilot.
    std::map<int, Record> progression_previews;
    int result_revision = 0;
    std::array<double, 2> max_holds{0.0, 0.0};
    std::array<std::optional<std::string>, 2> input_queues;
    // Per truck slot, the last brake and boost defence request counts its source gave.
    std::array<std::array<std::int64_t, 2>, 2> defense_serials{};
    std::int64_t frame = 0;
    DefenseLedger defense_ledger;
    DefenseObserver defense_observer;
    std::array<EjectionTracker, 2> ejection_trackers;
    // Why the set-up refused to build the round ("" when it built).
    std::string setup_error;

    Signal<const Record&> finished;
    Signal<int> truck_ejected;
    Signal<int, const std::string&> defense_started;

    // --- presentation and control ---
    // The pause menu shows (set with `paused` by the shared pause).
    bool menu_open = false;
    // The player left from the results panel (the garage then goes back to the modes page).
    bool leaving_results = false;
    // After a leave the match handled itself, and when its owner should start the next round.
    Signal<> leave_requested;
    Signal<> restart_requested;
    // After every change of the shared pause, with its new value.
    Signal<bool> pause_changed;
    // Leaves the round: through the duel session when there is one (it warns the peer), else the
    // round ends interrupted ("left", the local truck abandoning).
    void request_leave();
    void request_result_leave();
    // Asks the owner for the next round; ignored with a network.
    void request_restart();

    // --- snapshots ---
    // The round as a restored one goes on from (FugitifSnapshot's record form).
    Record to_record() const;
    // Takes a snapshot record into this round, which must field as many trucks and pursuers and
    // be fresh for the continuation to be the same as any other round restored from it (what the
    // snapshot leaves out starts afresh); on any fault nothing changes and the failure says why.
    Result<bool> restore(const Record& record);

    // --- operations ---
    void queue_defense(int slot, const std::string& kind);
    // Truck `slot`'s input this step from its source (nothing without a source).
    std::optional<SlotInput> read_truck_input(int slot) const { return cars_.read_input(slot, static_cast<std::uint64_t>(frame)); }
    void simulate(double dt);
    void finish(const Record& value);
    void abort(const std::string& why, int abandoned_slot = -1);
    void set_paused(bool value);
    std::vector<RigidBody3D*> competitors() const;
    // Pursuers, then each rig's tractor and trailer in slot order.
    std::vector<RigidBody3D*> all_bodies() const;
    double remaining_seconds() const;
    double head_start_remaining() const;
    bool outside_world(const Vector3& point) const;
    void reset_bot(int index);
    // The defence observer's rows of this step: per truck slot, one row per pursuer.
    std::vector<std::vector<DefenseSample>> sample_defenses(double dt);
    Transform3D bot_start(int index) const;
    double ground_height(const Vector3& point) const;
    PhysicsWorld* physics() const;
    int rig_count() const { return static_cast<int>(rigs.size()); }
    // The course id of `track_id`.
    std::string course_id() const;

protected:
    void enter_tree() override;
    void step_match(double delta) override { simulate(delta); }

private:
    friend struct FugitifSnapshot;
    // Around a snapshot's bodies: every body thawed and the per-step trackers started afresh,
    // then the freeze of the restored phase and the decks' view of the restored rigs.
    void thaw_for_restore();
    void settle_after_restore();
    bool setup();
    void build_pursuers();
    // Driving defences are credited only offline, and only when a seat's ledger carries the
    // career generation.
    bool driving_defences_allowed(const Record& sources) const;
    void select_target(int index, double dt);
    void update_capture(double dt);
    void resolve_finish();
    void hand_off();
    Record player_rows(bool timed_out) const;
    void sync_motion_freeze();
    void freeze_body(RigidBody3D& body, bool value);
    int pursuer_index(const RigidBody3D* body) const;

    RandomGenerator rng_;
    bool built_ = false;
    std::map<std::uint64_t, std::pair<Vector3, Vector3>> frozen_motion_;
};

}  // namespace velkstra::game
