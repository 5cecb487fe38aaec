// The round HUDs of the three modes on a desktop window and on a phone held sideways (the window
// the game opens on an 844 x 390 screen, and that whole screen), each laid out at the logical size
// the content scale gives: the pads, the Coliseum radar and the Fugitif mirrors sit at their pixel
// offsets from their corners, scaled by one uniform factor that keeps a 1280 x 720 canvas, so the
// radar keeps its shape and nothing of them overlaps; King's pads leave the player's car in view.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum_view/arena_radar.hpp"
#include "game/coliseum_view/arena_round_support.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/touch/drive_pad.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A window size in points (density 1) and the logical size it is laid out at.
struct Screen {
    Vector2 window;
    Vector2 logical() const { return window / UiRuntime::content_scale_for(window, window); }
    // HUD pixels to logical pixels: the largest scale at which a 1280 x 720 canvas fits, at most 1.
    float hud_scale() const {
        const Vector2 l = logical();
        return std::min({1.0f, l.x / 1280.0f, l.y / 720.0f});
    }
    std::string name() const {
        std::ostringstream o;
        o << window.x << "x" << window.y;
        return o.str();
    }
};

const Screen SCREENS[] = {{{1280, 720}}, {{693, 390}}, {{844, 390}}};

// A piece placed by pixel offsets from a corner of the screen.
struct Placed {
    const char* name;
    bool right;   // from the right edge (else the left)
    bool bottom;  // from the bottom edge (else the top)
    Rect2 rect;   // offset of the near corner and size, in HUD pixels
};

Rect2 expected_on(const Screen& s, const Placed& p) {
    const float k = s.hud_scale();
    const Vector2 l = s.logical();
    const Vector2 at((p.right ? l.x : 0.0f) + p.rect.position.x * k, (p.bottom ? l.y : 0.0f) + p.rect.position.y * k);
    return Rect2(at, p.rect.size * k);
}

std::string text_of(const Rect2& r) {
    std::ostringstream o;
    o << r.position.x << "," << r.position.y << " " << r.size.x << "x" << r.size.y;
    return o.str();
}

bool near(const Rect2& a, const Rect2& b) {
    const auto close = [](float x, float y) { return std::abs(x - y) < 0.6f; };
    return close(a.position.x, b.position.x) && close(a.position.y, b.position.y) && close(a.size.x, b.size.x) &&
           close(a.size.y, b.size.y);
}

bool overlap(const Rect2& a, const Rect2& b) {
    const float w = std::min(a.position.x + a.size.x, b.position.x + b.size.x) - std::max(a.position.x, b.position.x);
    const float h = std::min(a.position.y + a.size.y, b.position.y + b.size.y) - std::max(a.position.y, b.position.y);
    return w > 1.5f && h > 1.5f;
}

const Control* shown(const Node& root, const std::string& name) {
    const auto* c = dynamic_cast<const Control*>(root.find_child(name, true));
    return c && c->is_visible_in_tree() ? c : nullptr;
}

// Each piece at its place, all of them inside the screen and clear of one another.
void check_pieces(const Node& root, const Screen& s, const std::vector<Placed>& pieces) {
    std::vector<std::pair<std::string, Rect2>> seen;
    for (const Placed& p : pieces) {
        const Control* c = shown(root, p.name);
        ASSERT_NE(c, nullptr) << p.name << " at " << s.name();
        const Rect2 r = c->global_rect();
        EXPECT_TRUE(near(r, expected_on(s, p))) << p.name << " at " << s.name() << ": " << text_of(r) << ", expected "
                                                << text_of(expected_on(s, p));
        EXPECT_TRUE(Rect2({}, s.logical()).grow(0.5f).encloses(r)) << p.name << " leaves the screen at " << s.name();
        seen.emplace_back(p.name, r);
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_FALSE(overlap(seen[i].second, seen[j].second))
                << seen[i].first << " covers " << seen[j].first << " at " << s.name();
}

TEST(RoundHudSizes, KingPadsSitAtTheirOffsetsAndLeaveTheCarInView) {
    const std::vector<Placed> pads = {{"PadLeft", false, true, Rect2(28, -224, 152, 152)},
                                      {"PadRight", false, true, Rect2(224, -224, 152, 152)},
                                      {"PadBrake", true, true, Rect2(-520, -262, 244, 190)},
                                      {"PadGas", true, true, Rect2(-260, -312, 236, 240)}};
    for (const Screen& screen : SCREENS) {
        test_support::ShellFixture s;
        const Vector2 logical = screen.logical();
        UiHarness ui{s.tree, logical};
        s.step();
        s.scene->round().start_game(test_support::ShellFixture::profile());
        ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Racing && s.scene->round().countdown() <= 0.0; }, 600));
        s.step(30);
        // Both arrows are shown in arrow mode only; the pedals always.
        std::vector<Placed> drawn;
        for (const Placed& p : pads)
            if (shown(*s.tree.root(), p.name)) drawn.push_back(p);
        ASSERT_GE(drawn.size(), 2u) << "the pedals show at " << screen.name();
        ui.layout();
        check_pieces(*s.tree.root(), screen, drawn);

        ASSERT_TRUE(s.scene->round().car() && s.scene->camera);
        const Vector2 car = s.scene->camera->unproject_position(s.scene->round().car()->global_position(), logical);
        ASSERT_TRUE(Rect2({}, logical).has_point(car)) << car.x << ", " << car.y << " at " << screen.name();
        // The car's body around its centre point, as the chase camera frames it, at the HUD's scale.
        const float k = screen.hud_scale();
        const Rect2 body(car.x - 50 * k, car.y - 30 * k, 100 * k, 60 * k);
        for (const Placed& p : drawn)
            EXPECT_FALSE(shown(*s.tree.root(), p.name)->global_rect().intersects(body))
                << p.name << " covers the car at " << screen.name();
    }
}

TEST(RoundHudSizes, ColiseumPadsAndRadarSitAtTheirOffsetsAndTheRadarKeepsItsShape) {
    for (const Screen& screen : SCREENS) {
        test_arena::Round round(25);
        round.tree.service<UiRoot>().set_viewport_size(screen.logical());
        ASSERT_TRUE(round.scene->start_match(25, 1));
        round.seconds(4.0);
        const std::vector<Placed> pieces = {{"ColiseumRadar", true, false, Rect2(-234, 90, 212, 230)},
                                            {"Pad_brake", true, true, Rect2(-510, -211, 244, 190)},
                                            {"Pad_gas", true, true, Rect2(-254, -261, 236, 240)}};
        check_pieces(*round.view->hud, screen, pieces);
        // The arena's outline keeps the arena's proportions on screen: one scale on both axes.
        const auto* radar = dynamic_cast<const ColiseumRadar*>(round.view->hud->find_child("ColiseumRadar", true));
        ASSERT_NE(radar, nullptr);
        const Rect2 drawn = radar->global_rect();
        EXPECT_NEAR(drawn.size.x / radar->size().x, drawn.size.y / radar->size().y, 1e-3f) << screen.name();
        EXPECT_NEAR(radar->map_radii.y / radar->map_radii.x, 44.0f / 52.0f, 1e-3f) << screen.name();
    }
}

// The countdown and "COMBAT !" stand clear of the player's own floating name.
TEST(RoundHudSizes, ColiseumStartMessagesLeaveThePlayersName) {
    for (const Screen& screen : SCREENS) {
        test_arena::Round round(25);
        round.tree.service<UiRoot>().set_viewport_size(screen.logical());
        ASSERT_TRUE(round.scene->start_match(25, 1));
        double now = 0.0;
        for (const double at : {1.5, 3.5}) {  // "2", then "COMBAT !"
            round.seconds(at - now);
            now = at;
            const auto* message = dynamic_cast<const Label*>(round.view->hud->find_child("ColiseumMessage", true));
            ASSERT_TRUE(message && !message->text().empty()) << screen.name() << " at " << at << " s";
            Camera3D* camera = round.view->dress().camera();
            auto* name = dynamic_cast<Label3D*>(round.scene->cars()[0]->find_child("CarLabel", false));
            ASSERT_TRUE(camera && name && name->is_visible());
            const Transform3D eye = camera->global_transform();
            const float depth = (name->global_position() - eye.origin).dot(-eye.basis.z().normalized());
            const float per_metre = screen.logical().y / (2.0f * std::tan(camera->fov * 0.5f * 3.14159265f / 180.0f)) / depth;
            const float em = static_cast<float>(name->font_size) * name->pixel_size;
            const Vector2 size = Vector2(0.45f * em * static_cast<float>(name->text.size()), 1.25f * em) * per_metre;
            const Rect2 label(camera->unproject_position(name->global_position(), screen.logical()) - size * 0.5f, size);
            const Rect2 box = message->global_rect();
            const Vector2 text = message->get_combined_minimum_size() * (box.size.y / message->size().y);
            const Rect2 drawn(box.center() - text * 0.5f, text);
            EXPECT_FALSE(overlap(drawn, label)) << screen.name() << " \"" << message->text() << "\" " << text_of(drawn)
                                                << " over the name " << text_of(label);
        }
    }
}

struct FugitifAlone {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui;
    FugitifMatchScene* scene = nullptr;

    explicit FugitifAlone(Vector2 size) : ui(tree, size) {
        translation::set_locale("fr");
        RunProfile run;
        run.display = RunProfile::Display::Window;
        scene = static_cast<FugitifMatchScene*>(tree.set_current_scene_now(std::make_unique<FugitifMatchScene>(run)));
        scene->status_output = [](const std::string&) {};
        for (int i = 0; i < 3; ++i) ui.frame(SceneTree::PHYSICS_DELTA);
    }
};

TEST(RoundHudSizes, FugitifPadsAndMirrorsSitAtTheirOffsetsClearOfEachOther) {
    for (const Screen& screen : SCREENS) {
        FugitifAlone f(screen.logical());
        const Control* left = shown(*f.tree.root(), "RearViewLeft");
        ASSERT_NE(left, nullptr) << screen.name();
        // The mirrors' width follows the canvas and the controls; their corners are fixed.
        const float k = screen.hud_scale();
        const Vector2 mirror = left->size();
        EXPECT_NEAR(mirror.x / (mirror.y - 28.0f), 2.4f, 0.01f) << screen.name();
        const std::vector<Placed> pieces = {{"RearViewLeft", false, false, Rect2(Vector2(24, 274), mirror)},
                                            {"RearViewRight", true, false, Rect2(Vector2(-24 - mirror.x, 274), mirror)},
                                            {"FugitifPad_gas", true, true, Rect2(-250, -282, 224, 242)},
                                            {"FugitifPad_brake", true, true, Rect2(-482, -232, 224, 192)}};
        check_pieces(*f.tree.root(), screen, pieces);
        EXPECT_GE(mirror.x, 144.0f) << screen.name();
        EXPECT_NEAR(left->global_rect().size.x, mirror.x * k, 0.6f) << screen.name();
    }
}

// The countdown's start signal stands over the road ahead, clear of the player's own truck: the
// top of its cab and of its deck, as the chase camera shows them.
TEST(RoundHudSizes, FugitifStartSignalLeavesTheTruckInView) {
    for (const Screen& screen : SCREENS) {
        FugitifAlone f(screen.logical());
        const Control* signal = shown(*f.tree.root(), "TruckStartSignal");
        ASSERT_NE(signal, nullptr) << screen.name() << ": the countdown shows";
        const auto* view = dynamic_cast<const FugitifPresentation*>(f.tree.root()->find_child("FugitifPresentation", true));
        ASSERT_TRUE(view && view->camera) << screen.name();
        const TruckRig* rig = f.scene->match->rigs()[static_cast<std::size_t>(f.scene->match->local_slot())];
        ASSERT_TRUE(rig && rig->tractor && rig->trailer);
        float top = screen.logical().y;
        for (const VehicleBody* body : {rig->tractor, rig->trailer}) {
            const Transform3D pose = body->global_transform();
            for (const float up : {1.5f, 3.0f}) {
                const Vector3 point = pose.origin + pose.basis.y().normalized() * up;
                if (view->camera->is_position_behind(point)) continue;
                top = std::min(top, view->camera->unproject_position(point, screen.logical()).y);
            }
        }
        EXPECT_LE(signal->global_rect().end().y, top) << screen.name() << ": the signal ends at " << signal->global_rect().end().y
                                                      << ", the truck starts at " << top;
        if (const Control* round = shown(*f.tree.root(), "RoundNumber")) {
            EXPECT_FALSE(overlap(signal->global_rect(), round->global_rect())) << screen.name() << ": the round line shows";
        }
    }
}

}  // namespace
