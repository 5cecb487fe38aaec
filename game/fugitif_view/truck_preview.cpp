/*
 * Renders a small lit scene with the truck into an off-screen viewport and shows it as this
 * control's texture. New looks, resizes and rotations all end in redraw, which fits the camera's
 * extent and the viewport to the control's shape and then asks for a picture if the control is
 * visible. Turn and tilt are kept as angles: the turn goes to the spin node, the tilt to the stage
 * that holds it. Rotation by pointer stays off until enable_rotation is called.
 */
#include "game/fugitif_view/truck_preview.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/input/input_event.hpp"
#include "engine/math/mathf.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/fugitif_view/box_truck.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif_view/truck_cosmetics.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/style/ui_style.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {
namespace {
namespace cfg = fugitif_config;
// The viewport's pixels per control pixel, and its largest side.
constexpr float PIXEL_SCALE = 2.0f;
constexpr float LARGEST_SIDE = 1024.0f;
const Vector3 LOOK_AT(0, 1, 3.4f);
const Vector3 EYE(12, 10, -14);
}  // namespace

TruckPreview::TruckPreview(std::string name) : TextureRect(std::move(name)) {
    kit_ = std::make_unique<MeshKit>();
    viewport = emplace_child<SubViewport>("TruckPreviewViewport");
    viewport->width = 768;
    viewport->height = 480;
    viewport->own_world = true;
    viewport->msaa = 2;
    // Nothing is drawn until redraw asks for it, so an idle preview costs no rendering.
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
    // The point both rotations turn about, at the same z as LOOK_AT. The offsets in build_truck
    // count from here: the tractor at -3.4 ends up at z 0 and the trailer at 1.6 ends up at z 5.
    stage->set_position(Vector3(0, 0, 3.4f));
    spin = stage->emplace_child<Node3D>("TruckPreviewSpin");
    camera = viewport->emplace_child<Camera3D>("TruckPreviewCamera");
    camera->projection = Camera3D::Projection::Orthogonal;
    camera->ortho_size = float(camera_size);
    camera->near = 0.1f;
    camera->far = 80.0f;
    camera->set_transform(Transform3D::looking_at(EYE, LOOK_AT, Vector3::up()));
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
    // Both models are needed: if one is missing, the other is dropped as well and the whole truck
    // is built from boxes.
    if (cab && platform) {
        cartoon_models::restore_vertex_colors(*cab);
        cartoon_models::restore_vertex_colors(*platform);
        cartoon_models::widen_ramp_visual(*platform, cfg::RAMP_WIDTH, cfg::DECK_LENGTH / 2, cfg::RAMP_LENGTH);
        tractor->add(std::move(cab));
        trailer->add(std::move(platform));
        // From now on show_pilot keeps these nodes and changes only their look.
        modelled_ = true;
        return;
    }
    // Without the model files (visual_root logged why) the truck shows as boxes in its paint.
    Node3D* tractor_box = tractor->emplace_child<Node3D>(std::string(cartoon_models::TRACTOR_ROOT));
    Node3D* trailer_box = trailer->emplace_child<Node3D>(std::string(cartoon_models::TRAILER_ROOT));
    add_box_truck(*kit_, *tractor_box, *trailer_box, paint);
}

void TruckPreview::show_pilot(const Record& pilot) {
    shown = pilot.is_object() ? pilot : Record::object();
    // Same model every time: only its materials change, so a redress is cheap and never drifts.
    if (!modelled_) build_truck(car_paint::color(shown.value("paint", Record("orange"))));
    // Comes after the possible rebuild, which replaces the tractor and trailer nodes that are
    // dressed here.
    truck_cosmetics::apply(tractor, trailer, shown);
    redraw();
}

void TruckPreview::enable_rotation() {
    interactive = true;
    mouse_filter = MouseFilter::Stop;
    mouse_default_cursor_shape = CursorShape::Drag;
    // A starting value only: redraw computes the extent again as soon as the control has a size.
    camera_size = FIRST_CAMERA_SIZE;
    redraw();
}

void TruckPreview::recenter() {
    turn = 0.0;
    tilt_angle = 0.0;
    rotation_input.reset();
    spin->set_rotation(Vector3());
    stage->set_rotation(Vector3());
    redraw();
}

double TruckPreview::framing(double width, double height, bool interactive_view, double tilt) {
    // The width must not be zero; redraw checks it. An 800 by 400 control gives 16.5 * 400 / 800 =
    // 8.25, and a tilt of 0.5 widens that by 1.45 to about 11.96, leaving room for the tilted
    // truck. The floors of 8 and 10.5 keep a wide, low control from zooming in too far.
    if (interactive_view) return std::max(8.0, 16.5 * height / width) * (1.0 + std::abs(tilt) * 0.9);
    return std::max(10.5, 12.0 * height / width);
}

void TruckPreview::place_camera() {
    // The view never moves: only its extent follows the control's shape and the tilt.
    camera->set_transform(Transform3D::looking_at(EYE, LOOK_AT, Vector3::up()));
    camera->ortho_size = float(camera_size);
}

void TruckPreview::redraw() {
    const Vector2 s = size();
    // Before layout the control has no size; the last extent and viewport size are then kept,
    // which also avoids dividing by zero.
    if (s.x > 0.0f && s.y > 0.0f) {
        camera_size = framing(s.x, s.y, interactive, tilt_angle);
        // The extent rule reads the control's shape: the picture is drawn in that shape.
        const float k = std::min(PIXEL_SCALE, LARGEST_SIDE / std::max(s.x, s.y));
        // 400 by 300 is drawn at 800 by 600, while 800 by 500 is held to 1024 by 640. Both sides
        // share one factor, so the shape is kept, and neither falls below one pixel.
        viewport->width = std::max(1, int(std::lround(s.x * k)));
        viewport->height = std::max(1, int(std::lround(s.y * k)));
    }
    place_camera();
    if (is_visible_in_tree()) {
        viewport->request_update();
        ++frames_asked;
    } else {
        viewport->update_mode = SubViewport::UpdateMode::Disabled;
    }
}

void TruckPreview::drag(double dx, double dy) { rotate(PreviewRotation::for_drag(dx, dy)); }

void TruckPreview::rotate(PreviewRotation::Motion change) {
    // An event without motion asks for no new picture.
    if (change.zero()) return;
    turn = PreviewRotation::turned(turn, change.turn);
    tilt_angle = PreviewRotation::tilted(tilt_angle, change.tilt);
    spin->set_rotation(Vector3(0, float(turn), 0));
    // The tilt turns the stage about the camera's right axis.
    const Vector3 right = camera->global_transform().basis.x().normalized();
    // Built from the total angle rather than added to the last transform, so rounding errors do
    // not pile up. The position is given again because the whole transform is replaced.
    stage->set_transform(Transform3D(Basis(right, float(-tilt_angle)), Vector3(0, 0, 3.4f)));
    redraw();
}

void TruckPreview::enter_tree() {
    Input* input = tree() ? tree()->find_service<Input>() : nullptr;
    // The flag keeps a preview that enters the tree several times from connecting twice. Without
    // an input service it stays unset, so the next entry tries again.
    if (!input || focus_hooked_) return;
    focus_hooked_ = true;
    input->focus_changed.connect(this, [this](bool focused) {
        if (!focused) rotation_input.reset();
    });
}

void TruckPreview::gui_input(InputEvent& event) {
    if (!interactive) return;
    // An interactive preview takes every event it receives, even one that gives no motion.
    event.handled = true;
    rotate(rotation_input.motion_for(event));
}

}  // namespace velkstra::game
