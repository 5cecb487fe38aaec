#include "game/fugitif_view/truck_preview.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/input/input_event.hpp"
#include "engine/math/mathf.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/truck_cosmetics.hpp"
#include "game/vehicles/cartoon_models.hpp"
#include "game/style/ui_style.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra::game {
namespace {
namespace cfg = fugitif_config;
constexpr float PREVIEW_FOV = 30.0f;
const Vector3 LOOK_AT(0, 1, 3.4f);
const Vector3 EYE(12, 10, -14);
Vector3 vec(double x, double y, double z) { return Vector3(float(x), float(y), float(z)); }
}  // namespace

TruckPreview::TruckPreview(std::string name) : TextureRect(std::move(name)) {
    factory_ = std::make_unique<ModelFactory>();
    viewport = emplace_child<SubViewport>("TruckPreviewViewport");
    viewport->width = 768;
    viewport->height = 480;
    viewport->own_world = true;
    viewport->msaa = 2;
    viewport->update_mode = SubViewport::UpdateMode::Disabled;
    auto* env = viewport->emplace_child<WorldEnvironment>("TruckPreviewEnvironment");
    env->environment->background_mode = BackgroundMode::Color;
    env->environment->background_color = ui_style::PAPER;
    env->environment->ambient_light_color = Color::hex("#CFDDEC");
    env->environment->ambient_light_energy = 0.7f;
    auto* sun = viewport->emplace_child<DirectionalLight3D>("TruckPreviewSun");
    sun->set_rotation(Vector3(float(math::deg_to_rad(-48.0)), float(math::deg_to_rad(-35.0)), 0));
    sun->light_energy = 1.25f;
    sun->shadow_enabled = true;
    stage = viewport->emplace_child<Node3D>("TruckPreviewStage");
    stage->set_position(Vector3(0, 0, 3.4f));
    spin = stage->emplace_child<Node3D>("TruckPreviewSpin");
    camera = viewport->emplace_child<Camera3D>("TruckPreviewCamera");
    camera->fov = PREVIEW_FOV;
    camera->make_current();
    set_texture(viewport->texture());
    stretch_mode = Stretch::KeepAspectCovered;
    ignore_texture_size = true;
    mouse_filter = MouseFilter::Ignore;
    set_custom_minimum_size(Vector2(80, 60));
    resized.connect(this, [this] { redraw(); });
    build_truck(Color::hex("#FF6B35"));
    truck_cosmetics::apply(tractor, trailer, shown);
}

TruckPreview::~TruckPreview() = default;

void TruckPreview::build_truck(const Color& paint) {
    for (Node3D* old : {tractor, trailer})
        if (old) spin->remove_child(old);
    tractor = spin->emplace_child<Node3D>("PreviewTractor");
    tractor->set_position(Vector3(0, 0, -3.4f));
    trailer = spin->emplace_child<Node3D>("PreviewTrailer");
    trailer->set_position(Vector3(0, 0, 1.6f));
    std::unique_ptr<Node3D> cab = cartoon_models::visual_root(cartoon_models::TRACTOR, cartoon_models::TRACTOR_ROOT);
    std::unique_ptr<Node3D> platform = cartoon_models::visual_root(cartoon_models::TRAILER, cartoon_models::TRAILER_ROOT);
    if (cab && platform) {
        cartoon_models::restore_vertex_colors(*cab);
        cartoon_models::restore_vertex_colors(*platform);
        cartoon_models::widen_ramp_visual(*platform, cfg::RAMP_WIDTH, cfg::DECK_LENGTH / 2, cfg::RAMP_LENGTH);
        tractor->add(std::move(cab));
        trailer->add(std::move(platform));
        modelled_ = true;
        return;
    }
    // Without the model files (visual_root logged why) the truck shows as boxes in its paint.
    Node3D* tractor_box = tractor->emplace_child<Node3D>(std::string(cartoon_models::TRACTOR_ROOT));
    Node3D* trailer_box = trailer->emplace_child<Node3D>(std::string(cartoon_models::TRAILER_ROOT));
    ModelFactory& kit = *factory_;
    kit.box(tractor_box, vec(2.46, 0.95, 4.35), vec(0, 0.93, 0), Color::hex("#D9D4C7"));
    kit.box(tractor_box, vec(2.35, 1.1, 1.65), vec(0, 2.02, -0.55), paint);
    kit.box(trailer_box, vec(cfg::DECK_WIDTH, 0.2, cfg::DECK_LENGTH), vec(0, cfg::DECK_TOP - 0.1, 0), Color::hex("#6B6F78"));
    kit.box(trailer_box, vec(cfg::DECK_WIDTH, 1.1, 0.2), vec(0, 1.45, -2.1), paint);
    kit.box(trailer_box, vec(cfg::RAMP_WIDTH, 0.1, cfg::RAMP_LENGTH), vec(0, 0.45, cfg::DECK_LENGTH / 2 + cfg::RAMP_LENGTH / 2),
            Color::hex("#8A8F99"));
    for (Node3D* body : {tractor_box, trailer_box}) {
        const double wb = body == tractor_box ? 1.34 : 1.0;
        for (double x : {-1.13, 1.13})
            for (double z : {-wb, wb}) ModelFactory::wheel(*body, vec(x, 0.43, z), 0.43);
    }
}

void TruckPreview::show_pilot(const Record& pilot) {
    shown = pilot.is_object() ? pilot : Record::object();
    // Same model every time: only its materials change, so a redress is cheap and never drifts.
    if (!modelled_) build_truck(car_paint::color(shown.value("paint", Record("orange"))));
    truck_cosmetics::apply(tractor, trailer, shown);
    redraw();
}

void TruckPreview::enable_rotation() {
    interactive = true;
    mouse_filter = MouseFilter::Stop;
    redraw();
}

void TruckPreview::recenter() {
    turn = 0.0;
    tilt_angle = 0.0;
    dragging_ = false;
    spin->set_rotation(Vector3());
    stage->set_rotation(Vector3());
    redraw();
}

double TruckPreview::framing(double width, double height, bool interactive_view, double tilt) {
    if (interactive_view) return std::max(8.0, 16.5 * height / width) * (1.0 + std::abs(tilt) * 0.9);
    return std::max(10.5, 12.0 * height / width);
}

void TruckPreview::place_camera() {
    const Vector3 dir = (EYE - LOOK_AT).normalized();
    const double distance = camera_size / 2.0 / std::tan(math::deg_to_rad(PREVIEW_FOV) / 2.0);
    camera->set_position(LOOK_AT + dir * float(distance));
    camera->set_transform(Transform3D(Basis::looking_at((LOOK_AT - camera->position()).normalized()), camera->position()));
}

void TruckPreview::redraw() {
    const Vector2 s = size();
    if (s.x > 0.0f && s.y > 0.0f) camera_size = framing(s.x, s.y, interactive, tilt_angle);
    place_camera();
    if (is_visible_in_tree()) {
        viewport->request_update();
        ++frames_asked;
    } else {
        viewport->update_mode = SubViewport::UpdateMode::Disabled;
    }
}

void TruckPreview::drag(double dx, double dy) {
    if (dx == 0.0 && dy == 0.0) return;
    turn = std::remainder(turn + dx / 640.0 * 2.0 * std::numbers::pi, 2.0 * std::numbers::pi);
    tilt_angle = std::clamp(tilt_angle + dy / 1440.0 * std::numbers::pi, TILT_MIN, TILT_MAX);
    spin->set_rotation(Vector3(0, float(turn), 0));
    // The tilt turns the stage about the camera's right axis.
    const Vector3 right = camera->global_transform().basis.x().normalized();
    stage->set_transform(Transform3D(Basis(right, float(-tilt_angle)), Vector3(0, 0, 3.4f)));
    redraw();
}

void TruckPreview::gui_input(InputEvent& event) {
    if (!interactive) return;
    event.handled = true;
    if (event.is_pointer_button()) dragging_ = event.pressed;
    else if ((event.type == InputEventType::ScreenDrag || event.type == InputEventType::MouseMotion) && dragging_)
        drag(event.relative.x, event.relative.y);
}

}  // namespace velkstra::game
