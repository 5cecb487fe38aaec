// ColiseumInventoryScene: the developer tool `coliseum/diagnostics/inventory`. It builds the arena
// scene once (drawn, no audio, never stepped), switches it through the four floors, measures
// each floor's world and its architecture, prints one line
//   QZ_ARENA_INVENTORY {"<floor>": {"whole_arena": {...}, "architecture": {...}}, ...}
// on standard output and quits with 0.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumInventoryScene : public Node {
public:
    static constexpr const char* PREFIX = "QZ_ARENA_INVENTORY ";

    ColiseumInventoryScene();

    std::function<void(const std::string&)> status_output;
    Record report = Record::object();

    // The measurements of every floor of a fresh arena scene under `host`.
    static Record measure_floors(Node& host);

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    int frames_ = 0;
};

}  // namespace velkstra::game
