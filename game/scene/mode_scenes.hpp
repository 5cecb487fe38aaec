// mode_scenes: the scenes the main scene hands the screen to. The Coliseum goes through
// coliseum_launch and its scene switch (`scene_switch`, installed once by the program): the
// launch puts the start record on the scene root and asks for "coliseum/lab", the arena's way
// back asks for "main". The mode registry holds the modes without a launch of their own:
// "fugitif" runs the Fugitif stand-in: the Fugitif truck garage and match
// are not part of this build yet, so the stand-in takes the start marker, says so, and hands
// the player back to a new main scene with the return marker set (the garage then shows the
// mode chooser on Fugitif).
#pragma once

#include "engine/core/node.hpp"
#include "game/coliseum/coliseum_launch.hpp"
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
// The scene switch of coliseum_launch: "coliseum/lab" (the arena, its automatic play off) and
// "main" (a new main scene); DoesNotExist for any other name.
coliseum_launch::SceneSwitch scene_switch(RunProfile run, bool dedicated_server);
}

}  // namespace velkstra::game
