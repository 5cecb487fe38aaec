// ArenaDress: the looks of one Coliseum round, kept under its match (it goes with it). The match
// builds colliders and bare wheel pivots only; the dress puts the arena's looks over the world
// (arena_looks), each car's model in its pilot's looks (a box in its paint when the model cannot
// be read), and owns the arena camera and the round's surface effects. It follows the round
// through the match's signals: a new round is dressed as it starts, a floor change repaints the
// floor, each step turns the wheels and moves the effects, the round's end stops the sprays.
// Dressed or not, a round plays the same.
//
// Whoever draws a round adds one (the arena view does); one added after the match entered the
// tree dresses what the match has built so far at once.
#pragma once

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"

namespace velkstra {
class Camera3D;
class MeshInstance3D;
}  // namespace velkstra

namespace velkstra::game {

class ArenaMatch;
class DrawnSurfaceEffects;

class ArenaDress : public Node {
public:
    static constexpr const char* NAME = "ArenaDress";

    explicit ArenaDress(ArenaMatch& match);

    // The dress under `match`, or null where nothing draws it.
    static ArenaDress* of(const ArenaMatch& match);

    Camera3D* camera() const { return camera_; }
    // What the wheels throw up and leave behind, this round (null before the first).
    DrawnSurfaceEffects* effects() const { return effects_; }
    MeshInstance3D* floor_visual() const { return floor_visual_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void dress_world();
    void dress_round();
    void after_step(double dt);

    ArenaMatch& match_;
    Camera3D* camera_ = nullptr;
    DrawnSurfaceEffects* effects_ = nullptr;
    MeshInstance3D* floor_visual_ = nullptr;
    bool world_dressed_ = false;
};

}  // namespace velkstra::game
