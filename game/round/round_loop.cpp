// The fixed-rate step of a King round and the computed pose of the truck and its trailer.
//
// One step, in this order: countdown (the truck leads during its last 3 s), then racing: trailer
// update, road repair, slot 0's rescue, slot 0's drive, recovery, the other slots, the visual
// step, the deck score, and the end of the round. What only shows (the trailer's wheels, the
// surface effects) is left to whoever listens to `trailer_rolled` and `racing_stepped`.
//
// The trailer is placed, not simulated: the tractor stands 5.8 m ahead on the route, the trailer
// follows with a damped heading, rests on the suspension and is pitched clear of the road.
#include <algorithm>
#include <cmath>

#include "engine/core/node_cast.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/trailer/deck_occupancy.hpp"
#include "game/match/bot_input.hpp"
#include "game/round/king_round.hpp"
#include "game/trailer/trailer_pose.hpp"
#include "game/tracks/forest_route.hpp"

namespace velkstra::game {

// Without a route this is the identity pose. Either branch flag selects the branch road in
// drive_sample, and update_trailer passes the same condition to advance_route, so that station and
// pose stay on one road.
Transform3D KingRound::truck_pose(double distance, double lane) const {
    if (!route_) return Transform3D();
    return route_->drive_sample(distance, lane, forest_shortcut_ || selene_branch_);
}

void KingRound::step_bot(KingBot& bot, VehicleDrive& drive, double delta) {
    if (!bot.body) return;
    BotInput source(bot, *this, delta);
    const std::optional<SlotInput> input = source.read(frames_);
    // The rescue wish is asked after the bot's input was read for this step. A rescue replaces
    // driving: the input just read is dropped.
    if (bot.wants_rescue()) {
        // Slot 0's car can also be run by a bot, and the sign of bot_index tells the two resets
        // apart.
        if (bot.bot_index >= 0) reset_opponent(bot, false);
        else reset_car(false);
        return;
    }
    if (input) drive_from_input(*bot.body, drive, *input, KingBot::STEERING_SENSITIVITY, delta);
}

// Only the pedals and steering are blanked under the menu. The input itself stays present, so the
// slot still counts as driven by a person and no bot takes over.
std::optional<SlotInput> KingRound::read_input(int slot) {
    std::optional<SlotInput> input = cars_.read_input(slot, frames_);
    // A weekly attempt runs on under the pause panel, but nobody drives through it.
    if (input && weekly_challenge_active() && menu_is_open_) input->drive = DriveInput{};
    return input;
}

void KingRound::drive_from_input(RigidBody3D& body, VehicleDrive& drive, const SlotInput& input, double sensitivity,
                                 double delta) {
    auto* vehicle = node_cast<VehicleBody>(&body);
    if (!vehicle) return;
    // A boost needs gas without brake during racing. The serial is handed over on every step, also
    // when the boost is not allowed.
    const bool allowed = input.drive.gas && !input.drive.brake && match_info_.phase == MatchPhase::Racing;
    drive.round_boost.request(input.boost_serial, allowed);
    drive.step(*vehicle, *this, input.drive, sensitivity, delta);
}

// Runs either the countdown part or the racing part, never both in one call. The step that ends
// the countdown returns, so racing begins with the next one.
void KingRound::step_round(double delta) {
    if (is_room_guest()) return;
    if (menu_is_open_ && !weekly_challenge_active()) {
        // In a paused round the physics step is skipped only if nobody sees the world.
        if (world_unseen_ && world_unseen_())
            if (PhysicsWorld* world = tree_physics()) world->skip_step();
        return;
    }
    if (match_info_.phase == MatchPhase::Finished) return;
    if (!car_ || !route_) return;

    // Cuts the last racing step to the time left: with 0.01 s remaining, a step of 1/60 s becomes
    // 0.01 s, so the round does not run past its limit.
    if (countdown_left_ <= 0.0) delta = std::min(delta, std::max(0.0, round_score_.remaining()));

    if (countdown_left_ > 0.0) {
        if (countdown_hold_ && countdown_hold_()) return;
        // The share of this step that lies inside the lead window. With a window of 3 s, 3.01 s
        // left and a step of 0.05 s, 2.96 s remain afterwards and the truck moves for 0.04 s.
        // Earlier steps give a negative value, which becomes 0.
        double lead = std::min(delta, std::max(0.0, TRUCK_LEAD_SECONDS - std::max(countdown_left_ - delta, 0.0)));
        // A second limit: the lead time still owed caps the sum over all steps, whatever rounding
        // does to the single shares.
        lead = std::min(lead, countdown_lead_remaining_);
        countdown_lead_remaining_ = std::max(0.0, countdown_lead_remaining_ - lead);
        if (lead > 0.0) update_trailer(lead);
        trailer_rolled.emit(truck_director_.speed * lead);
        countdown_left_ -= delta;
        // Sixty steps of 1/60 s make a second: what summing them leaves over is not time.
        if (countdown_left_ < COUNT_EPSILON) countdown_left_ = 0.0;
        scores_refreshed.emit();
        countdown_presented.emit();
        if (countdown_left_ <= 0.0) {
            freeze_participants(false);
            match_info_.phase = MatchPhase::Racing;
        }
        return;
    }

    countdown_cleared.emit();
    ++frames_;
    racing_time_ += delta;
    // The trailer moves before the cars are handled, so the deck tests and drives below see its
    // pose for this step.
    update_trailer(delta);

    const auto list = competitors();
    for (RigidBody3D* body : list) repair_road_penetration(*body);

    MatchCar& own = *cars_.at(0);
    // Remembering is the else branch so that a place below the road or outside the world is not
    // recorded as a road position.
    if (track_id() != Circuit::CANYON &&
        (car_->global_position().y < -5.0f || outside_world(car_->global_position())))
        reset_car(false);
    else
        remember_road_position(*car_, own.drive.road_contact, own.drive.on_trailer);

    // Without a driver the car still runs its driving model on idle pedals: its tyres grip and
    // its suspension holds, as under a player who lets go.
    if (const auto input = read_input(0)) drive_from_input(*car_, own.drive, *input, sensitivity_, delta);
    else if (own.bot) step_bot(*own.bot, own.drive, delta);
    else drive_from_input(*car_, own.drive, SlotInput{}, sensitivity_, delta);

    // Indexes cars_ by place in the competitor list, which relies on that list being in slot order
    // from slot 0 without gaps.
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        MatchCar& c = *cars_.at(slot);
        if (c.body && c.recovery.step(*c.body, *this, delta)) recovered(static_cast<int>(slot), c);
    }

    // Slot 0 was driven above. In the other seats a person's input comes first, and the bot drives
    // whenever there is none.
    for (std::size_t i = 1; i < cars_.size(); ++i) {
        MatchCar& c = *cars_.at(i);
        if (!c.taking_part || !c.bot || !c.body) continue;
        KingBot& bot = *c.bot;
        const std::optional<SlotInput> input = read_input(static_cast<int>(i));
        if (!input) {
            step_bot(bot, c.drive, delta);
            continue;
        }
        // A person on a bot's seat: the same fall rescue and road memory as slot 0's.
        if (track_id() != Circuit::CANYON && (c.body->global_position().y < -5.0f || outside_world(c.body->global_position()))) {
            // A rescued car is not driven again until the next step.
            reset_opponent(bot, false);
            continue;
        }
        remember_road_position(*c.body, c.drive.road_contact, c.drive.on_trailer);
        drive_from_input(*c.body, c.drive, *input, sensitivity_, delta);
    }

    racing_stepped.emit(delta);
    // The distance comes from the trailer's measured velocity here, while the countdown uses the
    // director's speed.
    trailer_rolled.emit(double(trailer_linear_velocity_.length()) * delta);

    const bool on_deck = car_is_on_deck();
    TruckFacts truck_facts;
    truck_facts.lateral_acceleration = suspension_.lateral_acceleration;
    truck_facts.trailer_yaw_rate = trailer_turn_rate_;
    // Scored after the trailer and all cars have been handled, so the facts belong to the finished
    // step. The trailer's turn rate is the one update_trailer worked out in this same call.
    round_score_.step(*this, competitor_facts(), truck_facts, delta);
    hold_time_ = round_score_.drivers.empty() ? 0.0 : round_score_.drivers[0].hold;

    if (round_score_.finished) {
        finish_round();
        // The step that ends the round skips the driving presentation.
        return;
    }
    driving_presented.emit(on_deck);
    if (view_) view_->present_driving(on_deck);
}

// A recovered car starts afresh: its deck hold, running scoring actions, drive state and bot queue
// timers all belong to the place it was taken from.
void KingRound::recovered(int slot, MatchCar& c) {
    c.hold.reset();
    round_score_.invalidate_actions(slot);
    c.drive.reset();
    if (c.bot) c.bot->blocked_entry = c.bot->queue_left = 0.0;
    if (slot == 0) hold_time_ = 0.0;
}

// Works from front to back: route station, tractor heading, trailer heading, hitch, suspension,
// final pose, and then the velocities from the change of pose. A delta of 0 places the truck
// without moving it: headings snap to the route and velocities become zero.
void KingRound::update_trailer(double delta) {
    if (!route_) return;
    // Read before the body is moved below, because contacts and velocities are measured against
    // the old pose.
    const Transform3D before = KingRound::trailer_transform();
    const double heading_before = trailer_yaw_;

    const TruckCommand command = truck_director_.step(*this, delta);
    if (truck_moving_ && delta > 0.0)
        path_station_ = route_->advance_route(path_station_, delta * command.speed, forest_shortcut_ || selene_branch_);

    const Transform3D target = truck_pose(path_station_ + trailer_pose::TRACTOR_LEAD, command.lane);
    const double route_yaw = trailer_pose::yaw_from(target.basis);
    const double route_pitch = trailer_pose::pitch_from(target.basis);

    if (!motion_initialized_ || delta <= 0.0) {
        tractor_yaw_ = route_yaw;
        trailer_yaw_ = route_yaw;
        motion_initialized_ = true;
    } else if (truck_moving_) {
        // The heading follows the tractor's real path from its last position to the new target, so
        // a lane change turns it too.
        const Vector3 current = truck_body_ ? truck_body_->global_position() : target.origin;
        Vector3 motion = target.origin - current;
        motion.y = 0.0f;
        // Below about 3 mm of travel the direction means little, so the old heading is kept.
        if (motion.length_squared() > 0.00001f) {
            const double wanted = trailer_pose::yaw_of(motion);
            // Closes a share of the gap per step, 5% at 1/60 s, the short way round. The cap of 1
            // prevents overshoot on steps longer than a third of a second.
            tractor_yaw_ += trailer_pose::wrap_angle(wanted - tractor_yaw_) * std::min(delta * 3.0, 1.0);
        }
        const double error = trailer_pose::wrap_angle(tractor_yaw_ - trailer_yaw_);
        // A damped spring pulls the trailer behind the tractor. From rest, an error of 0.1 rad
        // accelerates it by 0.7 rad/s²; from 0.5 rad on, the clamp holds it at 3.5. The turn rate
        // itself stops at 1.1 rad/s, so a sharp bend is taken gradually.
        trailer_follow_rate_ += std::clamp(7.0 * error - 3.6 * trailer_follow_rate_, -3.5, 3.5) * delta;
        trailer_follow_rate_ = std::clamp(trailer_follow_rate_, -1.1, 1.1);
        trailer_yaw_ += trailer_follow_rate_ * delta;
    }

    const double tractor_bank = route_->bank_at(path_station_ + trailer_pose::TRACTOR_LEAD);
    const Transform3D tractor(trailer_pose::orientation(tractor_yaw_, route_pitch, tractor_bank), target.origin);
    if (truck_body_) truck_body_->set_global_transform(tractor);
    if (view_) view_->animate_tractor(delta, command, route_yaw);

    const double slope = trailer_pose::pitch_from(truck_pose(path_station_, 0.0).basis);
    const bool in_forest_branch = forest_shortcut_ && route_->forest_route && route_->forest_route->contains(path_station_);
    const double bank = in_forest_branch ? 0.0 : route_->bank_at(path_station_);
    const Basis road_frame = trailer_pose::orientation(trailer_yaw_, slope, bank);
    // The hitch is fixed to the tractor, and the trailer's origin is then measured back from it in
    // the trailer's own frame. This keeps the two joined at any angle between them.
    const Vector3 hitch = tractor.origin + tractor.basis.z() * static_cast<float>(trailer_pose::HITCH_BEHIND_TRACTOR) +
                          tractor.basis.y() * static_cast<float>(trailer_pose::HITCH_HEIGHT);
    const Vector3 ground_origin = hitch + road_frame.z() * static_cast<float>(trailer_pose::HITCH_AHEAD) -
                                  road_frame.y() * static_cast<float>(trailer_pose::HITCH_HEIGHT);
    // Taken from the unsprung ground origin, not from the final pose, so that the suspension's own
    // movement does not feed back into its input.
    const Vector3 ground_velocity =
        delta > 0.0 ? (ground_origin - previous_trailer_origin_) / static_cast<float>(delta) : Vector3();

    double load_moment = 0.0;
    if (trailer_body_) {
        const auto& list = competitors();
        for (RigidBody3D* body : list) {
            const DeckCar c = deck_car(*body);
            // The truck director asked the same poses whether this car is on the deck.
            const bool occupied = vehicle_on_deck(*body) && deck_occupancy::axles_on_deck_top(*this, c);
            // A car lying on its roof loads the deck as well. Each adds sideways offset times
            // mass: 1000 kg at 0.5 m gives 500, and equal cars on opposite sides cancel out.
            if (occupied || deck_occupancy::roof_on_deck(*this, c))
                load_moment += deck_occupancy::trailer_local(*this, body->global_position()).x * body->mass();
            const auto* vehicle = node_cast<VehicleBody>(body);
            if (!vehicle) continue;
            const ObjectId trailer = trailer_body_->instance_id();
            for (const ContactSample& contact : vehicle->contact_samples) {
                if (contact.other.id() != trailer) continue;
                // The sign is turned to get the push on the trailer, expressed in the frame it had
                // before this step.
                const Vector3 impulse = before.basis.xform_inv(-contact.impulse);
                // Lets only mainly sideways hits through, so that wheels pressing down on the deck
                // do not count as impacts. With 100 vertical, 50 sideways is ignored and 70
                // counts.
                if (std::abs(impulse.x) > 0.65f * std::abs(impulse.y)) {
                    const double height = std::clamp(double(before.xform_inv(contact.point).y), 0.35, 1.4);
                    suspension_.impact(impulse.x, height);
                }
            }
        }
    }
    // Comes after the loop because it needs the complete load moment and the impacts gathered
    // there.
    suspension_.step(delta, ground_velocity, Basis::from_yaw(trailer_yaw_), load_moment);
    Transform3D pose = suspension_.grounded_transform(ground_origin, trailer_yaw_, trailer_pose::WHEEL_X, 1.625,
                                                     trailer_pose::RAMP_END_Z, slope, trailer_pose::HITCH_AHEAD, bank);
    const int t = track_id();
    // On these tracks the sprung pose is fitted to the route once more, with the hitch passed in;
    // Glacier needs it only with its updated route.
    if (t == Circuit::DOCKS || t == Circuit::QUARRY || t == Circuit::MOON_BASE || t == Circuit::FOREST ||
        (t == Circuit::GLACIER && route_->glacier_update))
        pose = trailer_pose::fit_banked_trailer(*route_, pose, road_frame, hitch);
    // Must store the same point that the ground velocity above is measured from, not the fitted
    // pose.
    previous_trailer_origin_ = ground_origin;
    if (trailer_body_) trailer_body_->set_global_transform(pose);

    if (delta > 0.0) {
        trailer_linear_velocity_ = (pose.origin - before.origin) / static_cast<float>(delta);
        trailer_turn_rate_ = trailer_pose::wrap_angle(trailer_yaw_ - heading_before) / delta;
        trailer_spin_ = trailer_pose::angular_velocity(before.basis, pose.basis, delta);
    } else {
        // Without elapsed time there is no rate to divide out, and a mere placement must not look
        // like movement to readers of these velocities.
        trailer_linear_velocity_ = Vector3();
        trailer_turn_rate_ = 0.0;
        trailer_spin_ = Vector3();
    }
}

}  // namespace velkstra::game
