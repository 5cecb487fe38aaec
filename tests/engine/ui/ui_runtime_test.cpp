// The UI runtime without GL: platform events, polled at the start of an iteration as the window
// does, reach the controls through Input and the UI root; the viewport follows the renderer.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"

using namespace velkstra;

namespace {

constexpr int W = 800, H = 480;

SDL_Event finger(Uint32 type, SDL_FingerID id, float fx, float fy) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    return e;
}

SDL_Event mouse_button(Uint32 type, int x, int y, bool from_touch = false) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = from_touch ? SDL_TOUCH_MOUSEID : 0;
    return e;
}

SDL_Event mouse_motion(int x, int y, bool from_touch = false) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = from_touch ? SDL_TOUCH_MOUSEID : 0;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.keysym.sym = k;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event wheel(int x, int y, int clicks) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = clicks;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

SDL_Event window_event(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// A screen with a centred button "Go", a text field above it, a pass-through label on the
// button's left part and, on a higher layer, an opaque strip over its right part.
struct Screen {
    NullRenderer renderer{W, H};  // outlives the tree
    SceneTree tree;
    UiRuntime* runtime = nullptr;
    Button* go = nullptr;
    LineEdit* name = nullptr;
    int presses = 0;
    std::vector<SDL_Event> pending;

    Screen() {
        Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto* root = scene->emplace_child<Control>("Screen");
        root->set_anchors_preset(LayoutPreset::FullRect);
        root->mouse_filter = MouseFilter::Ignore;
        go = root->emplace_child<Button>("Go", "Go");
        go->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
        go->set_offsets(-100, -40, 100, 40);
        go->pressed.connect(go, [this] { ++presses; });
        auto* caption = go->emplace_child<Label>("Caption", "Go");
        caption->set_offsets(0, 0, 60, 80);
        name = root->emplace_child<LineEdit>("Name");
        name->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
        name->set_offsets(-100, 20, 100, 60);
        auto* overlay = scene->emplace_child<CanvasLayer>("Overlay", 5);
        auto* strip = overlay->emplace_child<Panel>("Strip");
        strip->set_anchors(0.5f, 0.0f, 0.5f, 1.0f);
        strip->set_offsets(60, 0, 100, 0);
        runtime = &attach_ui(tree, renderer);
        // The window's part: every event queued so far arrives when the iteration polls.
        tree.set_input_poller([this] {
            for (const SDL_Event& e : pending) runtime->handle_event(&e);
            pending.clear();
        });
        frame();
    }
    void frame() { tree.iteration(1.0 / 60.0); }
    void send(std::vector<SDL_Event> events) {
        pending = std::move(events);
        frame();
    }
};

}  // namespace

TEST(UiRuntime, PlatformEventSequencesPressTheButtonOrNot) {
    const int cx = W / 2, cy = H / 2;  // the button's centre, beside the caption and the strip
    const float fx = 0.5f, fy = 0.5f;
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        int presses;
    };
    const std::vector<Case> cases = {
        {"a tap, with the mouse events SDL makes from it",
         {finger(SDL_FINGERDOWN, 77, fx, fy), mouse_motion(cx, cy, true), mouse_button(SDL_MOUSEBUTTONDOWN, cx, cy, true),
          finger(SDL_FINGERUP, 77, fx, fy), mouse_button(SDL_MOUSEBUTTONUP, cx, cy, true)},
         1},
        {"a mouse click",
         {mouse_motion(cx, cy), mouse_button(SDL_MOUSEBUTTONDOWN, cx, cy), mouse_button(SDL_MOUSEBUTTONUP, cx, cy)},
         1},
        {"a press that slides off before the release",
         {mouse_button(SDL_MOUSEBUTTONDOWN, cx, cy), mouse_motion(cx, 20), mouse_button(SDL_MOUSEBUTTONUP, cx, 20)},
         0},
        {"a finger the system takes away with the focus",
         {finger(SDL_FINGERDOWN, 3, fx, fy), window_event(SDL_WINDOWEVENT_FOCUS_LOST), finger(SDL_FINGERUP, 3, fx, fy)},
         0},
        {"a tap on the label, which lets the press through",
         {finger(SDL_FINGERDOWN, 1, (cx - 80) / float(W), fy), finger(SDL_FINGERUP, 1, (cx - 80) / float(W), fy)},
         1},
        {"a tap on the strip of the layer above",
         {finger(SDL_FINGERDOWN, 1, (cx + 80) / float(W), fy), finger(SDL_FINGERUP, 1, (cx + 80) / float(W), fy)},
         0},
        {"Tab to the button, then Enter",
         {key(SDL_KEYDOWN, SDLK_TAB), key(SDL_KEYUP, SDLK_TAB), key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN)},
         1},
    };
    for (const Case& c : cases) {
        Screen s;
        s.send(c.events);
        s.send({window_event(SDL_WINDOWEVENT_FOCUS_GAINED)});
        EXPECT_EQ(s.presses, c.presses) << c.what;
        EXPECT_FALSE(s.go->is_pressing()) << c.what << ": nothing is left held";
    }
}

TEST(UiRuntime, TypedTextReachesTheFocusedField) {
    Screen s;
    s.send({finger(SDL_FINGERDOWN, 9, 0.5f, 40.0f / H), finger(SDL_FINGERUP, 9, 0.5f, 40.0f / H)});
    ASSERT_TRUE(s.name->has_focus());
    s.send({text("é"), text("lan"), key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_BACKSPACE), text("n")});
    EXPECT_EQ(s.name->text(), "élan");
    EXPECT_EQ(s.presses, 0);
}

TEST(UiRuntime, TheViewportFollowsTheRendererAndFingersScaleToIt) {
    Screen s;
    EXPECT_EQ(s.runtime->viewport_size(), Vector2(W, H));
    EXPECT_EQ(s.tree.service<UiRoot>().viewport_size(), Vector2(W, H));
    std::vector<Vector2> notices;
    s.tree.service<Input>().resized.connect(s.go, [&](Vector2 size) { notices.push_back(size); });

    s.renderer.resize(400, 300);
    s.frame();
    EXPECT_EQ(s.tree.service<UiRoot>().viewport_size(), Vector2(400, 300));
    ASSERT_EQ(notices.size(), 1u) << "one notice per change";
    EXPECT_EQ(notices[0], Vector2(400, 300));
    EXPECT_EQ(s.go->global_rect().position, Vector2(100, 110)) << "the button re-centred";

    // A window resize event only makes the runtime re-read the frame; its points are not used.
    s.send({window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1234, 999)});
    EXPECT_EQ(s.runtime->viewport_size(), Vector2(400, 300));
    EXPECT_EQ(notices.size(), 1u);

    // A finger at a fraction of the window lands at that fraction of the new size.
    s.send({finger(SDL_FINGERDOWN, 5, 0.30f, 0.5f), finger(SDL_FINGERUP, 5, 0.30f, 0.5f)});
    EXPECT_EQ(s.presses, 1) << "x = 120 px is on the button only at the new size";

    // A tap polled right after the window's resize event, in the same frame, meets the new
    // layout: (330, 200) is on the button at 600 x 400 and beside it at 400 x 300.
    s.renderer.resize(600, 400);
    s.send({window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 600, 400), finger(SDL_FINGERDOWN, 6, 0.55f, 0.5f),
            finger(SDL_FINGERUP, 6, 0.55f, 0.5f)});
    EXPECT_EQ(s.presses, 2);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], Vector2(600, 400));
}

TEST(UiRuntime, AWheelTurnIsDeliveredWhereThePointerWas) {
    Screen screen;
    std::vector<InputEvent> seen;
    screen.tree.service<Input>().input.connect(screen.go, [&seen](InputEvent& e) {
        if (e.type == InputEventType::MouseButton && e.pressed) seen.push_back(e);
    });
    screen.send({wheel(123, 321, 1), wheel(40, 50, -1)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].button, MouseButton::WheelUp);
    EXPECT_EQ(seen[0].position, Vector2(123, 321));
    EXPECT_EQ(seen[1].button, MouseButton::WheelDown);
    EXPECT_EQ(seen[1].position, Vector2(40, 50));
}

// A renderer nobody reads (idle) spares the frame's walks: the UI added after the first layout is
// not laid out and the camera is not told a size; the frames still count. A plain null renderer
// does both, as the GL one does.
TEST(UiRuntime, AnIdleRendererNeitherLaysOutTheUiNorWalksTheScene) {
    for (const bool idle : {false, true}) {
        NullRenderer renderer{W, H, idle};
        SceneTree tree;
        Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto* camera = scene->emplace_child<Camera3D>("Camera");
        attach_ui(tree, renderer);
        auto* screen = scene->emplace_child<Control>("Screen");
        screen->set_anchors_preset(LayoutPreset::FullRect);
        tree.iteration(1.0 / 60.0);
        tree.iteration(1.0 / 60.0);
        const bool laid_out = screen->size() == Vector2(W, H);
        const bool walked = camera->viewport_size == Vector2(W, H);
        EXPECT_EQ(laid_out, !idle) << idle;
        EXPECT_EQ(walked, !idle) << idle;
        EXPECT_EQ(renderer.counters().frames, 2u) << idle;
    }
}

// Frames held by the renderer (a headless capture before its moment) are dropped unseen: the UI
// neither lays them out nor fills their draw lists, and the first frame drawn again does both.
TEST(UiRuntime, HeldFramesAreNotLaidOutAndTheFirstDrawnOneIs) {
    NullRenderer renderer{W, H};
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    attach_ui(tree, renderer);
    UiRoot& ui = tree.service<UiRoot>();
    renderer.set_frames_held(true);
    auto* screen = scene->emplace_child<ColorRect>("Screen");
    screen->set_anchors_preset(LayoutPreset::FullRect);
    tree.iteration(1.0 / 60.0);
    tree.iteration(1.0 / 60.0);
    EXPECT_NE(screen->size(), Vector2(W, H)) << "held frames are not laid out";
    EXPECT_TRUE(ui.draw_lists().empty()) << "nor drawn";
    renderer.set_frames_held(false);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(screen->size(), Vector2(W, H));
    EXPECT_FALSE(ui.draw_lists().empty());
}

// An opaque screen over the whole frame hides the 3D view behind it from the renderer; a
// smaller one, a hidden one, or one on a hidden layer does not.
TEST(UiRuntime, AScreenCoveringTheWholeFrameHidesTheWorldBehindIt) {
    struct Case {
        const char* what;
        bool full;
        bool covers;
        bool shown;
        bool layer_shown;
        bool covered;
    };
    const Case cases[] = {
        {"a full opaque screen", true, true, true, true, true},
        {"a full screen that does not claim to cover", true, false, true, true, false},
        {"a covering panel smaller than the frame", false, true, true, true, false},
        {"a covering screen hidden", true, true, false, true, false},
        {"a covering screen on a hidden layer", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        NullRenderer renderer{W, H};
        SceneTree tree;
        Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        attach_ui(tree, renderer);
        auto* layer = scene->emplace_child<CanvasLayer>("Menu");
        layer->visible = c.layer_shown;
        auto* frame = layer->emplace_child<Control>("Frame");
        frame->set_anchors_preset(LayoutPreset::FullRect);
        auto* page = frame->emplace_child<Panel>("Page");
        page->set_anchors_preset(c.full ? LayoutPreset::FullRect : LayoutPreset::Center);
        page->covers_view = c.covers;
        page->set_visible(c.shown);
        tree.iteration(1.0 / 60.0);
        tree.iteration(1.0 / 60.0);
        EXPECT_EQ(renderer.world_covered(), c.covered) << c.what;
    }
}
