/*
 * Adapts a live FugitifMatch to the two interfaces that the round recorder and the surface effects
 * read. Nearly every answer is fetched from the match at the moment of the call, so phase,
 * countdown and pause follow it without being synchronised. Both objects hold references, so the
 * match must outlive them.
 */
#include "game/fugitif_view/fugitif_round_views.hpp"

#include <algorithm>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

Node* FugitifRecordedRound::observed_node() { return &match_; }
std::optional<std::string> FugitifRecordedRound::observed_phase() const { return std::string(phase_name(match_.phase())); }
std::optional<int> FugitifRecordedRound::observed_round_number() const { return match_.round_number(); }
std::optional<bool> FugitifRecordedRound::observed_menu_open() const { return match_.menu_open(); }
std::optional<bool> FugitifRecordedRound::observed_paused() const { return match_.paused(); }
std::optional<double> FugitifRecordedRound::observed_countdown() const { return match_.countdown(); }
// The one call here that changes the match; the other observers just read it.
void FugitifRecordedRound::raise_countdown(double seconds) { match_.raise_countdown(seconds); }
bool FugitifRecordedRound::observed_has_network() const { return match_.network(); }
// A duel over a link is a network match from its set-up to its end.
bool FugitifRecordedRound::observed_network_in_match() const { return match_.network(); }
// A null panel reads as a pause that is not visible, and the root below is then null too.
bool FugitifRecordedRound::observed_pause_visible() const { return pause_panel_ && pause_panel_->showing(); }
Control* FugitifRecordedRound::observed_pause_root() const { return pause_panel_ ? pause_panel_->root() : nullptr; }
std::shared_ptr<StyleBox> FugitifRecordedRound::observed_panel_style(const Color& colour) const {
    return ui_style::panel(colour, Color::hex("#71818A"), 12);
}

// The list is built from the match on request, into the member vector that the returned reference
// can point to. Trucks out of the round and absent parts are skipped: six pursuers, one live truck
// with its trailer and one eliminated truck give 6 + 2 = 8 bodies.
const std::vector<RigidBody3D*>& FugitifEffectsScene::competitors() const {
    return keep_competitors(competitors_, [this](auto&& emit) {
        for (VehicleBody* body : match_.pursuer_bodies()) emit(body);
        for (const TruckRig* rig : match_.rigs()) {
            if (!rig || !rig->alive) continue;
            if (rig->tractor) emit(rig->tractor);
            if (rig->trailer) emit(rig->trailer);
        }
    });
}
const CollisionObject3D* FugitifEffectsScene::ground() const { return match_.ground(); }
int FugitifEffectsScene::track_id() const { return match_.track_id(); }
PhysicsWorld* FugitifEffectsScene::physics() const { return match_.physics(); }
const Circuit* FugitifEffectsScene::circuit() const { return match_.circuit(); }

}  // namespace velkstra::game
