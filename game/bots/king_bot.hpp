// The computer driver of one car in a King round. Every step it decides gas, brake and steering:
// it chases the truck along the route, lines up behind the ramp, boards, holds the deck against
// the others, contests a rival's hold, queues aside when the ramp entry is blocked and backs out
// when stuck.
//
// Each driver has a personality drawn from its own generator (AGGRESSIVE, STRATEGIC, BLOCKER, or
// VARIABLE, which switches between the first three now and then), and per-index values (pass
// side, chase lane, queue depth, rhythm) so that five bots do not drive the same line. A seeded
// match seeds each bot once with seed + bot_index x 7919; the personality then stays for the match.
//
// Decisions are taken every THINK_SECONDS of the level (plus the slot's stagger) and held in
// between. The driver never moves its car: `step` returns what a person's pedals and steering
// would give, its round boost is asked as a person's double taps ask it (a request count), and a
// car that left the world asks to be put back (`wants_rescue`). match/bot_input makes it a slot's
// input source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/random.hpp"
#include "engine/math/transform3d.hpp"
#include "game/bots/bot_awareness.hpp"
#include "game/bots/bot_drive.hpp"
#include "game/bots/bot_navigation.hpp"
#include "game/bots/bot_tactics.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class KingBotScene;

class KingBot {
public:
    enum Personality { AGGRESSIVE = 0, STRATEGIC = 1, BLOCKER = 2, VARIABLE = 3 };
    static constexpr std::uint64_t SEED_STRIDE = 7919;
    static constexpr double STEERING_SENSITIVITY = 1.3;

    // Seeded from entropy, then the personality is drawn. Index 0-4 for bot slots 1-5, -1 for the
    // scene's own car.
    explicit KingBot(int bot_index = 0);
    virtual ~KingBot() = default;

    RigidBody3D* body = nullptr;  // not owned
    BotDrive* drive = nullptr;    // not owned
    int bot_index = 0;
    int difficulty_override = -1;
    BotNavigation navigation;
    BotAwareness awareness;
    RandomGenerator rng;
    int personality = AGGRESSIVE;
    int behavior = AGGRESSIVE;
    double behavior_timer = 0.0;
    double decision_phase = 0.0;
    std::string state = "approach";
    double think_timer = 0.0;
    bool gas = false;
    bool brake = false;
    double steer = 0.0;
    double recovery_left = 0.0;
    double stuck_time = 0.0;
    double blocked_entry = 0.0;
    double queue_left = 0.0;
    int pass_side = -1;
    double side_lock = 0.0;
    double start_elapsed = -1.0;
    double approach_offset = 0.0;
    // Its draft and boost clocks and last pass verdict (they last as long as its car).
    bot_tactics::TacticsClocks tactics;

    // Seeds the generator and redraws the personality.
    void set_competition_seed(std::uint64_t value);
    // The seed a match with competition seed `competition_seed` (> 0) gives this bot.
    static std::uint64_t competition_seed_for(std::uint64_t competition_seed, int bot_index);
    // A new round's strategy: awareness, pass side, side lock, clock, boarding aim, controls.
    void reset_strategy(const KingBotScene& scene);
    // The round engine's reset of a placed car (grid or rescue): the stuck, recovery, decision,
    // blocked-entry and queue timers to 0, then a new strategy.
    void reset_after_placement(const KingBotScene& scene);
    // After the recovery module moved the car: the ramp-entry bookkeeping starts over.
    void clear_entry_timers();
    // The side to pass on (-1 left, +1 right), held for 0.65 s once chosen.
    int choose_side(const KingBotScene& scene);
    // The awareness' selected rival, or null.
    RigidBody3D* deck_threat() const { return awareness.threat(); }
    // One fixed step: the pedals and steering (-1..1, positive steers left) for the driving
    // model at STEERING_SENSITIVITY, or nothing when the car is not driven this step (the
    // countdown holds it, or it left the world).
    std::optional<DriveInput> step(KingBotScene& scene, double delta);
    // The car fell below the world or left it at the last step: its round puts it back on the
    // road. Asked again every step until a road pose was free.
    bool wants_rescue() const { return wants_rescue_; }
    // The round-boost requests asked since the strategy was last reset (a new round, a placed
    // car): a count above the last one the car saw asks once, as a person's taps do.
    std::int64_t boost_requests() const { return boost_requests_; }

    // Per-index values.
    int initial_pass_side() const;
    double decision_stagger() const;
    double queue_stagger() const;
    double chase_lane() const;
    double queue_depth() const;
    double wobble_phase() const;
    bool moon_side_preference() const;
    // The level this bot drives at now.
    int level(const KingBotScene& scene) const;

protected:
    // What a driver of another mode changes of the King decisions. The King bot keeps them all.
    struct DecisionStyle {
        // Turns with a large heading error slow to 4.5-5.2 m/s everywhere (the King bot has a
        // faster docks variant while chasing).
        bool plain_turns = false;
        // The round boost and slipstream tactics.
        bool tactics = true;
        // The chase brakes above the wanted speed plus this.
        double chase_brake_margin = 0.9;
        // The boarding aim's offset from a tracked rival is taken near the truck whether boarding
        // or approaching (the King bot takes it only when boarding).
        bool offset_whole_approach = false;
    };
    DecisionStyle style;

    // The aim of a driver far from the truck, and the speed it wants there.
    virtual Vector3 chase_target(KingBotScene& scene, int level, double& wanted);
    // A last look at the aim while chasing, approaching or queueing (after the traffic check).
    virtual Vector3 refine_aim(KingBotScene& scene, const Vector3& position, const Vector3& aim) { return aim; }

private:
    void draw_personality();
    void decide(KingBotScene& scene, int level, bool on_deck);

    bool wants_rescue_ = false;
    std::int64_t boost_requests_ = 0;
};

}  // namespace velkstra::game
