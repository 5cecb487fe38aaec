// MatchCore: the mode-neutral base of a match scene. It owns the cars and their slots
// (MatchCars), the deferred freeing of what a new match replaces (RetiredObjects) and the fixed
// step: each physics frame it frees what the frame before retired, then steps the mode's rules
// (step_match). A mode derives from it and adds its rules only; nothing here knows a mode.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "game/match/match_cars.hpp"
#include "game/match/retired_objects.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra {
class PhysicsWorld;
}

namespace velkstra::game {

class MatchCore : public Node3D {
public:
    explicit MatchCore(std::string name);
    ~MatchCore() override;

    // Where a slot's input comes from (the player's touches and keys, a peer, a script); a slot
    // whose source gives nothing is driven by its bot. Sources outlive matches.
    void set_input_source(int slot, std::unique_ptr<InputSource> source) {
        cars_.set_input_source(slot, std::move(source));
    }
    InputSource* input_source(int slot) const { return cars_.input_source(slot); }

    // Every car of the match, the ones sitting it out included (at the end).
    const MatchCars& match_cars() const { return cars_; }

    // The physics world of the tree this match is in (null outside a tree). Looked up once per
    // entry into a tree: the cars ask for it several times a step.
    PhysicsWorld* tree_physics() const;

    // Detaches a node now and destroys it after the current frame (what the match or a view
    // hung on a car and replaces).
    void retire(Node* node) { retired_.retire(node); }

protected:
    void physics_process(double delta) override;
    void engine_enter_tree() override;
    // One fixed step of the mode's rules.
    virtual void step_match(double delta) = 0;

    template <class T>
    void retire_later(std::unique_ptr<T> object) {
        retired_.keep(std::move(object));
    }

    RetiredObjects retired_;
    MatchCars cars_;

private:
    mutable PhysicsWorld* tree_physics_ = nullptr;
};

}  // namespace velkstra::game
