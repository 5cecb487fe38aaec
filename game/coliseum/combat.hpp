// Combat: the referee of one Coliseum round. Each fixed step it turns the car-to-car contacts of
// the last physics step into damage, adds the wall and Titan roll-over damage of its two trackers
// and the floor's events, applies shields and overtime, credits damage, eliminations, assists and
// the kill heal, and decides the winner; at the time limit it ranks the survivors.
//
// Invariants: every per-slot list has one entry per car of setup(); health never goes below 0 and
// never above maximum; `winner` is -2 while running, -1 for a draw, else the winning slot, and once
// decided nothing changes until the next setup. Contacts are judged with the velocities of the
// previous fixed step (the contact rows come from the physics step in between). Non-finite contact
// values and zero masses are skipped, never converted.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/boundary_damage.hpp"
#include "game/coliseum/impact_event.hpp"
#include "game/coliseum/shield.hpp"
#include "game/coliseum/titan_roll.hpp"

namespace velkstra::game {

class Combat {
public:
    static constexpr double ASSIST_SHARE = 0.2;
    static constexpr double ASSIST_WINDOW = 10.0;
    static constexpr int RUNNING = -2;
    static constexpr int DRAW = -1;

    struct Contribution {
        double damage = 0.0;
        double time = 0.0;
    };

    std::vector<int> models;
    std::vector<double> health;
    std::vector<double> maximum;
    std::vector<double> dealt;
    std::vector<int> kills;
    std::vector<int> assists;
    std::vector<std::set<int>> assisted_victims;
    std::vector<std::set<int>> credited_victims;
    std::vector<std::map<int, Contribution>> contributions;  // per victim: attacker -> credit
    std::vector<double> survived;
    std::vector<int> eliminated;
    std::map<std::string, double> locks;  // "lo:hi" -> seconds apart
    int winner = RUNNING;
    std::string finish_reason;
    double time = 0.0;
    bool overtime = false;
    std::vector<Shield> shields;
    BoundaryDamage boundary;
    TitanRoll titan_roll;
    bool has_titan = false;

    void setup(const std::vector<int>& round_models);
    int count() const { return static_cast<int>(health.size()); }
    bool decided() const { return winner != RUNNING; }
    bool is_alive(int slot) const { return slot >= 0 && slot < count() && health[slot] > 0.0; }
    std::vector<int> alive() const;

    std::vector<ImpactEvent> step(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous, double dt,
                                  const std::vector<ImpactEvent>& terrain_events = {});
    void apply_events(std::vector<ImpactEvent>& events);
    bool begin_overtime();
    std::array<long long, 3> time_score(int slot) const;
    bool better(int a, int b) const;
    void finish_at_limit();
    std::vector<int> standings() const;
    bool is_draw(int slot) const;

    static std::string pair_key(int a, int b);
};

}  // namespace velkstra::game
