// The starting grid of a King round: two staggered columns behind the truck, 3.5 m apart, one
// row every 2.9 m from START_DISTANCE. Position 0 is the one nearest the truck. The first round
// shuffles the slots; from round 2 on the drivers line up by match standing, the weakest in
// front and the leader furthest back (a stable insertion, so full ties keep the shuffled order).
// A competition seed fixes the grid to slot s on position s.
#pragma once

#include <vector>

#include "engine/core/random.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game::grid {

inline constexpr double START_DISTANCE = 22.0;
inline constexpr double ROW_SPACING = 2.9;
inline constexpr double COLUMN_OFFSET = 1.75;
inline constexpr double HEIGHT = 0.51;
inline constexpr int POSITIONS = 6;

// (lateral, height above the road, metres behind the truck's station) of position k.
Vector3 slot(int k);

// Scores compare as equal within 0.00001 of the first one's size, or within 0.00001 outright.
bool nearly_equal(double a, double b);

// The shuffled list of slots 0..n-1 (entry p is the slot on position p): for i from n-1 down
// to 1, j drawn from 0..i and entries i and j swapped.
std::vector<int> shuffled(int n, RandomGenerator& rng);
// Moves every slot forward past the ones ahead of it that stand better in the match (more
// points; between nearly equal points, more round victories). Missing entries read as 0.
void order_by_standing(std::vector<int>& list, const std::vector<double>& scores, const std::vector<int>& victories);
// Turns "slot on position p" into "position of slot s" (the grid_order the scene keeps).
std::vector<int> positions_of(const std::vector<int>& list);
// 0, 1, ..., n-1.
std::vector<int> identity(int n);

}  // namespace velkstra::game::grid
