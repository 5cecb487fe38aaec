// mode_scenes: the scenes the main scene hands the screen to, registered in its mode registry.
// "coliseum" runs the Coliseum arena (the scene `coliseum/lab`, which takes the start record
// from the scene root). "fugitif" runs the Fugitif stand-in: the Fugitif truck garage and match
// are not part of this build yet, so the stand-in takes the start marker, says so, and hands
// the player back to a new main scene with the return marker set (the garage then shows the
// mode chooser on Fugitif).
#pragma once

#include "engine/core/node.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class KingScene;

class FugitifStandinScene : public Node {
public:
    FugitifStandinScene(RunProfile run, bool dedicated_server);
    // Back to the main scene, with the Fugitif return marker set.
    void leave();

protected:
    void enter_tree() override;

private:
    RunProfile run_;
    bool dedicated_server_;
    bool built_ = false;
};

namespace mode_scenes {
void register_modes(KingScene& scene);
}

}  // namespace velkstra::game
