// A small screen drawn the way the program draws it: the tree's UI root lays it out, the UI
// runtime submits its layers after the 3D view, the headless GL renderer draws, and the
// finished frame is read back.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/gl_test.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "sdl_mouse_event.hpp"

using namespace velkstra;
using namespace velkstra::test_support;

namespace {

constexpr int W = 320, H = 200;

const Color BACKGROUND(0, 0, 1);
const Color FILL = Color::hex("#F4F0E5");
const Color BORDER = Color::hex("#FF6B35");
const Color INK = Color::hex("#1A1A1A");
const Color BUTTON = Color::hex("#2E7D32");
const Color BUTTON_EDGE = Color::hex("#FFD400");
const Color BUTTON_HOVER = Color::hex("#8E24AA");
const Color BUTTON_PRESSED = Color::hex("#C62828");

constexpr float BORDER_WIDTH = 4;

StyleBoxFlatRef flat(Color bg, float border = 0, Color edge = Color()) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = bg;
    s->border_color = edge;
    s->set_border_width_all(border);
    return s;
}

bool near(const Rgba8& p, const Color& c, int tolerance = 2) {
    auto ch = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return std::abs(p.r - ch(c.r)) <= tolerance && std::abs(p.g - ch(c.g)) <= tolerance && std::abs(p.b - ch(c.b)) <= tolerance;
}

std::string describe(const Rgba8& p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// The right half of the window holds a card: a bordered panel, a title and a button.
struct CardScreen {
    Panel* card = nullptr;
    Label* title = nullptr;
    Button* go = nullptr;

    explicit CardScreen(Node* scene) {
        auto* layer = scene->emplace_child<CanvasLayer>("Hud", 1);
        card = layer->emplace_child<Panel>("Card");
        card->style = flat(FILL, BORDER_WIDTH, BORDER);
        card->set_anchors(0.5f, 0.1f, 0.95f, 0.9f);
        title = card->emplace_child<Label>("Title", "Départ");
        title->font_color = INK;
        title->set_font_size(24);
        title->set_offsets(16, 16, 16, 16);
        go = card->emplace_child<Button>("Go", "Go");
        go->set_style_normal(flat(BUTTON, 2, BUTTON_EDGE));
        go->style_hover = flat(BUTTON_HOVER, 2, BUTTON_EDGE);
        go->style_pressed = flat(BUTTON_PRESSED, 2, BUTTON_EDGE);
        go->set_anchors(0, 1, 0, 1);
        go->set_offsets(16, -56, 96, -16);
    }
};

struct Ink {
    int inside = 0;
    int outside = 0;
};

// Dark pixels of the card's inside, split by whether they fall in the title's rectangle (grown by
// 2 px for glyph edges). The button is left out (its own text is ink too), and so is `covered`.
Ink count_ink(const Image& frame, const CardScreen& screen, Rect2 covered = Rect2()) {
    const Rect2 card = screen.card->global_rect();
    const Rect2 text = screen.title->global_rect().grow(2);
    const Rect2 button = screen.go->global_rect().grow(1);
    Ink ink;
    for (int y = static_cast<int>(card.position.y + BORDER_WIDTH); y < static_cast<int>(card.end().y - BORDER_WIDTH); ++y)
        for (int x = static_cast<int>(card.position.x + BORDER_WIDTH); x < static_cast<int>(card.end().x - BORDER_WIDTH); ++x) {
            const Vector2 centre(x + 0.5f, y + 0.5f);
            if (button.has_point(centre) || covered.has_point(centre)) continue;
            const Rgba8 p = pixel(frame, x, y);
            if (near(p, FILL, 40)) continue;
            (text.has_point(centre) ? ink.inside : ink.outside)++;
        }
    return ink;
}

SDL_Event mouse(Uint32 type, int x, int y) { return velkstra::test_support::sdl_mouse_event(type, x, y); }

// A 32 × 32 off-screen view of a world of its own, drawn every frame: green behind, and a camera
// 3 m back on the z axis looking at the origin.
SubViewport* green_view(Node* root, const std::string& name) {
    auto* vp = root->emplace_child<SubViewport>(name);
    vp->width = 32;
    vp->height = 32;
    vp->own_world = true;
    vp->update_mode = SubViewport::UpdateMode::Always;
    auto* env = vp->emplace_child<WorldEnvironment>(name + "Environment");
    env->environment->background_mode = BackgroundMode::Color;
    env->environment->background_color = Color(0, 1, 0);
    vp->emplace_child<Camera3D>(name + "Camera")->set_position({0, 0, 3});
    return vp;
}

}  // namespace

struct UiScreenGl : test_support::GlTest {
    UiScreenGl() : GlTest(W, H) {}
};

TEST_F(UiScreenGl, PanelBorderTextAndButtonLandOnTheFrame) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = BACKGROUND;
    // Layers draw by their number, not their place in the tree: the badge's layer comes first
    // in the tree but sits above the card; the floor comes last but is on the default layer 0.
    const Color BADGE(1, 0, 1), FLOOR(0, 1, 1);
    const Rect2 badge_rect(280, 0, 40, 40), floor_rect(150, 150, 50, 50);
    auto* toast = s.root->emplace_child<CanvasLayer>("Toast", 3);
    auto* badge = toast->emplace_child<ColorRect>("Badge", BADGE);
    badge->set_offsets(badge_rect.position.x, badge_rect.position.y, badge_rect.end().x, badge_rect.end().y);
    CardScreen screen(s.root);
    auto* floor = s.root->emplace_child<ColorRect>("Floor", FLOOR);
    floor->set_offsets(floor_rect.position.x, floor_rect.position.y, floor_rect.end().x, floor_rect.end().y);
    attach_ui(s.tree, *renderer);
    // Drawing handed to the renderer by someone else at layer 2 goes between the card and the badge.
    const Color STRIP(1, 1, 0);
    CanvasDrawList other;
    other.add_rect(Rect2(270, 25, 20, 10), STRIP);
    renderer->submit_canvas(2, other);
    s.tree.iteration(1.0 / 60.0);
    const Image frame = *renderer->capture_frame();
    ASSERT_EQ(frame.width(), W);

    const Rect2 card = screen.card->global_rect();
    EXPECT_EQ(card, Rect2(160, 20, 144, 160)) << "laid out in the renderer's size";
    const Rect2 go = screen.go->global_rect();
    struct Case {
        Vector2 at;
        Color want;
        const char* what;
    };
    for (const Case& c : {Case{{40, 100}, BACKGROUND, "the 3D frame where no control is"},
                          Case{{card.position.x + 1, 100}, BORDER, "left border"},
                          Case{{card.position.x + BORDER_WIDTH - 1, 100}, BORDER, "left border, inner column"},
                          Case{{200, card.end().y - 2}, BORDER, "bottom border"},
                          Case{{card.position.x + BORDER_WIDTH + 1, 100}, FILL, "inside the border"},
                          Case{{card.position.x - 1, 100}, BACKGROUND, "just outside the card"},
                          Case{{go.position.x + 4, go.position.y + 4}, BUTTON, "button fill, away from its text"},
                          Case{{go.position.x + 1, go.position.y + 20}, BUTTON_EDGE, "button border"},
                          Case{{290, 30}, BADGE, "the higher layer over the card"},
                          Case{{285, 30}, BADGE, "layer 3 over layer 2"},
                          Case{{275, 30}, STRIP, "layer 2 over the card's layer 1"},
                          Case{{290, 10}, BADGE, "the higher layer alone"},
                          Case{{170, 170}, FILL, "the card over the default layer"},
                          Case{{155, 190}, FLOOR, "the default layer alone"}}) {
        const Rgba8 p = pixel(frame, static_cast<int>(c.at.x), static_cast<int>(c.at.y));
        EXPECT_TRUE(near(p, c.want)) << c.what << " at " << c.at.x << ", " << c.at.y << ": " << describe(p);
    }

    const Ink ink = count_ink(frame, screen, Rect2(270, 0, 50, 40));
    EXPECT_GT(ink.inside, 40) << "the title's glyphs are drawn";
    EXPECT_EQ(ink.outside, 0) << "and only inside the title's rectangle";
}

// A picture of an off-screen view (its texture has no image: the backend owns the pixels) shows
// the whole view, flipped or not, and flipping moves what it shows.
TEST_F(UiScreenGl, APictureOfAnOffScreenViewShowsItWholeFlippedOrNot) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = BACKGROUND;
    // The view: red in its upper-left quarter, green elsewhere.
    const Color RED(1, 0, 0), GREEN(0, 1, 0);
    SubViewport* vp = green_view(s.root, "View");
    auto* quarter = vp->emplace_child<MeshInstance3D>("Quarter", std::make_shared<BoxMesh>(Vector3(100, 100, 1)));
    quarter->set_position({-50, 50, 0});
    quarter->material_override = unshaded(RED);
    ASSERT_EQ(vp->texture()->width(), 32) << "the texture reports its viewport's size";

    struct Case {
        bool flip_h, flip_v;
        int red_corner;  // 0 upper left, 1 upper right, 2 lower left, 3 lower right
        const char* what;
    };
    const std::vector<Case> cases = {{false, false, 0, "as drawn"},
                                     {true, false, 1, "flipped left to right, as a mirror shows"},
                                     {false, true, 2, "flipped upside down"},
                                     {true, true, 3, "flipped both ways"}};
    auto* layer = s.root->emplace_child<CanvasLayer>("Pictures", 1);
    std::vector<TextureRect*> pictures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto* picture = layer->emplace_child<TextureRect>("Picture" + std::to_string(i));
        picture->set_texture(vp->texture());
        picture->stretch_mode = TextureRect::Stretch::Scale;
        picture->ignore_texture_size = true;
        picture->flip_h = cases[i].flip_h;
        picture->flip_v = cases[i].flip_v;
        picture->set_offsets(10.0f + 70.0f * static_cast<float>(i), 20, 70.0f + 70.0f * static_cast<float>(i), 80);
        pictures.push_back(picture);
    }
    attach_ui(s.tree, *renderer);
    for (int f = 0; f < 2; ++f) s.tree.iteration(1.0 / 60.0);
    const Image frame = *renderer->capture_frame();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Rect2 r = pictures[i]->global_rect();
        for (int corner = 0; corner < 4; ++corner) {
            const Vector2 at = r.position + Vector2(r.size.x * (corner % 2 == 0 ? 0.25f : 0.75f), r.size.y * (corner < 2 ? 0.25f : 0.75f));
            const Rgba8 p = pixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
            const Color want = corner == cases[i].red_corner ? RED : GREEN;
            EXPECT_TRUE(near(p, want)) << cases[i].what << ", quarter " << corner << ": " << describe(p);
        }
    }
}

TEST_F(UiScreenGl, ButtonStatesFollowThePointerThroughTheRuntime) {
    RenderScene3D s;
    CardScreen screen(s.root);
    UiRuntime& runtime = attach_ui(s.tree, *renderer);
    int presses = 0;
    screen.go->pressed.connect(screen.go, [&] { ++presses; });
    s.tree.iteration(1.0 / 60.0);
    const Rect2 go = screen.go->global_rect();
    const int cx = static_cast<int>(go.position.x + go.size.x / 2), cy = static_cast<int>(go.position.y + go.size.y / 2);
    const Vector2 corner(go.position.x + 4, go.position.y + 4);

    struct Step {
        std::vector<SDL_Event> events;
        Color want;
        int presses;
        const char* what;
    };
    const std::vector<Step> steps = {
        {{}, BUTTON, 0, "resting"},
        {{mouse(SDL_MOUSEMOTION, cx, cy)}, BUTTON_HOVER, 0, "under the mouse"},
        {{mouse(SDL_MOUSEBUTTONDOWN, cx, cy)}, BUTTON_PRESSED, 0, "held down"},
        {{mouse(SDL_MOUSEBUTTONUP, cx, cy)}, BUTTON_HOVER, 1, "released on it"},
        {{mouse(SDL_MOUSEMOTION, 10, 10)}, BUTTON, 1, "the mouse gone"},
    };
    for (const Step& step : steps) {
        for (const SDL_Event& e : step.events) runtime.handle_event(&e);
        s.tree.iteration(1.0 / 60.0);
        const Rgba8 p = pixel(*renderer->capture_frame(), static_cast<int>(corner.x), static_cast<int>(corner.y));
        EXPECT_TRUE(near(p, step.want)) << step.what << ": " << describe(p);
        EXPECT_EQ(presses, step.presses) << step.what;
    }
}

TEST_F(UiScreenGl, AResizeLaysTheScreenOutAgain) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = BACKGROUND;
    CardScreen screen(s.root);
    attach_ui(s.tree, *renderer);
    s.tree.iteration(1.0 / 60.0);
    const float old_left = screen.card->global_rect().position.x;

    renderer->resize(480, 240);
    s.tree.iteration(1.0 / 60.0);
    const Image frame = *renderer->capture_frame();
    ASSERT_EQ(frame.width(), 480);
    ASSERT_EQ(frame.height(), 240);
    const Rect2 card = screen.card->global_rect();
    EXPECT_EQ(card, Rect2(240, 24, 216, 192));
    EXPECT_TRUE(near(pixel(frame, static_cast<int>(old_left) + 1, 120), BACKGROUND)) << "the old border column is empty now";
    EXPECT_TRUE(near(pixel(frame, static_cast<int>(card.position.x) + 1, 120), BORDER)) << "the border moved with the card";
    EXPECT_TRUE(near(pixel(frame, static_cast<int>(card.end().x) - 2, 120), BORDER)) << "right border at 95 %";
    const Rect2 go = screen.go->global_rect();
    EXPECT_EQ(go.end().y, card.end().y - 16) << "the button kept to the card's bottom";
    EXPECT_TRUE(near(pixel(frame, static_cast<int>(go.position.x) + 4, static_cast<int>(go.position.y) + 4), BUTTON));
    const Ink ink = count_ink(frame, screen);
    EXPECT_GT(ink.inside, 40);
    EXPECT_EQ(ink.outside, 0);
}

// The stretch modes that keep the aspect frame an off-screen view by the viewport's size: a 2:1
// view in a rect of another shape gets bars (fit), is cropped (cover) or sits at its own size, and
// the texture follows the viewport when it is resized.
TEST_F(UiScreenGl, AspectKeepingPicturesOfAnOffScreenViewUseTheViewportsShape) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = BACKGROUND;
    const Color RED(1, 0, 0), GREEN(0, 1, 0);
    SubViewport* vp = green_view(s.root, "WideView");
    // Red over the view's left quarter: at 3 m a 75° view that is twice as wide as high spans
    // ±2 × 3 × tan(37.5°) = ±4.6 m across, so its left quarter ends at x = −2.3.
    auto* strip = vp->emplace_child<MeshInstance3D>("LeftQuarter", std::make_shared<BoxMesh>(Vector3(100, 100, 0.01f)));
    strip->set_position({-52.3f, 0, 0});
    strip->material_override = unshaded(RED);
    auto* layer = s.root->emplace_child<CanvasLayer>("AspectPictures", 1);

    struct Sample {
        Vector2 at;  // fraction of the picture's rect
        Color want;
    };
    struct Case {
        TextureRect::Stretch mode;
        Rect2 rect;
        std::vector<Sample> samples;
        const char* what;
    };
    using S = TextureRect::Stretch;
    const std::vector<Case> cases = {
        {S::Scale, {10, 10, 60, 60}, {{{0.1f, 0.5f}, RED}, {{0.6f, 0.5f}, GREEN}, {{0.5f, 0.1f}, GREEN}}, "scaled: fills, distorted"},
        {S::KeepAspectCentered, {80, 10, 60, 60},
         {{{0.1f, 0.1f}, BACKGROUND}, {{0.1f, 0.5f}, RED}, {{0.6f, 0.5f}, GREEN}, {{0.5f, 0.9f}, BACKGROUND}},
         "fitted in a square: bars above and below"},
        {S::KeepAspectCentered, {150, 10, 120, 30},
         {{{0.1f, 0.5f}, BACKGROUND}, {{0.3f, 0.5f}, RED}, {{0.6f, 0.5f}, GREEN}, {{0.9f, 0.5f}, BACKGROUND}},
         "fitted in a wider rect: bars left and right"},
        {S::KeepAspect, {10, 90, 60, 60}, {{{0.1f, 0.25f}, RED}, {{0.6f, 0.25f}, GREEN}, {{0.5f, 0.75f}, BACKGROUND}},
         "fitted at the top left: one bar below"},
        {S::KeepAspectCovered, {80, 90, 60, 60}, {{{0.05f, 0.5f}, GREEN}, {{0.5f, 0.1f}, GREEN}, {{0.95f, 0.9f}, GREEN}},
         "covering a square: the left quarter cropped away"},
        {S::KeepCentered, {150, 90, 100, 60},
         {{{0.1f, 0.5f}, BACKGROUND}, {{0.25f, 0.5f}, RED}, {{0.6f, 0.5f}, GREEN}, {{0.5f, 0.1f}, BACKGROUND}},
         "at its own size (64 × 32), centred"},
    };
    std::vector<TextureRect*> pictures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto* picture = layer->emplace_child<TextureRect>("AspectPicture" + std::to_string(i));
        picture->set_texture(vp->texture());
        picture->stretch_mode = cases[i].mode;
        picture->ignore_texture_size = true;
        const Rect2& r = cases[i].rect;
        picture->set_offsets(r.position.x, r.position.y, r.end().x, r.end().y);
        pictures.push_back(picture);
    }
    // Resized after the pictures took its texture: they follow.
    vp->width = 64;
    EXPECT_EQ(vp->texture()->width(), 64);
    EXPECT_EQ(vp->texture()->height(), 32);
    EXPECT_EQ(pictures[0]->get_minimum_size(), Vector2()) << "ignore_texture_size still keeps the view's size out of layouts";
    attach_ui(s.tree, *renderer);
    for (int f = 0; f < 2; ++f) s.tree.iteration(1.0 / 60.0);
    const Image frame = *renderer->capture_frame();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Rect2 r = pictures[i]->global_rect();
        for (const Sample& sample : cases[i].samples) {
            const Vector2 at = r.position + r.size * sample.at;
            const Rgba8 p = pixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
            EXPECT_TRUE(near(p, sample.want)) << cases[i].what << ", at " << sample.at.x << ", " << sample.at.y << ": " << describe(p);
        }
    }

    // The texture outlives a freed viewport (a picture keeps it) with the last size it had.
    TextureRef kept = vp->texture();
    s.root->remove_child(vp);
    EXPECT_EQ(kept->width(), 64);
    EXPECT_EQ(kept->height(), 32);
}
