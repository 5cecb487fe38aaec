#include "game/fugitif_view/fugitif_looks.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/car_view/pilot_dress.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/fugitif_view/box_truck.hpp"
#include "game/fugitif_view/truck_cosmetics.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/prop_meshes.hpp"

namespace velkstra::game::fugitif_looks {
namespace {

namespace cfg = fugitif_config;

Vector3 vec(double x, double y, double z) { return Vector3(float(x), float(y), float(z)); }

// The wheel spin and the brake lamps of a dressed rig.
class DressedTruck : public TruckLooks {
public:
    explicit DressedTruck(std::vector<Node3D*> wheels) : wheels(std::move(wheels)) {}

    void animate(TruckRig& rig, double dt) override {
        // The roll is added to the current transform, so dt must be the time since the last call.
        // At speed 10 and dt 0.02 the wheel covers 0.2 and turns by 0.2 / WHEEL_RADIUS radians. A
        // pivot without a "Roll" child is skipped.
        for (Node3D* wheel : wheels) {
            auto* roll = dynamic_cast<Node3D*>(wheel->find_child("Roll"));
            if (roll)
                roll->set_transform(roll->transform().rotated_local(Vector3::right(), float(-rig.speed * dt / TruckRig::WHEEL_RADIUS)));
        }
        // One of the three reasons is enough to light the lamps. The energy is written on every
        // call, so the lamps fall back to rest without a separate switch-off.
        const bool lit = rig.brake_visual || rig.resources.phase == "warning" || rig.defense_running("brake");
        set_lamps(rig, lit ? 2.0f : cartoon_models::LAMP_REST_ENERGY);
    }

    const std::vector<Node3D*> wheels;

private:
    static void set_lamps(TruckRig& rig, float energy) {
        // The tractor's list holds every lamp of the rig (its own, then the trailer's).
        if (!rig.tractor) return;
        // Lamps are kept as object ids and looked up at each call; an entry that is not a number,
        // or that does not resolve to a mesh, is skipped.
        const Record ids = rig.tractor->get_meta("brake_lights", Record::array());
        if (!ids.is_array()) return;
        for (const auto& id : ids) {
            if (!id.is_number()) continue;
            auto* lamp = dynamic_cast<MeshInstance3D*>(Object::from_id(ObjectId{id.get<std::uint64_t>()}));
            if (!lamp) continue;
            // This changes the material itself, so meshes that share it change brightness
            // together.
            if (auto* m = dynamic_cast<StandardMaterial3D*>(lamp->get_active_material(0).get())) m->emission_energy_multiplier = energy;
        }
    }
};

// A pursuer in its look over its procedural pivots `legacy`; the model's pivots, empty when the
// model could not be attached.
VehicleParts dress_pursuer(Node3D& body, const VehicleParts& legacy, int model, const Record& look) {
    const Record paint = look.is_object() && look.contains("paint") ? look["paint"] : Record();
    VehicleParts parts = pilot_dress::build(body, legacy, model, car_paint::color(paint), look);
    // An empty wheel list means the model failed. Returning here leaves out the label too, so a
    // pursuer shown as a box carries no name.
    if (parts.wheels.empty()) return parts;
    auto label = std::make_unique<Label3D>("PursuerLabel");
    label->text = look.is_object() && look.contains("name") && look["name"].is_string() ? look["name"].get<std::string>() : "";
    label->font_size = 40;
    label->pixel_size = 0.009f;
    label->billboard = BillboardMode::Enabled;
    label->set_position(Vector3(0, 2.3f, 0));
    body.add(std::move(label));
    return parts;
}

}  // namespace

void dress_truck(TruckRig& rig, MeshKit& kit, const Record& pilot) {
    // The looks are attached at the very end, so a rig that has them is complete, and a second
    // call leaves before it can add duplicate curbs, marks or labels.
    if (!rig.tractor || !rig.trailer || rig.looks()) return;
    const Color colour = Color::hex(rig.slot == 0 ? "#FF6B35" : "#168DCE");
    for (int side : {-1, 1}) {
        const auto points = ramp_entry::curb_points(side, cfg::DECK_WIDTH, cfg::DECK_LENGTH, cfg::DECK_TOP);
        auto material = std::make_shared<StandardMaterial3D>(Color::hex(ramp_entry::CURB_COLOR));
        // Both faces are drawn, so the curb shows from either side.
        material->cull_mode = CullMode::Disabled;
        material->roughness = 0.8f;
        rig.trailer->add(std::make_unique<MeshInstance3D>(ramp_entry::CURB_NODE_NAME, props::route_mesh(ramp_entry::curb_mesh(points), material)));
    }
    const cartoon_models::RigParts parts = cartoon_models::attach_rig(*rig.tractor, *rig.trailer, {});
    std::vector<Node3D*> wheels;
    if (parts.ok) {
        wheels = parts.wheels;
        if (auto* platform = rig.trailer->find_child_as<Node3D>(cartoon_models::TRAILER_ROOT, false))
            cartoon_models::widen_ramp_visual(*platform, cfg::RAMP_WIDTH, cfg::DECK_LENGTH / 2, cfg::RAMP_LENGTH);
        // Cosmetics go on the attached models only; the box truck below ignores the pilot's card.
        if (pilot.is_object() && !pilot.empty()) truck_cosmetics::apply(rig.tractor, rig.trailer, pilot);
    } else {
        // Without the model files the rig still shows as boxes (attach_rig logged why).
        wheels = add_box_truck(kit, *rig.tractor, *rig.trailer, colour);
    }
    for (VehicleBody* body : {rig.tractor, rig.trailer}) {
        MeshInstance3D* mark = kit.box(body, vec(0.09, 0.2, 1.2), vec(-1.25, 1.05, 0), colour);
        if (mark) mark->set_name("DriverColor");
    }
    auto label = std::make_unique<Label3D>("DriverLabel");
    const bool has_card = pilot.is_object() && !pilot.empty();
    const std::string tag = "P" + std::to_string(rig.slot + 1);
    // Slot 1 without a card reads "P2"; with a card, the cleaned name follows that tag and a
    // separator.
    label->text = has_card ? tag + " · " + profile_reader::clean_name(pilot.value("name", Record()), tag) : tag;
    label->font = "fonts/BarlowCondensed-ExtraBold.ttf";
    label->font_size = 42;
    label->pixel_size = 0.009f;
    label->modulate = colour;
    label->billboard = BillboardMode::Enabled;
    label->set_position(vec(0, 3.3, 0));
    rig.tractor->add(std::move(label));
    rig.attach_looks(std::make_unique<DressedTruck>(std::move(wheels)));
}

// Gives an empty list for a rig with no looks or with looks of another type.
std::vector<Node3D*> dressed_wheels(const TruckRig& rig) {
    const auto* dressed = dynamic_cast<const DressedTruck*>(rig.looks());
    return dressed ? dressed->wheels : std::vector<Node3D*>{};
}

void dress(FugitifMatch& match) {
    MeshKit kit;
    for (TruckRig* rig : match.rigs()) dress_truck(*rig, kit, match.pilots().public_pilot(rig->slot));
    const int count = static_cast<int>(match.pursuer_bodies().size());
    // Bodies and drives are read with the same index, so the match must keep the two lists in the
    // same order.
    for (int i = 0; i < count; ++i) {
        VehicleBody& body = *match.pursuer_bodies()[static_cast<std::size_t>(i)];
        if (match.pursuer_dressed(i)) continue;
        const PursuerDrive& drive = *match.drives()[static_cast<std::size_t>(i)];
        const Record look = body.get_meta(std::string(vehicle_metas::PILOT_VISUAL), Record::object());
        const int model = static_cast<int>(records::get_int(body.meta(), "model_id", 0));
        VehicleParts dressed = dress_pursuer(body, VehicleParts{drive.wheels, drive.fronts}, model, look);
        if (dressed.wheels.empty()) {
            // A damaged model file: a box in the pursuer's hue keeps it visible.
            const double hw = vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, 1.0);
            const double hl = vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, 1.7);
            const double roof = vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
            // The hue is the pursuer's share of the bot count: with four bots, 0, 0.25, 0.5 and
            // 0.75. The floor of 1 prevents a division by zero.
            kit.box(&body, Vector3(float(2 * hw), float(roof + 0.2), float(2 * hl)), Vector3(0, float((roof - 0.2) / 2), 0),
                     Color::from_hsv(float(i) / float(std::max(1, match.bot_count())), 0.7f, 0.9f));
        }
        // Must stay after the box test, because the parts are moved away here. A boxed pursuer
        // passes an empty wheel list.
        match.fit_pursuer_wheels(i, std::move(dressed));
    }
}

}  // namespace velkstra::game::fugitif_looks
