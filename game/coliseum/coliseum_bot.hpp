// ColiseumBot: the driver of a computer-controlled car in a Coliseum round. It picks a rival to
// ram, aims ahead of it, relocates through waypoints to leave walls and circling fights, climbs
// the promontoire by its ramps, reverses out of dead ends and fires the round boost once on a
// straight run, and raises its shield by the risk rule of computer-driven seats (shield_ai).
//
// It is its slot's input source when nothing else drives it: each read gives one SlotInput, the
// same record a person's pads or a peer give, its boost and shield as request counts. A bot asks
// for each at most once a round (a round boost and a shield serve once), so its counts go from
// 0 to 1 and stay. The match points it at the round as it stands this step (`watch`) before it
// reads it; pointed at nothing, it gives nothing.
//
// Two manners: configured with a seed it is varied (a seeded generator draws its tactic, waypoints
// and target noise, in a fixed order, so the same seed, spawn and floor give the same bot); never
// configured it is plain (fixed tie-break by slot). A bot lives for one round.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/shield.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {

// What a bot reads of its round, in slot order.
struct BotView {
    const std::vector<ArenaCar>* cars = nullptr;
    const std::vector<double>* health = nullptr;
    std::string surface = "earth";
    int difficulty = 1;
    // Top speed of each car with its running boost, when the scene offers it.
    const std::vector<double>* speed_limits = nullptr;
    // Each car's shield, when the scene offers it: a bot whose shield is unspent raises it at risk.
    const std::vector<Shield>* shields = nullptr;
    // The fixed step the read stands for (seconds).
    double dt = 1.0 / 60.0;
};

class ColiseumBot : public InputSource {
public:
    static constexpr std::array<double, 3> LEAD = {0.35, 0.7, 1.0};
    static constexpr std::array<double, 3> HEALTH_WEIGHT = {0.0, 0.06, 0.12};
    static constexpr std::array<double, 3> BOOST_HEADING = {0.1, 0.12, 0.18};
    static constexpr std::array<double, 3> BOOST_NEAR = {16, 12, 10};
    static constexpr std::array<double, 3> BOOST_FAR = {28, 32, 38};

    explicit ColiseumBot(int slot = 0) : slot(slot) {}

    int slot = 0;
    int difficulty_override = -1;
    int target = -1;
    double think = 0.0;
    double recovery = 0.0;
    double recovery_steer = 0.0;
    bool vehicle_recovery = false;
    double stuck = 0.0;
    double orbit = 0.0;
    double last_distance = 999.0;
    int access_ramp = -1;
    bool platform_visited = false;
    double boost_ready = 0.0;
    std::optional<RandomGenerator> rng;
    int tactic = 0;
    Vector3 waypoint;
    double waypoint_seconds = 0.0;
    double edge_seconds = 0.0;

    bool varied() const { return rng.has_value(); }
    void configure(std::uint64_t seed, const Vector3& spawn, const std::string& surface);
    Vector3 interior_point(const Vector3& point, const std::string& surface, double near, double far);
    Vector3 navigation_point(const ArenaCar& car, const Vector3& chase, double distance, double dt);
    // The round the next read decides on (null: the read gives nothing).
    void watch(const BotView* view) { view_ = view; }
    std::optional<SlotInput> read(std::uint64_t step) override;

private:
    // This step's pedals and steering, with the boost asked for on this step only.
    SlotInput decide(const BotView& view, double dt);

    std::string surface_ = "earth";
    const BotView* view_ = nullptr;
    std::int64_t boost_requests_ = 0;
    std::int64_t shield_requests_ = 0;
};

}  // namespace velkstra::game
