// Cartoon models: everything of a vehicle that is drawn comes from a glTF model file under
// assets/models/vehicles/. The vehicle builders give a body its colliders, metas and "RaceNumber"
// label; `attach` then puts the car's model on the body as "CartoonVisuals", removes the
// procedural meshes, paints the panels whose material is "Carrosserie" and hands back the
// model's wheel pivots for the driving model to roll and steer. `attach_rig` does the same for
// the tow truck ("TowTruckVisual") and its trailer ("TrailerVisuals"), and `widen_ramp_visual`
// stretches the trailer model's ramp to the ramp's width profile.
//
// What the files hold and the program relies on (tools/model_gen writes them):
//   - car files: pivots "Wheel_FL", "Wheel_RL", "Wheel_FR", "Wheel_RR" anywhere in the tree, each
//     at its wheel centre with a first child whose name begins with "Roll"; a sample number node
//     "Numero"; body panels in the material "Carrosserie"; the cosmetics layer's "Livree",
//     "Plaque_numero", "Capot_personnalisable" (TURBO, MANTA) and "Toit_personnalisable" (NÉON);
//   - rig files: the roots "TowTruckVisual" and "TrailerVisuals", each with four direct children
//     "Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"; brake lamps named "Feux_frein…"; on the
//     trailer the five ramp meshes of RAMP_MESHES, modelled for the nominal ramp width.
//
// The files are part of the program, so start-up runs `check_assets` and stops with a clear
// message when one is missing. A file that is present but damaged or lacks a named node is not
// fatal here: the attach functions log why, leave the body as it was and return no pivots.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class MeshInstance3D;
}

namespace velkstra::game::cartoon_models {

inline constexpr int COUNT = 14;

struct CarModel {
    std::string_view file;         // relative to the assets directory
    std::string_view sticker_key;  // the cosmetics layer's key, stored as `sticker_vehicle`
};

extern const std::array<CarModel, COUNT> CARS;
inline constexpr std::string_view TRACTOR = "models/vehicles/cartoon_v1/tractor_cartoon_v1.glb";
inline constexpr std::string_view TRAILER = "models/vehicles/cartoon_v1/trailer_cartoon_v1.glb";
inline constexpr std::string_view VISUAL_ROOT = "CartoonVisuals";
inline constexpr std::string_view PAINT_MATERIAL = "Carrosserie";
inline constexpr std::string_view TRACTOR_ROOT = "TowTruckVisual";
inline constexpr std::string_view TRAILER_ROOT = "TrailerVisuals";
inline constexpr std::string_view BRAKE_LAMP_PREFIX = "Feux_frein";
inline constexpr std::array<std::string_view, 5> RAMP_MESHES = {"Acier_sombre2", "Acier_satine2", "Marquage_securite3",
                                                                 "Chassis_graphite3", "Tole_rampe"};
// Emission of a brake lamp at rest; callers raise the multiplier while the truck brakes.
inline constexpr float LAMP_REST_ENERGY = 0.15f;

// Where the cosmetics layer paints a car's decal (its sticker or racing number), in body space
// as laid out before the reshaping of ids 11-13 (pass the centre through
// vehicle_colliders::reshape for those). Each model holds a painted top surface ("Carrosserie"
// or "Livree") inside every box of its vehicle, crossing the box's vertical centre line.
struct DecalArea {
    int model_id;
    std::string_view name;  // "hood", "roof" or "crown"
    Vector3 center;
    Vector3 box;
};
extern const std::array<DecalArea, 17> DECAL_AREAS;

// Every model file the program needs, relative to the assets directory.
std::vector<std::string> model_files();
// The model files absent from `assets_dir` (empty when all are there), for the start-up check.
std::vector<std::string> check_assets(const std::filesystem::path& assets_dir);
// The line start-up prints before it exits when `missing` is not empty.
std::string missing_assets_message(const std::vector<std::string>& missing);

// Puts the model of `model_id` (0-13; others give 0) on `body` and paints it. Procedural meshes
// that are direct children of the body and the pivots of `legacy` are hidden at once and freed
// at the end of the frame (at once when the body is outside the tree); colliders, labels, metas
// and every other node stay. Ends with the dressing step (see set_dresser).
// Returns the model's pivots (`wheels` FL, RL, FR, RR; `fronts` FL, FR), each with a child named
// exactly "Roll"; empty when the model cannot be attached. Fits ModelFactory::cartoon_step.
VehicleParts attach(Node3D& body, const VehicleParts& legacy, int model_id, const Color& paint);

struct RigParts {
    bool ok = false;
    std::string reason;  // "missing_root", "missing_wheel", "unreadable"
    // The trailer's four pivots, then the tractor's, each in the order FL, FR, RL, RR.
    std::vector<Node3D*> wheels;
    std::vector<MeshInstance3D*> tractor_lamps;
    std::vector<MeshInstance3D*> trailer_lamps;
};

// Dresses the tow truck and its trailer. Hides the trailer's procedural meshes (all but the
// raised side curbs) and `old_wheels`, renames the truck's procedural holder to
// "LegacyTowTruckVisual" and hides it, adds the two model roots and returns their pivots and
// lamps. The metas "brake_lights" (instance ids of the lamp meshes) become the tractor's lamps
// followed by the trailer's on `truck`, the trailer's alone on `trailer`.
RigParts attach_rig(Node3D& truck, Node3D& trailer, const std::vector<Node3D*>& old_wheels);

// Stretches the ramp meshes under `platform` so that a vertex at z has its x scaled by the ramp
// profile at f = (z - start) / length; normals follow. Stretched meshes are cached for the
// program's life by (source mesh, width, start, length) and shared by later trailers.
void widen_ramp_visual(Node3D& platform, double width, double start, double length);

// The node `root_name` of a model file (the file's root or its first descendant of that name),
// detached and named `root_name`; null, with "Missing cartoon rig root: <name>" logged, when the
// file has none.
std::unique_ptr<Node3D> visual_root(std::string_view file, std::string_view root_name);
// Gives every mesh under `root` whose name begins with "Feux_frein" its own emissive copy of its
// first surface's material (#FF3028 at LAMP_REST_ENERGY) and returns them.
std::vector<MeshInstance3D*> brake_meshes(Node& root);
// Surfaces whose arrays carry vertex colours draw with them as albedo (through a copy).
void restore_vertex_colors(Node& root);

// The step that dresses a freshly attached car (livery "plain", sticker "none", marking
// "number"). The cosmetics layer installs its own; until then the default keeps the body's
// "RaceNumber" label hidden, hides "Plaque_numero" and records `marking_mode` and
// `marking_number` on the model. An empty function restores the default.
using Dresser = std::function<void(Node3D& body)>;
void set_dresser(Dresser dresser);

}  // namespace velkstra::game::cartoon_models
