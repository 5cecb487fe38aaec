// Referee of a King round. Every fixed-rate step it samples each taking part car against the
// trailer (one DeckSample per car), keeps one DriverRow per slot and decides the end:
//   - the first car to hold the deck for HOLD_SECONDS wins ("hold"; cars reaching it in the same
//     step win together, and the step is shortened so the first hold lands exactly on 5 s);
//   - when regular time runs out with nobody on the deck: "timeout";
//   - otherwise an overtime of OVERTIME_SECONDS runs while one of the cars that were on the deck
//     (standing or on its roof) at the time-out stays there: "overtime_fall" when the last of
//     them leaves, "overtime_timeout" when the overtime runs out.
// When the round ends, five awards are handed out (split exactly between tied leaders) and
// recorded as award events. On a room guest this object is only a mirror that replication writes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/trailer/deck_hold.hpp"
#include "game/trailer/deck_scene.hpp"
#include "game/round/round_rows.hpp"

namespace velkstra::game {

// One contact of a car's body in the last physics step.
struct ScoreContact {
    int other_slot = -1;  // slot of the other taking part car; -1 for anything else
    Vector3 impulse;      // world
};

// What the score reads of one taking part car in this step, in slot order.
struct CompetitorFacts {
    DeckCar car;
    DeckHold* tracker = nullptr;  // the car's deck-hold tracker; null when it has none
    bool road_contact = false;    // from the car's driving state
    bool on_trailer = false;
    double mass = 1000.0;
    std::vector<ScoreContact> contacts;
    // deck_occupancy::vehicle_on_deck for `car`, where the scene keeps that verdict already.
    std::optional<bool> on_deck;
};

// The truck's manoeuvre, which voids pushes while it is hard.
struct TruckFacts {
    double lateral_acceleration = 0.0;  // trailer suspension, m/s²
    double trailer_yaw_rate = 0.0;      // rad/s
    bool manoeuvring_hard() const;
};

class RoundScore {
public:
    static constexpr double DURATION = 60.0;
    static constexpr double HOLD_SECONDS = 5.0;
    static constexpr double OVERTIME_SECONDS = 30.0;
    static constexpr int VICTORY_POINTS = 20;

    struct Award {
        const char* kind;
        double points;
    };
    // In award order: occupation, defenses, first boarding, speed peak, returns.
    static const std::array<Award, 5> AWARDS;

    double duration = DURATION;
    double time = 0.0;
    std::vector<DriverRow> drivers;
    bool finished = false;
    std::string finish_reason;        // "", "hold", "timeout", "overtime_fall", "overtime_timeout"
    std::vector<int> round_winners;
    bool overtime = false;
    bool overtime_started = false;
    std::vector<int> overtime_eligible;
    bool first_claimed = false;
    std::vector<AwardEvent> events;   // award order, then slot order
    bool awarded = false;

    // Regular time is 90 s when maximum_seconds is 90, else 60 s.
    void reset(int count, double maximum_seconds = 60.0);
    // Samples every taking part car (stepping its deck-hold tracker) and advances the round.
    void step(const DeckScene& scene, const std::vector<CompetitorFacts>& cars, const TruckFacts& truck, double delta);
    // The sampling half of `step` for one car; updates the row's boarding and last impact.
    DeckSample sample_car(const DeckScene& scene, const std::vector<CompetitorFacts>& cars, int slot,
                          const TruckFacts& truck, double delta);
    // The scoring half of `step`, with one sample per slot in slot order.
    void score(const std::vector<DeckSample>& samples, double delta);

    double remaining() const;
    double total(int slot) const;
    std::vector<int> winners() const;
    void finalize_awards();
    // Forgets the ongoing actions of a slot whose car was placed on the grid or road or moved by
    // recovery; the round's counters stand.
    void invalidate_actions(int slot);

private:
    double limit() const { return duration + (overtime ? OVERTIME_SECONDS : 0.0); }
};

}  // namespace velkstra::game
