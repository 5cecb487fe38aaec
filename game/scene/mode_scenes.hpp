// mode_scenes: the scenes the main scene hands the screen to. The Coliseum goes through
// coliseum_launch and its scene switch (`scene_switch`, installed once by the program): the
// launch hands the start record to the launch context (game/launch/launch_context) and asks for
// "coliseum/lab", the arena's way back asks for "main". The mode registry holds the modes without
// a launch of their own: "fugitif" opens the truck garage (`fugitif_garage_scene`), which takes
// its entry from the launch context and hands the player back to a new main scene with the
// context's menu return set (the menu then shows the mode chooser on Fugitif). Both ways back open
// the main scene through program_start::open_main, so it finds the globals of a normal start.
#pragma once

#include "engine/core/node.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class GameShell;

namespace mode_scenes {
// The truck garage as a scene of its own; its way back is a new main scene.
std::unique_ptr<Node> fugitif_garage_scene(RunProfile run);
void register_modes(GameShell& scene);
// The scene switch of coliseum_launch: "coliseum/lab" (the arena, its automatic play off) and
// "main" (a new main scene); DoesNotExist for any other name.
coliseum_launch::SceneSwitch scene_switch(RunProfile run);
}

}  // namespace velkstra::game
