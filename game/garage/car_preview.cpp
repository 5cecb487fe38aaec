#include "game/garage/car_preview.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/collision_object3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/garage/garage_layout.hpp"
#include "game/garage/preview_framing.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"

namespace velkstra::game {

namespace {
float deg(double d) { return static_cast<float>(d * 3.14159265358979 / 180.0); }
}  // namespace

CarPreview::CarPreview(std::string name, int width, int height) : TextureRect(std::move(name)) {
    factory_ = std::make_unique<ModelFactory>();
    factory_->cartoon_step = cartoon_models::attach;
    viewport_ = emplace_child<SubViewport>("PreviewViewport");
    viewport_->width = width;
    viewport_->height = height;
    viewport_->own_world = true;
    viewport_->msaa = 2;
    // Drawn once per change (redraw), never continuously.
    viewport_->update_mode = SubViewport::UpdateMode::Disabled;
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
    camera_->fov = FOV;
    camera_->set_transform(Transform3D::looking_at(VIEW_DIRECTION, Vector3(0, -0.2f, 0), Vector3::up()));
    // The stage sits 0.5 below the origin with the podium on it; the car turns on the spin above.
    auto* stage = viewport_->emplace_child<Node3D>("Stage");
    stage_ = stage;
    stage->set_position(Vector3(0, -0.5f, 0));
    garage_layout::podium(*stage);
    podium_bounds_ = preview_framing::bounds(*stage);
    turntable_ = stage->emplace_child<Node3D>("Spin");
    turntable_->set_position(Vector3(0, 0.5f, 0));
    // An interactive preview keeps the pointer, so a drag turns the car instead of scrolling.
    mouse_filter = MouseFilter::Stop;
    set_texture(viewport_->texture());
    stretch_mode = Stretch::KeepAspectCentered;
    ignore_texture_size = true;
    set_custom_minimum_size(Vector2(160, 120));
    redraw();
}

CarPreview::~CarPreview() = default;

void CarPreview::set_render_once(bool once) {
    render_once_ = once;
    // A portrait is a cut-out: it clears to transparent, so it sits on any card.
    viewport_->transparent_bg = once;
    if (environment_) environment_->environment->background_mode = once ? BackgroundMode::ClearColor : BackgroundMode::Color;
    if (once) viewport_->request_update();
}

void CarPreview::set_interactive(bool on) {
    if (on && !interactive_) neutral_fov = camera_->fov;
    interactive_ = on;
    mouse_filter = on ? MouseFilter::Stop : MouseFilter::Ignore;
    mouse_default_cursor_shape = on ? CursorShape::Drag : CursorShape::Arrow;
    redraw();
}

void CarPreview::showroom() {
    focus_vehicle = true;
    show_podium = false;
    camera_->fov = SHOWROOM_FOV;
    neutral_fov = SHOWROOM_FOV;
    if (car_) body_points_ = preview_framing::vertex_points(*car_);
    redraw();
}

void CarPreview::show_car(const CarSelection& look) {
    // A new vehicle starts at the first view; the same one keeps its angle.
    if (built_ && look.vehicle != shown_.vehicle) {
        yaw_ = tilt_ = 0.0;
        rotation_input.reset();
    }
    shown_ = look;
    built_ = true;
    if (car_) {
        car_->set_name("RetiredPreviewCar");
        car_->queue_free();
    }
    car_ = turntable_->emplace_child<StaticBody3D>("PreviewCar");
    const std::optional<Color> own = look.paint_color.empty() ? std::nullopt : Color::parse_hex(look.paint_color);
    const Color colour = own ? *own : car_paint::color(Record(look.paint));
    factory_->car_model(*car_, colour, std::clamp(look.vehicle, 0, 13), 1, look.number);
    car_cosmetics::apply(*car_, look.livery, look.sticker, false, look.marking);
    // Measured once per car, not per redraw.
    body_bounds_ = preview_framing::bounds(*car_);
    body_points_ = focus_vehicle ? preview_framing::vertex_points(*car_) : std::vector<Vector3>();
    redraw();
}

void CarPreview::recenter() {
    yaw_ = 0.0;
    tilt_ = 0.0;
    rotation_input.reset();
    redraw();
}

void CarPreview::rotate(PreviewRotation::Motion change) {
    if (change.zero()) return;
    yaw_ = PreviewRotation::turned(yaw_, change.turn);
    tilt_ = PreviewRotation::tilted(tilt_, change.tilt);
    redraw();
}

void CarPreview::redraw() {
    turntable_->set_rotation(Vector3(0, static_cast<float>(yaw_), 0));
    // The tilt turns the stage about the camera's horizontal right axis (the view never turns).
    const Vector3 right = Basis::looking_at(-VIEW_DIRECTION.normalized(), Vector3::up()).x().normalized();
    stage_->set_transform(Transform3D(Basis(right, static_cast<float>(-tilt_)), Vector3(0, -0.5f, 0)));
    for (const auto& child : stage_->children())
        if (auto* n3 = dynamic_cast<Node3D*>(child.get()); n3 && n3 != turntable_) n3->set_visible(show_podium);
    if (interactive_) camera_->fov = neutral_fov + static_cast<float>(std::abs(tilt_) * FOV_PER_TILT);
    std::vector<Vector3> frame;
    if (!focus_vehicle || !car_) frame = preview_framing::points(podium_bounds_, stage_->transform());
    if (car_) {
        const Transform3D to_view = stage_->transform() * turntable_->transform() * car_->transform();
        if (focus_vehicle && !body_points_.empty())
            for (const Vector3& p : body_points_) frame.push_back(to_view.xform(p));
        else
            for (const Vector3& p : preview_framing::points(body_bounds_, to_view)) frame.push_back(p);
    }
    // The picture keeps the viewport's aspect, so the view is framed for the viewport's shape.
    preview_framing::fit(*camera_, frame, Vector2(static_cast<float>(viewport_->width), static_cast<float>(viewport_->height)),
                         VIEW_DIRECTION);
    camera_->near = 0.05f;
    camera_->far = 200.0f;
    // A portrait draws hidden (its cache keeps it off screen); a live preview only when shown.
    if (render_once_ || is_visible_in_tree()) viewport_->request_update();
    else viewport_->update_mode = SubViewport::UpdateMode::Disabled;
}

void CarPreview::enter_tree() {
    redraw();
    Input* input = tree() ? tree()->find_service<Input>() : nullptr;
    if (!input || focus_hooked_) return;
    focus_hooked_ = true;
    input->focus_changed.connect(this, [this](bool focused) {
        if (!focused) rotation_input.reset();
    });
}

void CarPreview::gui_input(InputEvent& event) {
    if (!interactive_) return;
    rotate(rotation_input.motion_for(event));
    event.handled = true;
}

}  // namespace velkstra::game
