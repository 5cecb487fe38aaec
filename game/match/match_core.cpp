#include "game/match/match_core.hpp"

namespace velkstra::game {

MatchCore::MatchCore(std::string name) : Node3D(std::move(name)), retired_(*this) {
    set_physics_process(true);
}

MatchCore::~MatchCore() = default;

void MatchCore::physics_process(double delta) {
    retired_.flush();
    step_match(delta);
}

}  // namespace velkstra::game
