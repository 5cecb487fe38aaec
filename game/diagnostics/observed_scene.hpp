// ObservedScene: what the diagnostics (crash trace, profiler, admin lab, round recorder) read of a
// game scene. The diagnostics sit below the modes and never include them; each game scene offers
// this face instead. Every read has an "absent" default (nullopt, empty, null): a scene answers
// only what it has, and a member it lacks counts as absent, as the reports expect.
//
// `observed_mode` names the kind of scene: "king" (the main scene), "coliseum" (the arena
// scene) or "fugitif" (the Fugitif match scene).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/color.hpp"

namespace velkstra {
class Control;
class Node;
class StyleBox;
}  // namespace velkstra

namespace velkstra::game {

class ObservedScene {
public:
    virtual ~ObservedScene() = default;

    virtual std::string observed_mode() const = 0;
    // The scene as a node of the tree.
    virtual Node* observed_node() = 0;
    // The scene has finished building (its start-up ran).
    virtual bool observed_ready() const { return true; }

    // --- match state ---
    // "idle", "countdown", "racing", "finished", ...; nullopt without a match state.
    virtual std::optional<std::string> observed_phase() const { return std::nullopt; }
    virtual std::optional<int> observed_round_number() const { return std::nullopt; }
    virtual std::optional<bool> observed_menu_open() const { return std::nullopt; }
    virtual std::optional<bool> observed_paused() const { return std::nullopt; }
    virtual std::optional<bool> observed_session_started() const { return std::nullopt; }
    // Seconds of countdown left, and raising it (the recorder holds a start for the permission).
    virtual std::optional<double> observed_countdown() const { return std::nullopt; }
    virtual void raise_countdown(double seconds) {}
    // The round clock (King) or the elapsed game time (the others).
    virtual std::optional<double> observed_game_clock() const { return std::nullopt; }

    // --- where ---
    virtual std::optional<int> observed_track_id() const { return std::nullopt; }
    // The arena surface id (Coliseum).
    virtual std::optional<std::string> observed_surface() const { return std::nullopt; }
    virtual bool observed_has_circuit() const { return false; }
    virtual Record observed_quarry_scenery_update() const { return Record(); }

    // --- sessions ---
    virtual std::optional<bool> observed_local_network() const { return std::nullopt; }
    // Whether the scene has an online session, and whether that session has a room.
    virtual bool observed_has_online_session() const { return false; }
    virtual bool observed_online_session_has_room() const { return false; }
    // The `network` node: in a match, active, in global mode, its transport's kind.
    virtual bool observed_has_network() const { return false; }
    virtual bool observed_network_in_match() const { return false; }
    virtual bool observed_network_active() const { return false; }
    virtual bool observed_network_global_mode() const { return false; }
    virtual std::string observed_network_transport_kind() const { return ""; }

    // --- rendering ---
    virtual std::optional<bool> observed_render_enabled() const { return std::nullopt; }

    // --- details (once a second) ---
    // King: competitors; Coliseum: cars; Fugitif: pursuers plus rigs.
    virtual std::optional<int> observed_cars() const { return std::nullopt; }
    // Coliseum cars still fighting; Fugitif rigs still free.
    virtual std::optional<int> observed_alive() const { return std::nullopt; }
    virtual std::vector<int> observed_models() const { return {}; }
    virtual std::optional<int> observed_rigs() const { return std::nullopt; }
    // The crash trace's Coliseum fields (phase, game_seconds, paused, count, surface, models,
    // round, non_finite_slots, max_speed_m_s, max_angular_rad_s, bursts), or an empty object.
    virtual Record observed_trace_sample() const { return Record::object(); }
    // The crash trace's "scene_ready" fields beyond scene_id and mode (Coliseum: count, models,
    // surface, rounds, difficulty).
    virtual Record observed_ready_fields() const { return Record::object(); }

    // --- presentation (round recorder) ---
    // The pause overlay: shown or not, and its root control (null without one).
    virtual bool observed_pause_visible() const { return false; }
    virtual Control* observed_pause_root() const { return nullptr; }
    // The scene's flat panel style with that background.
    virtual std::shared_ptr<StyleBox> observed_panel_style(const Color& colour) const { return nullptr; }
};

}  // namespace velkstra::game
