/*
 * Turns glTF files into dressed vehicles. Each file is loaded once into a master tree, and callers
 * get clones that share its meshes but own their nodes. Both attach functions check the detached
 * clone first, then hide or retire the old visuals, add the clone and give single surfaces their
 * own material copies. Vertex colours are restored before paint or lamp materials, because each
 * step duplicates whatever material is active at that moment. The loaded trees, the stretched ramp
 * meshes and the current dresser are kept in function-level statics shared by all vehicles.
 */
#include "game/car_view/cartoon_models.hpp"

#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/render/gltf_loader.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::cartoon_models {

// A row's position is its model id, which wheel_radius_meta and DECAL_AREAS also use, so moving a
// row would give a car another car's radius and decal boxes. The sticker key need not match the
// file name: id 9 loads the carrosse file but has the key "pumpkin".
const std::array<CarModel, COUNT> CARS = {{
    {"models/vehicles/cartoon_v2/puce_cartoon_v2.glb", "puce"},
    {"models/vehicles/cartoon_v2/belier_cartoon_v2.glb", "belier"},
    {"models/vehicles/cartoon_v2/gecko_cartoon_v2.glb", "gecko"},
    {"models/vehicles/cartoon_v2/fusee_cartoon_v2.glb", "fusee"},
    {"models/vehicles/cartoon_v2/bison_cartoon_v2.glb", "bison"},
    {"models/vehicles/cartoon_v2/lea_cartoon_v2.glb", "lea"},
    {"models/vehicles/cartoon_v2/hugo_cartoon_v2.glb", "hugo"},
    {"models/vehicles/cartoon_v2/bot_cartoon_v2.glb", "bot"},
    {"models/vehicles/cartoon_v2/police_cartoon_v2.glb", "police"},
    {"models/vehicles/cartoon_v2/carrosse_cartoon_v2.glb", "pumpkin"},
    {"models/vehicles/cartoon_v2/titan_cartoon_v1.glb", "titan"},
    {"models/vehicles/turbo_manta/turbo_cartoon_v1.glb", "turbo"},
    {"models/vehicles/turbo_manta/manta_cartoon_v1.glb", "manta"},
    {"models/vehicles/neon/neon_cartoon_v1.glb", "neon"},
}};

// Rows run in order of model id. Ids 1, 3 and 6 have both a hood and a roof, the others a single
// area, which makes 14 + 3 = 17 rows. The length is also written in the header's declaration, so a
// new row means changing both.
const std::array<DecalArea, 17> DECAL_AREAS = {{
    {0, "roof", {0, 1.052f, 0.18f}, {1.26f, 0.1f, 1.19f}},
    {1, "hood", {0, 0.479f, -1.1f}, {1.58f, 0.1f, 1.02f}},
    {1, "roof", {0, 0.879f, 0.2825f}, {1.27f, 0.105f, 1.065f}},
    {2, "roof", {0, 1.065f, 0.1f}, {1.3f, 0.09f, 1.17f}},
    {3, "hood", {0, 0.26f, -1.15f}, {1.52f, 0.22f, 1.0f}},
    {3, "roof", {0, 0.735f, 0.144f}, {1.18f, 0.1f, 0.83f}},
    {4, "roof", {0, 1.134f, -0.318f}, {1.43f, 0.09f, 1.07f}},
    {5, "roof", {0, 1.11f, 0.2f}, {1.43f, 0.4f, 1.16f}},
    {6, "hood", {0, 0.6f, -1.14f}, {1.86f, 0.085f, 0.93f}},
    {6, "roof", {0, 1.23f, 0.4325f}, {1.77f, 0.11f, 1.72f}},
    {7, "roof", {0, 1.11f, 0.16f}, {1.51f, 0.4f, 1.06f}},
    {8, "roof", {0, 1.039f, 0.156f}, {1.29f, 0.1f, 1.015f}},
    {9, "crown", {0, 0.85f, 0.04f}, {2.16f, 0.3f, 2.22f}},
    {10, "roof", {0, 1.794f, -0.1325f}, {1.66f, 0.16f, 0.9f}},
    {11, "hood", {0, 0.6f, -1.1f}, {1.72f, 0.2f, 1.02f}},
    // Tilted with the nose: the box already spans its slope.
    {12, "hood", {0, 0.425795f, -0.998979f}, {1.34f, 0.536301f, 1.02388f}},
    {13, "roof", {0, 0.81f, 0.27f}, {1.49f, 0.18f, 1.06f}},
}};

namespace {

// Order in which a car's pivots are looked up and returned.
constexpr std::array<std::string_view, 4> CAR_WHEELS = {"Wheel_FL", "Wheel_RL", "Wheel_FR", "Wheel_RR"};
// Order of the rig's pivots under each root.
constexpr std::array<std::string_view, 4> RIG_WHEELS = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
constexpr std::string_view CURB_PREFIX = "RaisedSideCurb";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Visits a node before its children, depth first. The loop runs over the live child list, so a
// visitor may change properties but must not add or remove nodes.
template <typename F>
void each_node(Node& root, const F& visit) {
    visit(root);
    for (const auto& child : root.children()) each_node(*child, visit);
}

// A copy of a loaded tree: node names, transforms, visibility and metas copied, meshes shared
// (nothing ever edits a loaded mesh in place; stretching builds new ones).
std::unique_ptr<Node3D> clone(const Node3D& src) {
    // Only MeshInstance3D keeps its type. Any other node comes out as a plain Node3D with the same
    // name, transform, visibility and metas.
    std::unique_ptr<Node3D> out;
    if (const auto* mesh = dynamic_cast<const MeshInstance3D*>(&src)) {
        auto copy = std::make_unique<MeshInstance3D>(mesh->name(), mesh->mesh);
        copy->material_override = mesh->material_override;
        copy->cast_shadow = mesh->cast_shadow;
        // Surface overrides belong to the instance and not to the shared mesh, so they have to be
        // carried over one by one.
        for (int i = 0; i < mesh->get_surface_override_material_count(); ++i)
            copy->set_surface_override_material(i, mesh->get_surface_override_material(i));
        out = std::move(copy);
    } else {
        out = std::make_unique<Node3D>(src.name());
    }
    out->set_transform(src.transform());
    out->set_visible(src.is_visible());
    for (const auto& [key, value] : src.meta().items()) out->set_meta(key, value);
    // A child that is not a Node3D is left out together with everything below it.
    for (const auto& child : src.children())
        if (const auto* c3 = dynamic_cast<const Node3D*>(child.get())) out->add_child(clone(*c3));
    return out;
}

// Loaded model files, kept for the program's life: every car of a model is a copy of one load.
std::unique_ptr<Node3D> instantiate(std::string_view file) {
    // Never destroyed: nodes must not outlive the object registry at exit.
    static auto& loaded = *new std::unordered_map<std::string, std::shared_ptr<Node3D>>();
    const std::filesystem::path path = files::asset_path(file);
    const std::string key = path.string();
    // The master tree is never handed out. Callers rename nodes, detach parts and set materials on
    // what they get, and doing that to the master would show up in every later car.
    auto it = loaded.find(key);
    if (it == loaded.end()) {
        GltfResult r = load_gltf_scene(path);
        // A file that fails is remembered too: the program's files do not change while it runs,
        // and one clear message is enough.
        if (!r.ok) log::error("cartoon model " + key + " not loaded: " + r.reason + (r.detail.empty() ? "" : " (" + r.detail + ")"));
        it = loaded.emplace(key, std::shared_ptr<Node3D>(std::move(r.root))).first;
    }
    // A remembered failure has no tree and gives null without a second load or log line, so
    // callers must test the result.
    return it->second ? clone(*it->second) : nullptr;
}

// Hidden now, freed at the end of the frame (or now, outside the tree, where no frame comes).
void retire(Node& node) {
    // Hiding comes first because a queued node stays in the tree, and would still be drawn, until
    // the frame ends.
    if (auto* n3 = dynamic_cast<Node3D*>(&node)) n3->hide();
    if (node.is_inside_tree()) {
        node.queue_free();
    } else if (Node* parent = node.parent()) {
        // The owning pointer that remove_child returns is dropped here, so the node is destroyed
        // before this function returns and the caller's reference is dead. A node with neither
        // tree nor parent is only hidden.
        parent->remove_child(&node);
    }
}

// Decides which direct children of a body attach retires. A plain Node3D that merely groups meshes
// does not match and stays.
bool is_drawn_geometry(const Node& node) {
    return dynamic_cast<const MeshInstance3D*>(&node) != nullptr || dynamic_cast<const MultiMeshInstance3D*>(&node) != nullptr;
}

// The first child of a pivot is its rolling part; the driving model looks it up as "Roll".
bool name_roll(Node3D& pivot) {
    // Both attach functions have already refused pivots without children, which is why they ignore
    // this result.
    if (pivot.child_count() == 0) return false;
    pivot.child(0)->set_name("Roll");
    return true;
}

double wheel_radius_meta(int model_id, std::string_view wheel) {
    const bool rear = wheel == "Wheel_RL" || wheel == "Wheel_RR";
    switch (model_id) {
        case 11: return 0.44;
        case 12: return rear ? 0.6 : 0.47;
        case 13: return 0.43;
        default: return 0.0;
    }
}

// The racing number the body was built with goes on its hidden "RaceNumber" label, which the
// dress reads and shows where the marking asks for it. A label already there (a repaint, a
// pilot's card) stays as it is.
void add_number_label(Node3D& body) {
    // The meta is read only when the label is created, so changing it later does not alter an
    // existing label. A value that is not a string creates no label at all.
    if (body.find_child("RaceNumber", false) || !body.has_meta(vehicle_metas::RACE_NUMBER)) return;
    const Record number = body.get_meta(vehicle_metas::RACE_NUMBER, Record(""));
    if (!number.is_string()) return;
    auto label = std::make_unique<Label3D>("RaceNumber");
    label->text = number.get<std::string>();
    label->hide();
    body.add(std::move(label));
}

// Does nothing on a body without an attached model. It reads the label's text, so add_number_label
// has to run before it, as attach does.
void default_dress(Node3D& body) {
    auto* visual = body.find_child_as<Node3D>(VISUAL_ROOT, false);
    if (!visual) return;
    auto* label = body.find_child_as<Label3D>("RaceNumber", false);
    const Record key = visual->get_meta("sticker_vehicle", Record(""));
    const bool has_key = key.is_string() && !key.get<std::string>().empty();
    // Every model carries a sticker key, so the number shows on the model, never as the label.
    if (label) label->set_visible(!has_key);
    each_node(*visual, [](Node& n) {
        if (n.name() == "Plaque_numero")
            if (auto* n3 = dynamic_cast<Node3D*>(&n)) n3->hide();
    });
    visual->set_meta("marking_mode", "number");
    // Without a label the recorded number falls back to 1; otherwise the label's text goes through
    // car_number::clean.
    visual->set_meta("marking_number", label ? car_number::clean(Record(label->text)) : 1);
}

// The static is built on first use, so a dresser can be installed at any time, even before the
// first car exists. The reference lets set_dresser replace it.
Dresser& dresser() {
    static Dresser current = default_dress;
    return current;
}

// Stores instance ids instead of pointers, because a meta can outlive the lamps and
// Object::from_id gives null for a freed object.
Record lamp_ids(const std::vector<MeshInstance3D*>& lamps) {
    Record ids = Record::array();
    for (const MeshInstance3D* lamp : lamps) ids.push_back(lamp->instance_id().value);
    return ids;
}

}  // namespace

// Being built from CARS, the list takes in a new car row by itself, and check_assets then looks
// for its file too. At present it holds 14 cars plus tractor and trailer, 16 files.
std::vector<std::string> model_files() {
    std::vector<std::string> out;
    for (const CarModel& car : CARS) out.emplace_back(car.file);
    out.emplace_back(TRACTOR);
    out.emplace_back(TRAILER);
    return out;
}

std::vector<std::string> check_assets(const std::filesystem::path& assets_dir) {
    std::vector<std::string> missing;
    for (const std::string& file : model_files()) {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error; it returns false.
        // An unreachable path, or a directory of that name, is therefore reported as missing.
        if (!std::filesystem::is_regular_file(assets_dir / file, ec)) missing.push_back(file);
    }
    return missing;
}

std::string missing_assets_message(const std::vector<std::string>& missing) {
    std::string text = "Missing vehicle model files (run tools/model_gen or reinstall):";
    for (const std::string& file : missing) text += " " + file;
    return text;
}

// Everything that can fail happens on the detached clone, so an early return destroys the clone
// and leaves the body as it was. The returned pointers do not own their nodes: the body does, and
// they die with the model, for instance when a repaint retires it.
VehicleParts attach(Node3D& body, const VehicleParts& legacy, int model_id, const Color& paint) {
    // Clamped before any use, so the file, sticker key and wheel radii all come from the same row:
    // -1 and 14 both act as model 0.
    if (model_id < 0 || model_id >= COUNT) model_id = 0;
    const CarModel& car = CARS[static_cast<std::size_t>(model_id)];
    std::unique_ptr<Node3D> root = instantiate(car.file);
    if (!root) return {};

    // Check everything the program relies on before the body changes at all.
    std::array<Node3D*, 4> pivots{};
    // This search goes through the whole tree, unlike the one in attach_rig, which accepts direct
    // children only.
    for (std::size_t i = 0; i < CAR_WHEELS.size(); ++i) {
        pivots[i] = root->find_child_as<Node3D>(CAR_WHEELS[i]);
        if (!pivots[i] || pivots[i]->child_count() == 0) {
            log::error("cartoon model " + std::string(car.file) + " lacks the pivot " + std::string(CAR_WHEELS[i]) + " with its rolling part");
            return {};
        }
    }
    auto* sample_number = root->find_child_as<Node3D>("Numero");
    if (!sample_number) {
        log::error("cartoon model " + std::string(car.file) + " lacks the node Numero");
        return {};
    }

    root->set_name(std::string(VISUAL_ROOT));
    root->set_meta("sticker_vehicle", std::string(car.sticker_key));
    VehicleParts parts;
    // The pivots can be noted before the model joins the body, since moving the root hands over
    // ownership and leaves the nodes at their addresses.
    for (std::size_t i = 0; i < pivots.size(); ++i) {
        name_roll(*pivots[i]);
        if (const double r = wheel_radius_meta(model_id, CAR_WHEELS[i]); r > 0)
            pivots[i]->set_meta(vehicle_metas::WHEEL_RADIUS, r);
        parts.wheels.push_back(pivots[i]);
        // In CAR_WHEELS order, indexes 0 and 2 are Wheel_FL and Wheel_FR. Changing that order
        // means changing this test.
        if (i == 0 || i == 2) parts.fronts.push_back(pivots[i]);
    }

    for (Node3D* pivot : legacy.wheels)
        if (pivot) retire(*pivot);
    // A model attached before (a repaint) gives way too, so the body never shows two.
    std::vector<Node*> procedural;
    // Collected first and retired afterwards, because outside the tree retire removes the child at
    // once, which would invalidate a loop over children(). The legacy pivots are already dealt
    // with, so no pointer to a destroyed pivot enters this list.
    for (const auto& child : body.children())
        if (is_drawn_geometry(*child) || child->name() == VISUAL_ROOT) procedural.push_back(child.get());
    for (Node* n : procedural) {
        // Until the frame ends the old model is still a child: it must not answer to the name.
        if (n->name() == VISUAL_ROOT) n->set_name("RetiredCartoonVisuals");
        retire(*n);
    }

    Node3D* visual = body.add(std::move(root));
    // Has to come before painting: the paint step copies the active material, so it then builds on
    // the copy that has vertex colours switched on.
    restore_vertex_colors(*visual);
    each_node(*visual, [&](Node& n) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(&n);
        if (!mesh || !mesh->mesh) return;
        for (int s = 0; s < mesh->mesh->surface_count(); ++s) {
            auto standard = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->get_active_material(s));
            if (!standard || standard->name != PAINT_MATERIAL) continue;
            // The loaded material is shared by every clone of the file, so colouring it in place
            // would repaint all cars of this model. The copy is set on this instance's surface
            // alone.
            auto painted = std::static_pointer_cast<StandardMaterial3D>(standard->duplicate());
            painted->albedo_color = paint;
            mesh->set_surface_override_material(s, painted);
        }
    });
    sample_number->hide();
    // The label has to exist before the dresser reads it, and the dresser comes last so that it
    // sees the painted surfaces. cosmetic_materials::originals remembers materials on its first
    // call for a mesh; called before painting, it would remember the unpainted ones.
    add_number_label(body);
    if (dresser()) dresser()(body);
    return parts;
}

std::unique_ptr<Node3D> visual_root(std::string_view file, std::string_view root_name) {
    std::unique_ptr<Node3D> instance = instantiate(file);
    if (!instance) {
        log::error("Missing cartoon rig root: " + std::string(root_name));
        return nullptr;
    }
    // When the file's root already has the name, the whole clone is returned. Otherwise only the
    // named subtree is cut out, and the rest is destroyed with `instance` on return.
    if (instance->name() == root_name) return instance;
    auto* found = instance->find_child_as<Node3D>(root_name);
    if (!found) {
        log::error("Missing cartoon rig root: " + std::string(root_name));
        return nullptr;
    }
    std::unique_ptr<Node> detached = found->parent()->remove_child(found);
    // remove_child returns a plain Node owner. The downcast is sound because `found` was already
    // obtained as a Node3D.
    std::unique_ptr<Node3D> out(static_cast<Node3D*>(detached.release()));
    out->set_name(std::string(root_name));
    return out;
}

std::vector<MeshInstance3D*> brake_meshes(Node& root) {
    std::vector<MeshInstance3D*> lamps;
    each_node(root, [&](Node& n) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(&n);
        if (!mesh || !starts_with(mesh->name(), BRAKE_LAMP_PREFIX)) return;
        // Each lamp gets its own copy, so raising the emission of one does not light lamps on
        // another vehicle. A missing material, or one that is not a StandardMaterial3D, leads to a
        // fresh red one below.
        MaterialRef base = mesh->get_active_material(0);
        auto lit = base ? std::dynamic_pointer_cast<StandardMaterial3D>(base->duplicate()) : nullptr;
        if (!lit) lit = std::make_shared<StandardMaterial3D>(Color::hex("#FF3028"));
        lit->emission_enabled = true;
        lit->emission = Color::hex("#FF3028");
        lit->emission_energy_multiplier = LAMP_REST_ENERGY;
        mesh->material_override = lit;
        lamps.push_back(mesh);
    });
    return lamps;
}

void restore_vertex_colors(Node& root) {
    each_node(root, [](Node& n) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(&n);
        if (!mesh || !mesh->mesh) return;
        for (int s = 0; s < mesh->mesh->surface_count(); ++s) {
            const SurfaceArrays* arrays = mesh->mesh->surface_arrays(s);
            if (!arrays || arrays->colors.empty()) continue;
            auto standard = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->get_active_material(s));
            if (!standard) continue;
            // The material may also serve surfaces without vertex colours and other clones, so the
            // flag goes on a copy. Surfaces skipped above keep the shared material.
            auto shaded = std::static_pointer_cast<StandardMaterial3D>(standard->duplicate());
            shaded->vertex_color_use_as_albedo = true;
            mesh->set_surface_override_material(s, shaded);
        }
    });
}

// Loads and checks both models before touching truck or trailer, so a failure in either leaves
// both vehicles unchanged and `ok` false. Only then are the old visuals hidden and the new roots
// added.
RigParts attach_rig(Node3D& truck, Node3D& trailer, const std::vector<Node3D*>& old_wheels) {
    RigParts out;
    std::unique_ptr<Node3D> tractor_root = visual_root(TRACTOR, TRACTOR_ROOT);
    std::unique_ptr<Node3D> trailer_root = visual_root(TRAILER, TRAILER_ROOT);
    // Tested after both loads, so when both roots are missing each one is logged.
    if (!tractor_root || !trailer_root) {
        out.reason = "missing_root";
        return out;
    }
    for (Node3D* root : {trailer_root.get(), tractor_root.get()})
        for (const std::string_view name : RIG_WHEELS) {
            auto* pivot = root->find_child_as<Node3D>(name, false);
            if (!pivot || pivot->child_count() == 0) {
                log::error("cartoon rig " + root->name() + " lacks the pivot " + std::string(name) + " with its rolling part");
                out.reason = "missing_wheel";
                return out;
            }
        }

    // The trailer's own meshes give way to the model, but for the raised side curbs.
    const auto hide_meshes = [](Node& node, bool under_curb, const auto& self) -> void {
        // The flag is passed by value, so once a curb node is met its whole subtree stays visible
        // while its siblings are still hidden. The lambda receives itself as `self` because it
        // cannot name itself.
        under_curb = under_curb || starts_with(node.name(), CURB_PREFIX);
        if (auto* mesh = dynamic_cast<MeshInstance3D*>(&node); mesh && !under_curb) mesh->hide();
        for (const auto& child : node.children()) self(*child, under_curb, self);
    };
    // Must run before the new trailer model is added, or that model's meshes would be hidden as
    // well.
    hide_meshes(trailer, false, hide_meshes);
    for (Node3D* pivot : old_wheels)
        if (pivot) pivot->hide();
    // The old holder has the same name as the new root. Renaming it first leaves that name to the
    // new model for any later lookup.
    if (auto* legacy = truck.find_child_as<Node3D>(TRACTOR_ROOT, false)) {
        legacy->set_name("LegacyTowTruckVisual");
        legacy->hide();
    }

    Node3D* tractor_visual = truck.add(std::move(tractor_root));
    Node3D* trailer_visual = trailer.add(std::move(trailer_root));
    // Needed before brake_meshes, which copies each lamp's active material and would otherwise
    // copy one without the vertex colour flag.
    restore_vertex_colors(*tractor_visual);
    restore_vertex_colors(*trailer_visual);
    // Trailer first gives `wheels` a fixed layout: indexes 0 to 3 are the trailer's pivots, 4 to 7
    // the tractor's. The lookups need no null test because the same names were checked on the same
    // trees above.
    for (Node3D* root : {trailer_visual, tractor_visual})
        for (const std::string_view name : RIG_WHEELS) {
            auto* pivot = root->find_child_as<Node3D>(name, false);
            name_roll(*pivot);
            out.wheels.push_back(pivot);
        }
    out.tractor_lamps = brake_meshes(*tractor_visual);
    out.trailer_lamps = brake_meshes(*trailer_visual);
    std::vector<MeshInstance3D*> all = out.tractor_lamps;
    all.insert(all.end(), out.trailer_lamps.begin(), out.trailer_lamps.end());
    truck.set_meta("brake_lights", lamp_ids(all));
    trailer.set_meta("brake_lights", lamp_ids(out.trailer_lamps));
    out.ok = true;
    return out;
}

// Meant to be called once for each freshly built trailer: afterwards its nodes hold the stretched
// meshes, and a second call would take those as new sources.
void widen_ramp_visual(Node3D& platform, double width, double start, double length) {
    using Key = std::tuple<const Mesh*, double, double, double>;
    // The source mesh is held beside its stretch so its address is never reused for another.
    static auto& stretched = *new std::map<Key, std::pair<MeshRef, MeshRef>>();
    // Written as negated comparisons so that NaN is refused along with zero and negatives; both
    // values are divisors below.
    if (!(width > 0) || !(length > 0)) return;
    const double half = width / 2;
    const auto scale_at = [&](double f) { return ramp_entry::half_width(width, f) / half; };
    for (const std::string_view name : RAMP_MESHES) {
        auto* node = platform.find_child_as<MeshInstance3D>(name);
        if (!node || !node->mesh) continue;
        const Key key{node->mesh.get(), width, start, length};
        // Clones share the loaded mesh, so a second trailer with the same width, start and length
        // finds the first one's result. The numbers are compared exactly, so a slightly different
        // width makes a new entry.
        if (auto it = stretched.find(key); it != stretched.end()) {
            node->mesh = it->second.second;
            continue;
        }
        auto out = std::make_shared<Mesh>();
        out->name = node->mesh->name;
        for (int s = 0; s < node->mesh->surface_count(); ++s) {
            SurfaceArrays arrays = node->mesh->surface_get_arrays(s);
            for (std::size_t i = 0; i < arrays.vertices.size(); ++i) {
                Vector3& p = arrays.vertices[i];
                // With start -2 and length 4, a vertex at z = -1 has f = 0.25. If the profile's
                // half width there is 1.2 and width is 2, the scale is 1.2 / 1 and x = 0.5 moves
                // to 0.6.
                const double f = (p.z - start) / length;
                const double sc = scale_at(f);
                // Change of the scale per unit of z, by central difference over 0.0002 of the
                // length. A half width growing by 0.00004 across that step, with length 4 and half
                // 1, gives 0.00004 / 0.0008 = 0.05.
                const double slope = (ramp_entry::half_width(width, f + 0.0001) - ramp_entry::half_width(width, f - 0.0001)) /
                                     (0.0002 * length * half);
                if (i < arrays.normals.size()) {
                    Vector3& n = arrays.normals[i];
                    // Inverse transpose of the stretch: x is divided by the scale, and z is
                    // corrected because the scale itself varies along z. Multiplying normals like
                    // positions would tilt them the wrong way.
                    n = Vector3(static_cast<float>(n.x / sc), n.y, static_cast<float>(n.z - n.x * p.x * slope / sc)).normalized();
                }
                // Moved only after the normal is done, since the normal's formula needs the
                // unstretched x.
                p.x = static_cast<float>(p.x * sc);
            }
            out->add_surface_from_arrays(node->mesh->surface_get_primitive_type(s), std::move(arrays),
                                         node->mesh->surface_get_material(s), node->mesh->surface_get_name(s));
        }
        stretched.emplace(key, std::make_pair(node->mesh, out));
        node->mesh = out;
    }
}

// Takes effect at the next attach; cars already dressed are not dressed again.
void set_dresser(Dresser d) { dresser() = d ? std::move(d) : Dresser(default_dress); }

}  // namespace velkstra::game::cartoon_models
