#include "game/fugitif/pursuer_looks.hpp"

#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/render/label_3d.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/dressing/bot_appearance.hpp"
#include "game/dressing/pilot_dress.hpp"

namespace velkstra::game::pursuer_looks {

Record roster(bool duel, std::int64_t seed_value, const std::string& series_id, int count) {
    const std::string seed = duel || series_id.empty() ? std::to_string(seed_value) : series_id;
    return bot_appearance::roster(seed, count, {}, 14, vehicle_catalog::online_models());
}

VehicleParts dress(Node3D& body, const VehicleParts& legacy, int model, const Record& look) {
    const Record paint = look.is_object() && look.contains("paint") ? look["paint"] : Record();
    VehicleParts parts = pilot_dress::build(body, legacy, model, car_paint::color(paint), look);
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

}  // namespace velkstra::game::pursuer_looks
