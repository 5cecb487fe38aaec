// program_start: how the program fills its scene tree, in one place so that every way into the
// main scene gives it the same global nodes.
//   - the main scene's globals, in this order: Language, the age access (AccessController), the
//     storage notice and the weekly outbox (WeeklyLocal); a diagnostic run has none of them;
//   - the normal start adds them and the main scene at once;
//   - a way back to the main scene (the truck garage's, the Coliseum's) adds those the tree lacks
//     and switches to a new main scene at the end of the frame; a tree started on a stand-alone
//     scene thus reaches the main scene with the same globals as a normal start, each once;
//   - a stand-alone scene (--scene=) starts with the language only (none for the inventory
//     diagnostic), its picker closed over the round.
// The crash trace and the test hooks are the program's own, added around these for every start.
//
// It also knows the scenes the main scene hands the screen to. The Coliseum goes through
// coliseum_launch and its scene switch (`scene_switch`, installed once by the program): the
// launch hands the start record to the launch context (game/launch/launch_context) and asks for
// "coliseum/lab", the arena's way back asks for "main". The main scene's mode registry holds the
// modes without a launch of their own: "fugitif" opens the truck garage (`fugitif_garage_scene`),
// which takes its entry from the launch context and hands the player back to a new main scene
// with the context's menu return set (the menu then shows the mode chooser on Fugitif). Both ways
// back open the main scene through `open_main`, so it finds the globals of a normal start.
#pragma once

#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class GameShell;

namespace program_start {

// Adds each of the main scene's globals the tree does not hold yet. A language kept from a
// stand-alone start with no choice saved opens its picker, as a normal start's does.
void add_main_globals(SceneTree& tree, const RunProfile& run);
// The normal start: the globals, then the main scene as the current scene.
GameShell* start_main(SceneTree& tree, const RunProfile& run);
// A way back: the missing globals and a new main scene, both at the end of the frame (nothing of
// the main scene shows over the scene still running).
void open_main(SceneTree& tree, const RunProfile& run);
// A stand-alone scene (run.scene, one of RunProfile::known_scenes()) as the current scene.
Node* start_stand_alone(SceneTree& tree, const RunProfile& run);
// The truck garage as a scene of its own; its way back is a new main scene.
std::unique_ptr<Node> fugitif_garage_scene(RunProfile run);
// The scene switch of coliseum_launch: "coliseum/lab" (the arena, its automatic play off) and
// "main" (a new main scene); DoesNotExist for any other name.
coliseum_launch::SceneSwitch scene_switch(RunProfile run);

}  // namespace program_start

}  // namespace velkstra::game
