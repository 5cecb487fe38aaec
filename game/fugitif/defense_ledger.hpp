// The proof that a truck's defence threw a pursuer off its deck, for experience points. Three
// plain objects, one set per round, stepped by the match in this order every fixed step: the
// observer's rows at the start of the step (before anything moves), `begin` for each defence the
// gauge accepts and the ejection trackers, then the pursuers, then `observe` at the end while
// every truck is still in the round (else `close`).
//
// DefenseLedger opens a window for each accepted defence (and, in solo play with a current
// ledger, for each change of the driver's manoeuvre under riders), follows the pursuers that were
// on the deck, rejects every case something else could explain (a recovery, a foreign contact, a
// teleport, ambiguous driver input, leaving the wrong way or too weakly, coming back within a
// second, landing on the other deck), and credits at most one ejection per action and one credit
// per boarding. EjectionTracker is the looser count of pursuers thrown off whatever the cause: it
// feeds the truck's ejections, the HUD and the sounds, never experience.
//
// Trailer axes: x across the deck, y up, z along it; the deck is DECK_WIDTH × DECK_LENGTH centred
// on the trailer's origin with its top at DECK_TOP.
//
// Report record (a player row's `defense`): {"version", "accepted", "effective", "events":
// [{"action_id", "slot", "kind", "bot", "exit_seconds", "confirmed_seconds", "response_m_s"}],
// "events_truncated"}; `effective` counts every credit even when older events were dropped.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game {

// One pursuer measured against one truck at the start of a step.
struct DefenseSample {
    int bot = 0;
    bool qualified = false;       // its deck-hold tracker on this truck has acquired the deck
    std::int64_t boarding = 0;    // times it has acquired this deck so far
    std::int64_t reset = 0;       // its recoveries and repositionings so far
    bool engaged = false;         // a wheel on the deck or ramp
    bool present = false;         // its box overlaps the deck volume
    bool supported = false;       // carried by the deck or touching the trailer
    Vector3 relative_velocity;    // minus the trailer's point velocity there, trailer axes
    Vector3 own_accel;            // its own drive's acceleration, trailer axes
    Vector3 position;             // in the trailer's frame
    bool foreign_contact = false; // an impulse from anything but this rig and the ground
    bool rig_contact = false;     // this rig was hit by the other truck or a course obstacle
    bool teleport = false;        // moved more than max(1.5 m, 60 × dt) since the last sample
    bool other_deck = false;      // overlaps another truck's deck volume
    double steer = 0.0;           // the truck driver's steering now
    bool driver_brake = false;
    std::string driving_kind;     // "steering", "pedal_brake", "pedal_gas" or ""
    Vector3 driving_accel;        // the truck's driving push, trailer axes
    std::int64_t applied_serial = -1;  // the gauge's accepted count when its defence acted last step
};

struct DefenseEvent {
    std::string action_id;
    int slot = 0;
    std::string kind;
    int bot = 0;
    double exit_seconds = 0.0;       // when it left the deck
    double confirmed_seconds = 0.0;  // when its second off the deck was complete
    double response_m_s = 0.0;       // the unexplained velocity change, horizontal length

    Record to_record() const;
};

struct DefenseReport {
    std::string version;
    std::int64_t accepted = 0;
    std::int64_t effective = 0;
    std::vector<DefenseEvent> events;  // this slot's retained events, oldest first
    bool events_truncated = false;

    Record to_record() const;
};

namespace defense_deck {
// Half sizes of a car body when its metas give none: half width, half roof height, half length.
inline constexpr float DEFAULT_HALF_WIDTH = 1.01f;
inline constexpr float DEFAULT_ROOF_HEIGHT = 1.0f;
inline constexpr float DEFAULT_HALF_LENGTH = 1.67f;
// Whether a box overlaps the deck volume: `position` in the trailer frame, `axes` the body's
// x, y, z axes in trailer axes, `half` its half sizes along them.
bool overlaps(const Vector3& position, const std::array<Vector3, 3>& axes, const Vector3& half);
}  // namespace defense_deck

// The bookkeeping half of the observer: boarding counts, teleports and reset counts by pursuer.
// The match fills the physical measurements of each row; `track` fills `boarding`, `reset` and
// `teleport` from the row's `qualified` and the pursuer's world position.
class DefenseObserver {
public:
    void track(int slot, DefenseSample& row, const Vector3& world_position, double dt);
    // The match calls it whenever it recovers or repositions a pursuer.
    void reset_bot(int index);

private:
    std::map<std::pair<int, int>, std::int64_t> boardings_;
    std::map<std::pair<int, int>, bool> qualified_;
    std::map<std::pair<int, int>, Vector3> positions_;
    std::map<int, std::int64_t> resets_;
};

class DefenseLedger {
public:
    static constexpr std::string_view VERSION = "defense-observation-v2-pedals";
    static constexpr std::string_view DRIVING_VERSION = "defense-observation-v3-driving";
    static constexpr double EXIT_WINDOW = 0.5;
    static constexpr double CLEAR_SECONDS = 1.0;
    static constexpr double MIN_RESPONSE = 0.75;
    static constexpr std::size_t MAX_EVENTS = 64;

    // Driving defences are observed too; set by the match before the first step.
    bool driving_enabled = false;
    std::array<std::int64_t, 2> accepted{0, 0};   // last button serial accepted
    std::array<std::int64_t, 2> effective{0, 0};  // button defences credited
    std::array<std::int64_t, 2> driving_accepted{0, 0};
    std::array<std::int64_t, 2> driving_effective{0, 0};

    std::string_view version() const { return driving_enabled ? DRIVING_VERSION : VERSION; }
    // A defence the gauge has just accepted: `serial` its accepted count, `samples` the slot's rows.
    void begin(int slot, std::string_view kind, std::int64_t serial, double now, const std::vector<DefenseSample>& samples);
    // Advances every open action with this step's rows of all slots.
    void observe(double now, double dt, const std::vector<std::vector<DefenseSample>>& slots);
    // The pursuer was recovered: its candidacy ends in every open action.
    void invalidate_bot(int index);
    // Ends observation; counts and events stay for the report.
    void close();
    bool closed() const { return closed_; }
    DefenseReport report(int slot) const;
    const std::deque<DefenseEvent>& events() const { return events_; }
    std::size_t pending() const { return pending_.size(); }

private:
    struct Candidate {
        std::int64_t boarding = 0;
        std::int64_t reset = 0;
        double born = 0.0;
        Vector3 initial_velocity;
        Vector3 own_dv;
        Vector3 response;  // x and z only
        Vector3 driver_dv;
        double exit = -1.0;
        double steer = 0.0;
        std::string rejection;
    };
    struct Action {
        int slot = 0;
        std::string kind;
        std::int64_t serial = 0;
        std::string id;
        double start = 0.0;
        double end = 0.0;
        bool credited = false;
        bool driving = false;
        std::map<int, Candidate> candidates;  // by pursuer
    };

    void admit(Action& action, const DefenseSample& row, double now);
    void open_driving(int slot, double now, const std::vector<DefenseSample>& rows);
    // True when the candidate was credited (the action stops scanning).
    bool follow(Action& action, Candidate& c, const DefenseSample& row, double now, double dt);
    std::int64_t credited_boarding(int slot, int bot) const;

    std::vector<Action> pending_;
    std::array<std::string, 2> drive_keys_;
    std::map<std::pair<int, int>, std::int64_t> boarding_credits_;
    std::deque<DefenseEvent> events_;
    bool closed_ = false;
    double last_time_ = -1.0;
};

// Pursuers thrown off a truck's deck after standing on it, whatever threw them.
class EjectionTracker {
public:
    static constexpr double ARM_SECONDS = 0.15;   // supported on the deck
    static constexpr double AWAY_SECONDS = 0.35;  // then off it

    // The ejections completed in this step, from the truck's rows.
    int step(const std::vector<DefenseSample>& rows, double dt);

private:
    struct State {
        double support = 0.0;
        double away = 0.0;
        bool armed = false;
        std::int64_t reset = 0;
    };
    std::map<int, State> states_;
};

}  // namespace velkstra::game
