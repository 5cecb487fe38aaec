// FugitifMatch: one Fugitif round. It builds the course, one truck rig per driver (one in solo,
// two in a duel), the bot pursuers and one deck context per rig, and runs the round on the fixed
// step on the authority only: countdown (5 s, nothing moves), head start (3 s, pursuers frozen),
// trucks, pursuers, capture (a pursuer holding a deck for 5 s captures that truck), defence
// ledger, finish. The round ends at 120 s of race time ("time_limit") or at the first elimination
// ("elimination"); a duel with both trucks out in one step, or both alive at the limit, is a draw.
//
// Contract for whoever hosts it: hand it its FugitifSetup (configure) before it enters the tree;
// its state is its own: callers read it through accessors and change it only through the named
// calls below;
// install the trucks' input sources by truck slot (match/slot_input): each racing step truck i
// drives on its source's input, asks the defences whose request counts went up, and stands on
// idle pedals when the source gives nothing; a truck with no source at all keeps its command (a
// restored one its snapshot's). Each pursuer reads its own bot as its source (match/bot_input)
// once per step after the head start and drives on it at the bot's steering sensitivity; nobody
// installs one. Only an `authority` match advances. The step order (trucks → pursuers → capture
// → defence ledger → finish) is what the ledger, the ejection trackers and the capture rule rely
// on.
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
#include "game/fugitif/duel_carrier.hpp"
#include "game/fugitif/defense_ledger.hpp"
#include "game/fugitif/fugitif_setup.hpp"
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
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class StaticBody3D;
}

namespace velkstra::game {

class ModelFactory;

class FugitifMatch : public MatchCore {
public:
    static constexpr double TRUCK_STATION = 54.0;
    static constexpr double DUEL_LANE = 5.0;
    static constexpr std::uint64_t SEED_STRIDE = 7919;

    explicit FugitifMatch(std::string name = "FugitifMatch");
    ~FugitifMatch() override;

    // --- set-up (before the round enters the tree) ---
    // Takes the host's choices; the build cleans the course ones (see FugitifSetup).
    void configure(FugitifSetup setup) { setup_ = std::move(setup); }
    // Asked before each countdown step: a true answer holds the countdown for this step (the
    // round recorder waiting for the player's permission). Unset: never held.
    void set_countdown_hold(std::function<bool()> hold) { countdown_hold_ = std::move(hold); }
    // The session that carries this round to a peer program, when one does: the local player's
    // pause and leave go through it so that the peer hears them. Set and cleared by the session.
    void set_duel_carrier(DuelCarrier* carrier) { duel_carrier_ = carrier; }
    DuelCarrier* duel_carrier() const { return duel_carrier_; }

    // --- what the round was set up with (cleaned by the build) ---
    bool duel() const { return setup_.duel; }
    bool authority() const { return setup_.authority; }
    int local_slot() const { return setup_.local_slot; }
    int track_id() const { return setup_.track_id; }
    int bot_count() const { return setup_.bot_count; }
    int difficulty() const { return setup_.difficulty; }
    std::int64_t seed_value() const { return setup_.seed_value; }
    const std::string& session_id() const { return setup_.session_id; }
    bool local_network() const { return setup_.local_network; }
    bool online_settings() const { return setup_.online_settings; }
    bool network() const { return setup_.network; }
    const std::vector<Record>& pilot_sources() const { return setup_.pilot_sources; }
    const std::string& series_id() const { return setup_.series_id; }
    int round_number() const { return setup_.round_number; }
    bool last_round() const { return setup_.last_round; }
    // The season binding captured when the round is set up; every seat's result carries it.
    const Record& season_binding() const { return season_binding_; }
    // Why the set-up refused to build the round ("" when it built).
    const std::string& setup_error() const { return setup_error_; }

    // --- what a session changes once the round runs ---
    // Someone else credits the pilots (a duel session binding the round).
    void set_network(bool value) { setup_.network = value; }
    // A duel guest takes its host's match id.
    void adopt_session_id(std::string id) { setup_.session_id = std::move(id); }
    // The round stops advancing for good (its room round was dropped): it only mirrors now.
    void stop_authority() { setup_.authority = false; }

    // The round waits for its session (a peer, a room, the server) to let it go.
    bool waiting() const { return setup_.waiting; }
    void set_waiting(bool value) { setup_.waiting = value; }

    // --- the round as it stands ---
    const std::vector<TruckRig*>& rigs() const { return rigs_; }
    const std::vector<std::unique_ptr<DeckContext>>& contexts() const { return contexts_; }
    const std::vector<std::unique_ptr<Pursuer>>& bots() const { return bots_; }
    const std::vector<VehicleBody*>& pursuer_bodies() const { return pursuer_bodies_; }
    const std::vector<std::unique_ptr<PursuerDrive>>& drives() const { return drives_; }
    // Per pursuer, the truck slot it chases and how long that choice stays locked.
    const std::vector<int>& targets() const { return targets_; }
    const std::vector<double>& locks() const { return locks_; }
    const FugitifTrack* circuit() const { return circuit_.get(); }
    const FugitifWorld& nav() const { return nav_; }
    ModelFactory* models() const { return models_.get(); }
    Node3D* arena() const { return arena_; }
    StaticBody3D* ground() const { return ground_; }
    const std::vector<StaticBody3D*>& solid_objects() const { return solid_objects_; }
    double elapsed() const { return elapsed_; }
    double countdown() const { return countdown_; }
    bool paused() const { return paused_; }
    MatchPhase phase() const { return phase_; }
    // The round's result once it ended (empty before).
    const Record& result() const { return result_; }
    int result_revision() const { return result_revision_; }
    // The frozen seats of the match.
    const PilotSession& pilots() const { return pilots_; }
    // Truck slot → the ledger writer's report for that slot's pilot.
    const std::map<int, Record>& progression_previews() const { return progression_previews_; }
    // A room or online round's report for the local seat, credited by its session.
    void set_progression_preview(int slot, Record preview) { progression_previews_[slot] = std::move(preview); }
    // Per truck slot, the longest deck hold of any pursuer this step (seconds).
    const std::array<double, 2>& max_holds() const { return max_holds_; }
    // Racing steps taken (a mirror: the last snapshot's number).
    std::int64_t frame() const { return frame_; }
    const DefenseLedger& defense_ledger() const { return defense_ledger_; }
    // Per truck slot, the last brake and boost defence request counts its source gave.
    const std::array<std::array<std::int64_t, 2>, 2>& defense_serials() const { return defense_serials_; }
    // The defences truck `slot` ran this round as its HUD counts them: the ledger's on an
    // authority, the host's last word on a mirror; -1 when a mirror heard none.
    int defense_count(int slot) const;
    // A mirror's copy of its host's counts, by truck slot (empty: the host sends none).
    void take_host_defense_counts(std::vector<std::int64_t> counts) { host_defense_counts_ = std::move(counts); }
    // A pursuer's last position on the road (where a rescue puts it back).
    void remember_safe_position(const RigidBody3D& body);
    // A view's dress of pursuer `index`: the pivots its model brings replace its bare ones (empty
    // parts keep them), and from now on its drive turns them.
    void fit_pursuer_wheels(int index, VehicleParts parts);
    // The pursuer's wheels turn as it drives (a view dressed it).
    bool pursuer_dressed(int index) const;
    // Holds the countdown at `seconds` at least (a permission asked before the start).
    void raise_countdown(double seconds) { countdown_ = std::max(countdown_, seconds); }

    Signal<const Record&> finished;
    Signal<int> truck_ejected;
    Signal<int, const std::string&> defense_started;

    // --- presentation and control ---
    // The pause menu shows (set with `paused` by the shared pause).
    bool menu_open() const { return menu_open_; }
    void set_menu_open(bool open) { menu_open_ = open; }
    // The player left from the results panel (the garage then goes back to the modes page).
    bool leaving_results() const { return leaving_results_; }
    // After a leave the match handled itself, and when its owner should start the next round.
    Signal<> leave_requested;
    Signal<> restart_requested;
    // After every change of the shared pause, with its new value.
    Signal<bool> pause_changed;
    // Leaves the round: through the duel's carrier when there is one (it warns the peer), else the
    // round ends interrupted ("left", the local truck abandoning).
    void request_leave();
    // The local player's pause: through the duel's carrier when there is one (the peer's pause
    // too), else the round's own.
    void request_pause(bool value);
    // A carried duel's host waits for its gone guest (resuming would run the round without it).
    bool waiting_for_peer() const { return duel_carrier_ && duel_carrier_->waiting_for_peer(); }
    void request_result_leave();
    // Asks the owner for the next round; ignored with a network.
    void request_restart();
    // A mirrored round's own pause (a room guest's, the online client's): held pedals dropped;
    // the bodies stay where the host puts them and no signal goes out.
    void show_mirrored_pause(bool value);

    // --- snapshots ---
    // The round as a restored one goes on from (FugitifSnapshot's record form).
    Record to_record() const;
    // Takes a snapshot record into this round, which must field as many trucks and pursuers and
    // be fresh for the continuation to be the same as any other round restored from it (what the
    // snapshot leaves out starts afresh); on any fault nothing changes and the failure says why.
    Result<bool> restore(const Record& record);

    // --- operations ---
    // Queues defence `kind` for truck `slot` for its next step; refused while the round does
    // not race, for a wrecked truck, an unknown kind, and a boost a mirror's host does not take.
    // The first one queued in a step wins.
    void queue_defense(int slot, const std::string& kind);
    // Queues the defences `input` newly asks for truck `slot` (its request counts went up since
    // the last input seen), each through queue_defense.
    void ask_defenses(int slot, const SlotInput& input);
    // The defence queued for truck `slot` and not yet taken, taken off the queue (a duel guest
    // sends it to its host instead of running it).
    std::optional<std::string> take_queued_defense(int slot);
    // Truck `slot`'s input this step from its source (nothing without a source).
    std::optional<SlotInput> read_truck_input(int slot) const { return cars_.read_input(slot, static_cast<std::uint64_t>(frame_)); }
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
    int rig_count() const { return static_cast<int>(rigs_.size()); }
    // The course id of `track_id`.
    std::string course_id() const;

protected:
    void enter_tree() override;
    void step_match(double delta) override { simulate(delta); }

private:
    // The snapshot and the mirror's codec are the record forms of the round's state, read and
    // written whole.
    friend struct FugitifSnapshot;
    friend class DuelSnapshot;
    // The tests' way in (tests/game/fugitif/fugitif_match_probe.hpp).
    friend struct FugitifMatchProbe;
    // Around a snapshot's bodies: every body thawed and the per-step trackers started afresh,
    // then the freeze of the restored phase and the decks' view of the restored rigs.
    void thaw_for_restore();
    void settle_after_restore();
    bool build_round();
    void build_pursuers();
    // Driving defences are credited only offline, and only when a seat's ledger carries the
    // career generation.
    bool driving_defences_allowed(const Record& sources) const;
    void select_target(int index, double dt);
    // One step of pursuer `index` from its input source, its bot deciding against the deck
    // context of the truck it pursues: a car that left the world is put back, else its drive
    // steps on the input at the bot's own steering sensitivity.
    void step_pursuer(int index, DeckContext& context, double dt);
    void update_capture(double dt);
    void resolve_finish();
    void hand_off();
    Record player_rows(bool timed_out) const;
    void sync_motion_freeze();
    void freeze_body(RigidBody3D& body, bool value);
    int pursuer_index(const RigidBody3D* body) const;

    FugitifSetup setup_;
    std::function<bool()> countdown_hold_;
    DuelCarrier* duel_carrier_ = nullptr;
    Record season_binding_ = Record::object();
    std::string setup_error_;

    std::vector<TruckRig*> rigs_;
    std::vector<std::unique_ptr<DeckContext>> contexts_;
    std::vector<std::unique_ptr<Pursuer>> bots_;
    std::vector<VehicleBody*> pursuer_bodies_;
    std::vector<std::unique_ptr<PursuerDrive>> drives_;
    std::vector<int> targets_;
    std::vector<double> locks_;
    // Each pursuer's overturn recovery, kept in its MatchCar (match_cars(), in pursuer order).
    const MatchCarColumn<Recovery, &MatchCar::recovery> recoveries_{cars_};
    std::map<std::uint64_t, Vector3> last_safe_;
    std::unique_ptr<FugitifTrack> circuit_;
    FugitifWorld nav_;
    std::unique_ptr<ModelFactory> models_;
    Node3D* arena_ = nullptr;
    StaticBody3D* ground_ = nullptr;
    std::vector<StaticBody3D*> solid_objects_;
    double elapsed_ = 0.0;
    double countdown_ = 0.0;
    bool paused_ = false;
    bool menu_open_ = false;
    bool leaving_results_ = false;
    MatchPhase phase_ = MatchPhase::Countdown;
    Record result_ = Record::object();
    PilotSession pilots_;
    std::map<int, Record> progression_previews_;
    int result_revision_ = 0;
    std::array<double, 2> max_holds_{0.0, 0.0};
    std::array<std::optional<std::string>, 2> input_queues_;
    // Per truck slot, the last brake and boost defence request counts its source gave.
    std::array<std::array<std::int64_t, 2>, 2> defense_serials_{};
    std::vector<std::int64_t> host_defense_counts_;
    std::int64_t frame_ = 0;
    DefenseLedger defense_ledger_;
    DefenseObserver defense_observer_;
    std::array<EjectionTracker, 2> ejection_trackers_;

    RandomGenerator rng_;
    bool built_ = false;
    std::map<std::uint64_t, std::pair<Vector3, Vector3>> frozen_motion_;
};

}  // namespace velkstra::game
