// The launch tests' stand-in for the scene switch: records every switch asked for and answers
// with `answer`, while it lives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/launch/coliseum_launch.hpp"

namespace velkstra::game::test_launch {

struct Switches {
    std::vector<std::string> asked;
    Status answer = Status::Ok;
    Switches() {
        coliseum_launch::set_scene_switch([this](SceneTree&, std::string_view name) {
            asked.emplace_back(name);
            return answer;
        });
    }
    ~Switches() { coliseum_launch::set_scene_switch(nullptr); }
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;
};

}  // namespace velkstra::game::test_launch
