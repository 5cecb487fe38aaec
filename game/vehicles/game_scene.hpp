// GameScene: what the shared car code (driving model, recovery, round boost and slipstream, the
// bots) reads of the scene a car drives in. The King round scene, the Coliseum arena and the
// Fugitif deck context each implement it over their own bodies, so the same car code runs in all
// three.
//
// Required members say what every scene has (its cars, its ground, its track id). Optional
// members answer "absent" by default: no trailer, no deck motion, no slipstream, no road rescue.
// A scene without a trailer never puts a car "on the trailer"; one that does not offer the
// slipstream answer has no slipstream at all.
//
// Identity: the ground and the trailer are compared as objects (pointers), never by name.
// Everything is read on the main thread during the fixed step; nothing here is stored across
// steps by the readers.
#pragma once

#include <optional>
#include <vector>

#include "engine/math/rect2.hpp"
#include "engine/math/transform3d.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra {
class CollisionObject3D;
class PhysicsWorld;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {

class Circuit;
class DeckScene;

// Brings a scene's kept competitor list in line with the bodies `visit` hands to its callback, in
// order, and returns it. The list is rewritten only when they differ, so it is asked for many
// times a step without building anything, and a caller still walking it meets the same cars.
template <class Visit>
const std::vector<RigidBody3D*>& keep_competitors(std::vector<RigidBody3D*>& kept, Visit&& visit) {
    std::size_t count = 0;
    bool same = true;
    visit([&](RigidBody3D* body) {
        if (count >= kept.size() || kept[count] != body) same = false;
        ++count;
    });
    if (!same || count != kept.size()) {
        kept.clear();
        visit([&](RigidBody3D* body) { kept.push_back(body); });
    }
    return kept;
}

class GameScene {
public:
    virtual ~GameScene() = default;

    // --- required ---

    // Every car body taking part in the round, in slot order (slot 0 first). The single source of
    // that order: per-slot arrays everywhere follow it. A list the scene keeps (see
    // keep_competitors): it stays valid and unchanged while the cars do.
    virtual const std::vector<RigidBody3D*>& competitors() const = 0;
    // The world's single ground body: the only body besides the trailer (and carrier cars) that
    // wheel rays and the recovery probe accept.
    virtual const CollisionObject3D* ground() const = 0;
    // King tracks 0-5; Coliseum answers 4 on its glacier arena, 2 on its dune arena, 1 elsewhere.
    virtual int track_id() const = 0;
    // The physics space for ray and shape queries.
    virtual PhysicsWorld* physics() const = 0;

    // --- surfaces ---

    // The route model of the track, or null (Coliseum arenas have none).
    virtual const Circuit* circuit() const { return nullptr; }
    // The ground under a point; by default the circuit's answer, else plain road.
    virtual SurfaceSample surface_at(const Vector3& point) const;
    // The surface grip under a point, used when no wheel sampled a surface.
    virtual double surface_grip_at(const Vector3& point) const { return surface_at(point).grip; }

    // --- trailer and truck (absent in Coliseum) ---

    virtual const CollisionObject3D* trailer() const { return nullptr; }
    virtual const CollisionObject3D* truck() const { return nullptr; }
    // Velocity of the trailer's deck material at a world point; zero without a trailer.
    virtual Vector3 support_velocity(const Vector3& point) const { return {}; }
    virtual Vector3 trailer_velocity() const { return {}; }
    virtual Vector3 trailer_angular_velocity() const { return {}; }
    // Radians per second, positive counter-clockwise seen from above.
    virtual double trailer_yaw_rate() const { return 0.0; }
    // Deck size (DECK_WIDTH, DECK_LENGTH, DECK_TOP) for the recovery's deck test.
    virtual deck_geometry::DeckDimensions deck() const { return {}; }
    // The deck tests over this scene's trailer, where it offers them (King, Fugitif).
    virtual const DeckScene* deck_scene() const { return nullptr; }

    // --- round state ---

    // Nothing: the scene does not offer slipstreaming (Coliseum). Otherwise whether it runs now.
    virtual std::optional<bool> slipstream_enabled() const { return std::nullopt; }
    // Seconds of countdown left; above 0 only during a countdown.
    virtual double countdown() const { return 0.0; }
    // A menu, the pause panel or a loading screen covers the race.
    virtual bool menu_open() const { return false; }
    // Seconds of racing in the current round.
    virtual double elapsed() const { return 0.0; }

    // --- deck and bot facts (neutral where the scene has no deck or no levels) ---

    // The round's bot level 0-2; 1 where the scene has no level of its own.
    virtual int difficulty() const { return 1; }
    // The broad "on the deck" test for one car; never true without a deck.
    virtual bool vehicle_on_deck(const RigidBody3D& body) const { return false; }
    // Seconds of that car's deck hold tracker; nothing when the scene keeps none for it.
    virtual std::optional<double> deck_hold_seconds(const RigidBody3D& body) const { return std::nullopt; }
    // Ground rectangles (x, z) that a bot's direct shortcut may not cross.
    virtual std::vector<Rect2> nav_obstacles() const { return {}; }

    // --- rescue ---

    // Where to put a car that fell below the canyon road; nothing when no free road pose exists
    // (or the scene offers no road rescue).
    virtual std::optional<Transform3D> road_rescue_pose(const RigidBody3D& body) const { return std::nullopt; }
};

}  // namespace velkstra::game
