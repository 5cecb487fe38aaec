#include "game/garage/car_preview.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_object3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/dressing/car_cosmetics.hpp"
#include "game/garage/garage_layout.hpp"
#include "game/vehicles/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra::game {

namespace {
float deg(double d) { return static_cast<float>(d * 3.14159265358979 / 180.0); }

void bounds(Node& node, const Transform3D& to_root, Vector3& low, Vector3& high) {
    Transform3D here = to_root;
    if (auto* n3 = dynamic_cast<Node3D*>(&node)) {
        here = to_root * n3->transform();
        if (!n3->is_visible()) return;
    }
    if (auto* m = dynamic_cast<MeshInstance3D*>(&node); m && m->mesh)
        for (int s = 0; s < m->mesh->surface_count(); ++s)
            for (const Vector3& v : m->mesh->surface_arrays(s)->vertices) {
                const Vector3 p = here.xform(v);
                low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
    for (const auto& child : node.children()) bounds(*child, here, low, high);
}
}  // namespace

CarPreview::CarPreview(std::string name, int width, int height) : TextureRect(std::move(name)) {
    factory_ = std::make_unique<ModelFactory>();
    factory_->cartoon_step = cartoon_models::attach;
    viewport_ = emplace_child<SubViewport>("PreviewViewport");
    viewport_->width = width;
    viewport_->height = height;
    viewport_->own_world = true;
    viewport_->msaa = 2;
    // A stage of its own: paper light around the car, one warm key lamp casting its shadow.
    auto* env = viewport_->emplace_child<WorldEnvironment>("PreviewEnvironment");
    env->environment->background_mode = BackgroundMode::Color;
    env->environment->background_color = Color::hex("#F4F0E5");
    env->environment->ambient_light_color = Color::hex("#CFDDEC");
    env->environment->ambient_light_energy = 0.6f;
    environment_ = env;
    auto* sun = viewport_->emplace_child<DirectionalLight3D>("PreviewKey");
    sun->set_rotation(Vector3(deg(-48), deg(-35), 0));
    sun->light_color = Color::hex("#FFF0D8");
    sun->light_energy = 1.25f;
    sun->shadow_enabled = true;
    camera_ = viewport_->emplace_child<Camera3D>("PreviewCamera");
    camera_->fov = 28.0f;
    // The stage sits 0.5 below the origin with the podium on it; the car turns on the spin above.
    auto* stage = viewport_->emplace_child<Node3D>("Stage");
    stage->set_position(Vector3(0, -0.5f, 0));
    garage_layout::podium(*stage);
    turntable_ = stage->emplace_child<Node3D>("Spin");
    turntable_->set_position(Vector3(0, 0.5f, 0));
    // An interactive preview keeps the pointer, so a drag turns the car instead of scrolling.
    mouse_filter = MouseFilter::Stop;
    set_texture(viewport_->texture());
    stretch_mode = Stretch::KeepAspectCentered;
    ignore_texture_size = true;
    set_custom_minimum_size(Vector2(160, 120));
    place_camera();
}

CarPreview::~CarPreview() = default;

void CarPreview::set_render_once(bool once) {
    render_once_ = once;
    // A portrait is a cut-out: it clears to transparent, so it sits on any card.
    viewport_->transparent_bg = once;
    if (environment_) environment_->environment->background_mode = once ? BackgroundMode::ClearColor : BackgroundMode::Color;
    if (once) viewport_->request_update();
}

void CarPreview::show_car(const CarSelection& look) {
    shown_ = look;
    built_ = true;
    if (car_) {
        car_->set_name("RetiredPreviewCar");
        car_->queue_free();
    }
    car_ = turntable_->emplace_child<StaticBody3D>("PreviewCar");
    factory_->car_model(*car_, car_paint::color(Record(look.paint)), std::clamp(look.vehicle, 0, 13), 1, look.number);
    car_cosmetics::apply(*car_, look.livery, look.sticker, false, look.marking);
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    bounds(*car_, Transform3D(), low, high);
    if (low.x <= high.x) {
        focus_ = (low + high) * 0.5f;
        radius_ = std::max(1.0, static_cast<double>((high - low).length()) * 0.5);
    }
    place_camera();
    if (render_once_) viewport_->request_update();
}

void CarPreview::recenter() {
    yaw_ = SHOWROOM_YAW;
    tilt_ = SHOWROOM_TILT;
    place_camera();
}

void CarPreview::place_camera() {
    turntable_->set_rotation(Vector3(0, static_cast<float>(yaw_), 0));
    // Far enough that the car's bounding sphere fits the narrower field of view.
    const double half_fov = 0.5 * camera_->fov * 3.14159265358979 / 180.0;
    const double aspect = viewport_->height > 0 ? double(viewport_->width) / viewport_->height : 1.0;
    const double fit = std::min(half_fov, std::atan(std::tan(half_fov) * aspect));
    const double distance = radius_ / std::sin(fit) * 1.02;
    const Vector3 eye = focus_ + Vector3(0, static_cast<float>(std::sin(tilt_) * distance),
                                         static_cast<float>(std::cos(tilt_) * distance));
    camera_->set_transform(Transform3D::looking_at(eye, focus_, Vector3::up()));
    camera_->far = static_cast<float>(distance + radius_ * 4);
    camera_->near = 0.05f;
    if (render_once_) viewport_->request_update();
}

void CarPreview::gui_input(InputEvent& event) {
    if (!interactive_ || !event.is_pointer()) return;
    if (event.is_pointer_button()) {
        dragging_ = event.pressed;
        event.handled = true;
        return;
    }
    if (!dragging_) return;
    yaw_ += event.relative.x * 0.012;
    tilt_ = std::clamp(tilt_ + event.relative.y * 0.006, 0.05, 0.95);
    place_camera();
    event.handled = true;
}

}  // namespace velkstra::game
