/*
 * Builds two panels, each holding an off-screen viewport, its camera and a flipped picture of that
 * viewport's texture, then keeps them placed and fed. Layout runs once when the control is ready
 * and again on each resize. The per-frame step decides whether pictures are wanted and, when a
 * refresh is due, moves both cameras before asking both viewports for a frame. The followed slot
 * is remembered between refreshes, so a change of local slot brings the next one forward.
 */
#include "game/fugitif_view/rear_views.hpp"

#include <algorithm>

#include "engine/render/camera_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/camera/camera_clearance.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif_view/fugitif_texts.hpp"
#include "game/style/ui_style.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

RearViews::RearViews() : Control("RearViews") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
        Mirror& m = mirrors[i];
        const std::string side = i == 0 ? "Left" : "Right";
        m.panel = emplace_child<Panel>("RearView" + side);
        m.panel->style = ui_style::panel(Color(0.09f, 0.11f, 0.14f, 0.92f), Color::hex("#65707C"), 8);
        m.panel->mouse_filter = MouseFilter::Ignore;
        m.viewport = m.panel->emplace_child<SubViewport>("RearViewport" + side);
        m.viewport->width = RESOLUTION_W;
        m.viewport->height = RESOLUTION_H;
        m.viewport->own_world = false;
        m.viewport->msaa = 0;
        m.viewport->update_mode = SubViewport::UpdateMode::Disabled;
        m.camera = m.viewport->emplace_child<Camera3D>("RearCamera" + side);
        m.camera->fov = 52.0f;
        m.camera->near = 0.15f;
        m.camera->far = 75.0f;
        m.camera->make_current();
        m.picture = m.panel->emplace_child<TextureRect>("RearPicture" + side);
        m.picture->set_texture(m.viewport->texture());
        m.picture->stretch_mode = TextureRect::Stretch::Scale;
        // Lets layout() make the picture smaller than its 384 by 160 texture; the widest panel
        // leaves it only 296.
        m.picture->ignore_texture_size = true;
        m.picture->flip_h = true;
        m.picture->mouse_filter = MouseFilter::Ignore;
        m.caption = m.panel->add(ui_style::label("", 16, true, ui_style::PAPER));
        m.caption->set_name("RearCaption" + side);
        // The text arrives already in the player's language from mirror_caption.
        m.caption->auto_translate = false;
        m.caption->mouse_filter = MouseFilter::Ignore;
    }
    set_process(true);
}

void RearViews::ready() {
    resized.connect(this, [this] { layout(); });
    layout();
}

void RearViews::layout() {
    const Vector2 s = size();
    const float sw = s.x, sh = s.y;
    // Example at 1280 by 720: 0.21 gives 268.8. With the joystick zone starting at y = 400, the
    // room is 400 - 274 - 8 - 28 = 90, so the width drops to 90 * 2.4 = 216 and the height is 118.
    // The panel then ends at 392, 8 above the zone.
    float width = std::clamp(sw * 0.21f, 240.0f, 304.0f);
    const float top = 274.0f;
    float controls_top = sh - 232.0f;
    if (joystick_region) {
        const Rect2 region = joystick_region();
        // A region without height counts as no joystick and leaves the default limit.
        if (region.size.y > 0.0f) controls_top = std::min(controls_top, region.position.y);
    }
    width = std::min(width, std::max(144.0f, static_cast<float>((controls_top - top - 8.0f - 28.0f) * ASPECT)));
    const float height = static_cast<float>(width / ASPECT + 28.0);
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
        Mirror& m = mirrors[i];
        m.panel->set_position({i == 0 ? 24.0f : sw - 24.0f - width, top});
        m.panel->set_size({width, height});
        m.picture->set_position({4, 24});
        // Same 2.4 ratio as the viewport, so scaling the picture to fit does not distort it.
        m.picture->set_size({width - 8, static_cast<float>((width - 8) / ASPECT)});
        m.caption->set_position({10, 2});
        m.caption->set_size({width - 20, 22});
    }
}

void RearViews::update_cameras() {
    if (!scene || scene->rigs().empty()) return;
    // The clamp needs at least one rig, which the check above guarantees.
    tracked_slot = std::clamp(scene->local_slot(), 0, scene->rig_count() - 1);
    const TruckRig& rig = *scene->rigs()[static_cast<std::size_t>(tracked_slot)];
    if (!rig.tractor) return;
    // Scale is removed so the offsets below stay true distances and the camera gets a pure
    // rotation.
    const Transform3D cab = rig.tractor->global_transform().orthonormalized();
    const bool quarry = scene->track_id() == 1 && scene->circuit() && scene->circuit()->quarry_scenery_update;
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
        const float s = i == 0 ? -1.0f : 1.0f;
        Vector3 at = cab.xform(Vector3(s * 2.1f, 3.3f, 0.35f));
        // Only the quarry pays for a clearance test. It starts on the cab's centreline at the
        // mirror's own height and depth, so the tested path runs straight out sideways.
        if (quarry)
            if (PhysicsWorld* world = scene->physics())
                at = camera_clearance::clip(*world, cab.xform(Vector3(0, 3.3f, 0.35f)), at, {}, 0.22f);
        // The cab's +z points backwards. The other two terms turn the view about 5 degrees
        // outwards and 10 degrees down.
        const Vector3 dir = (cab.basis.z() + cab.basis.x() * (s * 0.08f) + cab.basis.y() * -0.18f).normalized();
        Mirror& m = mirrors[i];
        m.camera->set_global_transform(Transform3D(cab.basis, at));
        m.camera->look_at(at + dir * 25.0f, cab.basis.y());
        m.caption->set_text(fugitif_texts::mirror_caption(i == 0 ? -1 : 1, tracked_slot, translation::locale()));
    }
}

bool RearViews::wanted() const {
    if (!scene || !is_visible_in_tree() || scene->menu_open() || !scene->result().empty()) return false;
    // The nearest canvas layer above settles the answer through its own flag; without one the
    // mirrors are wanted.
    for (const Node* n = parent(); n; n = n->parent())
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(n)) return layer->visible;
    return true;
}

void RearViews::step(double delta) {
    if (!wanted()) {
        for (Mirror& m : mirrors) m.viewport->update_mode = SubViewport::UpdateMode::Disabled;
        // Makes the first wanted frame refresh at once, whatever time was left.
        active = false;
        return;
    }
    refresh_remaining -= delta;
    // A hair of slack: three frames of 1/60 s make one period despite rounding.
    if (!active || (scene && tracked_slot != scene->local_slot()) || refresh_remaining <= 1e-6) {
        // Cameras move before the request so the new frame shows the truck where it is now.
        update_cameras();
        for (Mirror& m : mirrors) {
            m.viewport->request_update();
            ++m.renders_asked;
        }
        // Time overrun is dropped, not carried over: at 30 frames a second a refresh comes every
        // second frame, about 15 a second.
        refresh_remaining = REFRESH_SECONDS;
    }
    active = true;
}

}  // namespace velkstra::game
