/*
 * Copies the state of the round into a plain AudioFrame each time the mixer asks, so sound code
 * holds no reference into the round's parts. `attach` installs `frame` as the mixer's `follow`
 * callback, and `frame` uses `seat_car` to decide whose car, drive and hold row are reported. Data
 * flows one way: the scene is taken as const and is only read.
 */
#include "game/audio/king_audio_feed.hpp"

#include <cmath>
#include <utility>

#include "engine/core/files.hpp"
#include "game/audio/game_audio.hpp"
#include "game/round/king_round.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::king_audio_feed {

namespace {

// The seat the sound follows, when the round fields it: its slot and its car (slot order is the
// round's competitors()); slot 0 (null: the round's own car and drive) otherwise.
std::pair<std::size_t, const MatchCar*> seat_car(const KingRound& scene, int seat) {
    // Seat 0, a negative seat, one past the end and a seat whose car has no body all take the
    // fallback, so the caller gets either a usable car or null.
    const auto& cars = scene.competitors();
    if (seat > 0 && static_cast<std::size_t>(seat) < cars.size())
        if (const MatchCar* c = scene.match_car(cars[static_cast<std::size_t>(seat)]); c && c->body)
            return {static_cast<std::size_t>(seat), c};
    return {0, nullptr};
}

}  // namespace

AudioFrame frame(const KingRound& scene, int seat) {
    AudioFrame f;
    // With no car the untouched default frame is returned; everything below relies on the round
    // having one.
    if (!scene.car()) return f;
    // The round's identity stays slot 0's car (a new one is a new round); the sound is the seat's.
    f.car = scene.car()->instance_id().value;
    // Slot and car come as a pair so that driving sounds and hold row always belong to the same
    // driver. If seat 2 has no body, both fall back to slot 0.
    const auto [slot_followed, followed] = seat_car(scene, seat);
    const VehicleBody* car = followed ? followed->body : scene.car();
    const VehicleDrive& drive = followed ? followed->drive : scene.player_drive();
    f.round_number = scene.match_info().round_number;
    f.round_time = scene.round_score().time;
    f.remaining = scene.round_score().remaining();
    f.menu_open = scene.menu_open();
    f.session_started = scene.session_started();
    f.finished = scene.match_info().phase == MatchPhase::Finished;
    f.countdown = scene.countdown();
    f.round_winners = scene.match_info().round_winners;
    f.match_complete = scene.match_info().is_complete();
    f.champions = scene.match_info().champions;

    const Vector3 velocity = car->linear_velocity();
    const Vector3 position = car->global_position();
    f.speed = velocity.length();
    const Record& meta = car->meta();
    // 17.0 stands in when the car's metadata has no top speed; a stored value of zero or less
    // leaves the frame's own default in place.
    if (const double top = vehicle_metas::real(meta, vehicle_metas::TOP_SPEED, 17.0); top > 0.0) f.top_speed = top;
    f.model = vehicle_metas::integer(meta, vehicle_metas::MODEL, 0);
    if (const CollisionObject3D* truck = scene.truck()) f.truck_distance = (truck->global_position() - position).length();
    f.trailer_speed = scene.trailer_velocity().length();
    f.forward_speed = drive.speed;
    f.on_trailer = drive.on_trailer;
    f.grounded = drive.grounded;
    // On the trailer, slide is measured against the deck. A car carried along at the deck's 15 m/s
    // would otherwise read as skidding whenever it stood across the direction of travel; relative
    // to the deck it reads 0.
    const Vector3 relative = drive.on_trailer ? velocity - scene.support_velocity(position) : velocity;
    // Only the part of the motion along the car's sideways axis counts. Normalizing removes any
    // scale in the basis, and the absolute value makes left and right equal.
    f.slide = std::abs(relative.dot(car->global_transform().basis.x().normalized()));
    f.vertical_speed = velocity.y;
    f.grip = scene.surface_grip_at(position);
    f.track = scene.track_id();
    f.truck_stage = stage_name(scene.truck_director().stage);
    f.truck_maneuver = scene.truck_director().maneuver;

    const auto& rows = scene.round_score().drivers;
    // Kept apart from `hold`, so that a round without driver rows can be told from a driver whose
    // hold is zero.
    f.has_drivers = !rows.empty();
    for (std::size_t slot = 0; slot < rows.size(); ++slot) {
        if (slot == slot_followed) f.hold = rows[slot].hold;
        else f.rival_holds.push_back(rows[slot].hold);
    }
    // The followed car's id, which can differ from `f.car`. It has the same decimal form the
    // impact rules use for bodies, so pair keys match between both ways of feeding them.
    f.car_key = std::to_string(car->instance_id().value);
    f.car_mass = car->mass();
    for (const ContactSample& s : car->contact_samples) {
        // A vanished body still gives a row, with empty text and `other_alive` false;
        // `observe_impacts` then ignores it.
        const CollisionObject3D* other = s.other.get();
        f.contacts.push_back({other ? std::to_string(other->instance_id().value) : std::string(), s.impulse.length(), other != nullptr});
    }
    return f;
}

ImpactAudio* attach(Node& parent, const KingRound& scene, bool listened) {
    if (!listened) return nullptr;
    auto audio = std::make_unique<GameAudio>();
    audio->open_device = true;
    // The diagnostic run reads and writes nothing of the player's.
    if (!scene.diagnostic()) audio->settings_path = files::user_path(audio_settings::FILE_NAME);
    // The callback keeps a bare pointer, so the scene must outlive every call the mixer makes to
    // `follow`.
    const KingRound* source = &scene;
    audio->follow = [source] { return frame(*source); };
    // Path, device flag and callback are set before this point because the mixer expects them
    // before it enters the tree. Ownership passes to the parent; the caller gets a pointer it must
    // not delete.
    return parent.add(std::move(audio));
}

}  // namespace velkstra::game::king_audio_feed
