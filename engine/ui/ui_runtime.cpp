#include "engine/ui/ui_runtime.hpp"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/os/window.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/render_scene.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node3d.hpp"
#include "engine/core/node_cast.hpp"
#include "engine/ui/label_text.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {
namespace {

Sint32 scaled(Sint32 v, float s) { return static_cast<Sint32>(std::lround(static_cast<float>(v) * s)); }

// SDL reports mouse positions in screen points; the canvas and the controls count pixels.
// Fingers come as fractions of the window and are scaled by SdlInput with the pixel size.
void mouse_to_pixels(SDL_Event& e, Vector2 scale) {
    if (scale == Vector2(1, 1)) return;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.button.x = scaled(e.button.x, scale.x);
            e.button.y = scaled(e.button.y, scale.y);
            break;
        case SDL_MOUSEMOTION:
            e.motion.x = scaled(e.motion.x, scale.x);
            e.motion.y = scaled(e.motion.y, scale.y);
            e.motion.xrel = scaled(e.motion.xrel, scale.x);
            e.motion.yrel = scaled(e.motion.yrel, scale.y);
            break;
        case SDL_MOUSEWHEEL:
            e.wheel.mouseX = scaled(e.wheel.mouseX, scale.x);
            e.wheel.mouseY = scaled(e.wheel.mouseY, scale.y);
            break;
        default:
            break;
    }
}

bool is_resize(const SDL_Event& e) {
    return e.type == SDL_WINDOWEVENT &&
           (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED);
}

}  // namespace

UiRuntime::UiRuntime(SceneTree& tree)
    : tree_(tree), input_(tree.service<Input>()), ui_(tree.service<UiRoot>()), sdl_(std::make_unique<SdlInput>(input_)) {}

UiRuntime::~UiRuntime() {
    // The window outlives the tree; it must not call into a runtime that is gone.
    if (window_) window_->set_event_listener(nullptr);
}

void UiRuntime::attach(Renderer& renderer) {
    if (window_) window_->set_event_listener(nullptr);
    renderer_ = &renderer;
    window_ = renderer.window();
    if (window_) {
        window_->set_event_listener([this](const void* e) { handle_event(e); });
        // A text field holding the focus asks for the platform's on-screen keyboard.
        input_.set_virtual_keyboard_handler([](bool shown, const std::string&) {
            if (shown) SDL_StartTextInput();
            else SDL_StopTextInput();
        });
    }
    tree_.set_frame_drawer([this](double delta) { draw(delta); });
    tree_.set_draws_pictures(renderer.makes_pictures());
    ui_.unseen = renderer.idle();
    ui_.undrawn = !renderer.reads_canvas();
    sized_ = false;
    sync_size();
}

void UiRuntime::handle_event(const void* raw) {
    if (!raw) return;
    SDL_Event e = *static_cast<const SDL_Event*>(raw);
    if (is_resize(e)) {
        // The event speaks in points; the drawable size in pixels is what the frame has.
        sync_size();
        redraw_ = true;
        return;
    }
    // Shown again, the window's picture may be gone: the next frame is drawn whatever it holds.
    if (e.type == SDL_WINDOWEVENT) redraw_ = true;
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0 &&
        (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        set_fullscreen(!fullscreen());
        return;
    }
    mouse_to_pixels(e, scale_ / content_scale_);
    sdl_->handle(e);
}

bool UiRuntime::fullscreen() const { return window_ && window_->fullscreen(); }

void UiRuntime::set_fullscreen(bool on) {
    if (!window_ || fullscreen() == on) return;
    window_->set_fullscreen(on);
    redraw_ = true;
    fullscreen_changed.emit(on);
}

void UiRuntime::sync_size() {
    if (!renderer_) return;
    Vector2 pixels, points;
    if (window_) {
        // The surface's real size each frame: a fullscreen toggle that the system did not carry
        // out sends no resize, and SDL then reports a size the window does not have.
        const FrameSizes sizes = window_->frame_sizes();
        pixels = Vector2(static_cast<float>(sizes.pixels.width), static_cast<float>(sizes.pixels.height));
        points = Vector2(static_cast<float>(sizes.points.width), static_cast<float>(sizes.points.height));
    } else {
        pixels = Vector2(static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height()));
        points = pixels;
    }
    // A minimised window reports nothing: keep the last layout rather than collapse every screen.
    if (!(pixels.x >= 1.0f && pixels.y >= 1.0f)) return;
    scale_ = points.x >= 1.0f && points.y >= 1.0f ? Vector2(pixels.x / points.x, pixels.y / points.y) : Vector2(1, 1);
    // Off-screen frames (captures, tests) are drawn at their own size: only a window has a screen.
    const float content = window_ ? content_scale_for(pixels, points) : 1.0f;
    if (sized_ && pixels == size_ && content == content_scale_) return;
    const bool changed = sized_;
    sized_ = true;
    size_ = pixels;
    content_scale_ = content;
    ui_.content_scale = content;
    ui_.set_viewport_size(logical_size());
    sdl_->set_window_size(logical_size());
    // Pointer events polled after the resize in the same frame land on the new places.
    ui_.layout();
    if (changed) input_.notify_resized(logical_size());
}

float UiRuntime::content_scale_for(Vector2 pixels, Vector2 points) {
    if (!(points.x >= 1.0f && points.y >= 1.0f && pixels.x >= 1.0f && pixels.y >= 1.0f)) return 1.0f;
    const float density = std::max(1.0f, std::min(pixels.x / points.x, pixels.y / points.y));
    // A screen lower than MIN_LOGICAL_HEIGHT points is laid out at that height and drawn smaller,
    // so fixed-size controls (the pads, the joystick) keep their share of the screen.
    return density * std::min(1.0f, points.y / MIN_LOGICAL_HEIGHT);
}

void UiRuntime::frame_end(double) {
    // Held frames are dropped unseen (a headless capture before its moment): the UI root then
    // skips their layout and draw lists as it does for an idle renderer.
    if (renderer_) ui_.unseen = renderer_->idle() || renderer_->frames_held();
    ui_.hold_unchanged = window_ != nullptr;
    sync_size();
}

namespace {

// Whether two frames' draw lists put the same on screen: what the backend draws of each command
// (its kind, vertices, indices, texture and clip), compared bytewise, the way it is uploaded.
bool same_picture(const std::vector<CanvasLayerDraw>& a, const std::vector<CanvasLayerDraw>& b) {
    if (a.size() != b.size()) return false;
    const auto same_bytes = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
    };
    for (std::size_t l = 0; l < a.size(); ++l) {
        if (a[l].layer != b[l].layer) return false;
        const auto& ca = a[l].list.commands();
        const auto& cb = b[l].list.commands();
        if (ca.size() != cb.size()) return false;
        for (std::size_t k = 0; k < ca.size(); ++k) {
            const CanvasCommand& x = ca[k];
            const CanvasCommand& y = cb[k];
            const float clip_x[4] = {x.clip.position.x, x.clip.position.y, x.clip.size.x, x.clip.size.y};
            const float clip_y[4] = {y.clip.position.x, y.clip.position.y, y.clip.size.x, y.clip.size.y};
            if (x.kind != y.kind || x.texture != y.texture || std::memcmp(clip_x, clip_y, sizeof clip_x) != 0 ||
                !same_bytes(x.vertices, y.vertices) || !same_bytes(x.indices, y.indices))
                return false;
        }
    }
    return true;
}

}  // namespace

bool UiRuntime::preview_due() {
    Node* root = tree_.root();
    if (root != previews_root_ || root->structure_version() != previews_structure_) {
        previews_.clear();
        std::vector<Node*> stack{root};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (node_cast<SubViewport>(n)) previews_.push_back(n->instance_id());
            for (const auto& c : n->children()) stack.push_back(c.get());
        }
        previews_root_ = root;
        previews_structure_ = root->structure_version();
    }
    for (const ObjectId id : previews_) {
        auto* vp = node_cast<SubViewport>(static_cast<Node*>(Object::from_id(id)));
        if (!vp || vp->update_mode == SubViewport::UpdateMode::Disabled) continue;
        // The scene renderer skips what sits under a hidden 3D node.
        bool shown = true;
        for (Node* n = vp; n && shown; n = n->parent())
            if (auto* n3 = node_cast<Node3D>(n); n3 && !n3->is_visible()) shown = false;
        if (shown) return true;
    }
    return false;
}

bool UiRuntime::shows_the_last_frame() {
    bool same = !redraw_;
    redraw_ = false;
    // Lists kept by the UI root show what the last frame showed; lists built again may still.
    if (!ui_.held()) {
        // Compared with the last lists built, not hashed: a menu builds its lists again twice a
        // second to catch what changed unmarked, and a byte-wise hash of every vertex cost more
        // than the building.
        const bool unchanged = same_picture(ui_.draw_lists(), last_lists_);
        same = same && unchanged;
        if (!unchanged) last_lists_ = ui_.draw_lists();
    }
    if (!same || ui_.has_effect() || !ui_.view_covered()) return false;
    return !preview_due();
}

void UiRuntime::draw(double delta) {
    if (!renderer_) return;
    renderer_->advance_clock(delta);
    frame_held_ = window_ && shows_the_last_frame();
    if (frame_held_) {
        renderer_->release_unused();
        return;
    }
    renderer_->set_world_covered(ui_.view_covered());
    for (const CanvasLayerDraw& layer : ui_.draw_lists()) renderer_->submit_canvas(layer.layer, layer.list);
    renderer_->draw_frame(tree_.root());
}

void UiRuntime::wake_within(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    const std::uint64_t now = clock::monotonic_usec();
    const std::uint64_t at = now + static_cast<std::uint64_t>(std::min(seconds, 1e6) * 1e6);
    // A time already passed was served by the frame that ran then.
    due_usec_ = due_usec_ <= now ? at : std::min(due_usec_, at);
}

void UiRuntime::wait_for_input(double seconds) {
    if (due_usec_ != ~std::uint64_t{0}) {
        const std::uint64_t now = clock::monotonic_usec();
        // Passed already: the frame that just ran was at or after it, and did what was due.
        if (due_usec_ <= now) due_usec_ = ~std::uint64_t{0};
        else seconds = std::min(seconds, static_cast<double>(due_usec_ - now) / 1e6);
    }
    if (!(seconds > 0.0)) return;
    if (window_) window_->wait_for_events(seconds);
    else SDL_Delay(static_cast<Uint32>(seconds * 1000.0));
}

UiRuntime& attach_ui(SceneTree& tree, Renderer& renderer) {
    install_label_rasterizer();
    UiRuntime& runtime = tree.service<UiRuntime>();
    runtime.attach(renderer);
    return runtime;
}

}  // namespace velkstra
