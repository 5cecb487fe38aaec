// The SceneSnapshot of a game scene for the performance profiler and the admin lab: its mode,
// track, phase, pause and kind of session (which form the segment key a frame interval is counted
// under), and with details its cars, survivors, models and rigs. Everything is read through
// ObservedScene; a member the scene lacks counts as absent.
//
// Segment key: "<mode>/<track>/<phase>/<paused>/<session kind>", e.g.
// "coliseum/earth/racing/false/solo".
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {
class ObservedScene;
}

namespace velkstra::game::performance_context {

// "king", "coliseum" or "fugitif".
bool known_mode(const std::string& mode);
// Track ids 0..5 (clamped) as "docks", "quarry", "canyon", "moon", "glacier", "forest".
std::string track_name(int track_id);
// "solo", "lan" or "internet".
std::string session_kind(const ObservedScene& scene);
Record snapshot(const ObservedScene& scene, const std::string& mode, bool details = true);
std::string segment_key(const Record& snapshot);

}  // namespace velkstra::game::performance_context
