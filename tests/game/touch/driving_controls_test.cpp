/*
 * Plays fingers, mouse and keys against the driving controls and checks the steering, gas and
 * brake that the player input reports. Most tests build a Controls fixture, send events through
 * the UI harness or the input dispatcher, and read the result from the player input, the
 * joystick's fields or the pilot's file on disk. Changes to visibility and the release of held
 * fingers are checked after a further frame. The remaining tests call the axis curve, the pedal
 * drawing and the preference clean-up directly, without a race screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/panel.hpp"
#include "game/core/settings_writer.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/pedal_art.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/image.hpp"
#include "game/touch/player_input.hpp"
#include "game/touch/steering_joystick.hpp"
#include "game/hud/race_ui_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The King driving controls on a race screen: the four pads and the joystick layer.
struct Controls : test_support::RaceScreen {
    SteeringJoystick* joystick = nullptr;
    // RaceScreen is built first because input, game_ui and ui come from it. The frame at the end
    // runs before a test asks for a pad's position or visibility.
    explicit Controls(Vector2 size = {1280, 720}) : RaceScreen(size) {
        input->create_pads(*game_ui);
        joystick = input->create_joystick(*game_ui);
        ui.frame();
    }
    // The region is relative to the joystick's own layer. It serves as a window position here
    // because that layer starts at the window's origin; the settings sample needs its global
    // position added first.
    Vector2 zone_centre() { return joystick->region().center(); }
    Vector2 pad_centre(const char* name) { return ui.center_of(name); }
    // Reads the file again on each call, so a test sees what was really written and not what the
    // joystick holds in memory. A value that was never saved shows up as the default the caller
    // passes, often -1.
    ConfigFile pilot() {
        ConfigFile file;
        file.load(files::user_path(pilot_file));
        return file;
    }
};

}  // namespace

TEST(SteeringJoystick, ZoneRadiusAndTravelFollowTheLayerAndTheSize) {
    struct Case {
        Vector2 layer;
        int size;
        double horizontal, vertical;
        Rect2 zone;
        double radius;
    };
    // In the first case the zone may slide over 1104 - 440 - 20 = 644 pixels, so a horizontal
    // value of 0.5 puts it at 20 + 322 = 342. Its lowest position is 1080 - 280 - 28 = 772, and
    // the vertical value lifts it by up to 60, here 30, to 742. In the last case the lowest
    // position is 300 - 126 - 28 = 146, and the limit of 0.48 * 300 = 144 stops the lift almost at
    // once.
    const Case cases[] = {
        {{2400, 1080}, 1, 0.5, 0.5, Rect2(342, 742, 440, 280), 94},
        {{2400, 1080}, 0, 0.0, 0.0, Rect2(20, 1080 - 230 - 28, 370, 230), 78},
        {{2400, 1080}, 2, 1.0, 1.0, Rect2(20 + 1104 - 500 - 20, 1080 - 310 - 28 - 60, 500, 310), 108},
        // A very small layer: the zone shrinks and never rises above 0.48 of the height.
        {{400, 300}, 1, 0.5, 1.0, Rect2(20, 144, 172, 126), 0.38 * 126},
    };
    for (const Case& c : cases) {
        test_support::TempDir dir;
        SteeringJoystick j;
        j.set_size(c.layer);
        j.scale_index = c.size;
        j.horizontal = c.horizontal;
        j.vertical = c.vertical;
        const Rect2 zone = j.region();
        EXPECT_NEAR(zone.position.x, c.zone.position.x, 1e-3) << c.layer.x << " size " << c.size;
        EXPECT_NEAR(zone.position.y, c.zone.position.y, 1e-3) << c.layer.x << " size " << c.size;
        EXPECT_NEAR(zone.size.x, c.zone.size.x, 1e-3);
        EXPECT_NEAR(zone.size.y, c.zone.size.y, 1e-3);
        EXPECT_NEAR(j.radius(), c.radius, 1e-3);
        // The stick moves half the radius, so the middle size with radius 94 has the travel of 47
        // used in the tests below.
        EXPECT_NEAR(j.travel(), c.radius / 2, 1e-3);
    }
}

// The sign flips: a finger to the right gives a negative axis. The first tenth of the travel is
// dead, and the rest is rescaled to 0..1 and raised to 1.25. For -28.2 of 47 the share is 0.6, so
// the axis is ((0.6 - 0.1) / 0.9)^1.25, about 0.48. At 4.7 the share is exactly 0.1 and the axis
// is still 0.
TEST(SteeringJoystick, AxisHasADeadZoneAndASoftCentre) {
    struct Case {
        double displacement, axis;
    };
    for (const Case& c : {Case{4.7, 0.0}, Case{-4.7, 0.0}, Case{47, -1.0}, Case{-28.2, std::pow(0.5 / 0.9, 1.25)},
                          Case{0, 0}, Case{23.5, -std::pow(0.4 / 0.9, 1.25)}})
        EXPECT_NEAR(steering_axis(c.displacement, 47), c.axis, 1e-9) << c.displacement;
    // A travel of zero must give 0 and not a division by zero.
    EXPECT_EQ(steering_axis(10, 0), 0.0);
}

TEST(SteeringJoystick, AFingerSteersAndItsTravelIsClamped) {
    Controls c;
    const Vector2 start = c.zone_centre();
    c.ui.press(start, 0);
    EXPECT_EQ(c.joystick->finger, 0);
    c.ui.move(start + Vector2{-28.2f, 0}, 0);
    EXPECT_NEAR(c.input->read_steering(), std::pow(0.5 / 0.9, 1.25), 1e-6);
    // The finger goes 300 pixels out but the displacement stops at the travel, which is full
    // right, -1.
    c.ui.move(start + Vector2{300, 0}, 0);
    EXPECT_NEAR(c.joystick->displacement, c.joystick->travel(), 1e-6);
    EXPECT_NEAR(c.input->read_steering(), -1.0, 1e-9);
    c.ui.release(start, 0);
    EXPECT_EQ(c.joystick->finger, SteeringJoystick::NOBODY);
    EXPECT_EQ(c.input->read_steering(), 0.0);
}

TEST(SteeringJoystick, ACancelledTouchLetsGo) {
    Controls c;
    c.ui.press(c.zone_centre(), 2);
    c.ui.move(c.zone_centre() + Vector2{40, 0}, 2);
    // 40 of 47 pixels is a share of 0.85, which the curve turns into about -0.8.
    EXPECT_LT(c.joystick->axis, -0.5);
    c.ui.release(c.zone_centre() + Vector2{40, 0}, 2, true);
    EXPECT_EQ(c.joystick->finger, SteeringJoystick::NOBODY);
    EXPECT_EQ(c.joystick->axis, 0.0);
    // A cancelled finger must also leave the list of touches, or it could go on holding a pad
    // after it is gone.
    EXPECT_TRUE(c.input->touches().empty());
}

// Where a finger comes down decides its role. The joystick keeps its finger until it lifts,
// whatever it slides over, while other fingers are matched to the pads by their current position.
// That is why finger 1 can reach the brake by sliding.
TEST(DrivingPads, OneFingerIsNeverBothTheJoystickAndAPad) {
    Controls c;
    // A finger that comes down on the joystick zone and slides over the gas keeps steering.
    c.ui.press(c.zone_centre(), 0);
    c.ui.move(c.pad_centre("PadGas"), 0);
    EXPECT_EQ(c.joystick->finger, 0);
    EXPECT_FALSE(c.input->held("gas"));
    // A second finger in the zone is not the joystick's, and can hold the brake.
    c.ui.press(c.zone_centre(), 1);
    EXPECT_EQ(c.joystick->finger, 0);
    c.ui.move(c.pad_centre("PadBrake"), 1);
    EXPECT_TRUE(c.input->held("brake"));
    // A third finger on the gas holds it while the others keep going.
    c.ui.press(c.pad_centre("PadGas"), 2);
    EXPECT_TRUE(c.input->held("gas"));
    EXPECT_TRUE(c.input->held("brake"));
    c.ui.release(c.pad_centre("PadGas"), 2);
    EXPECT_FALSE(c.input->held("gas"));
}

TEST(DrivingPads, NothingIsHeldUnlessTheRaceRuns) {
    struct Case {
        const char* why;
        bool menu;
        double countdown;
        MatchPhase phase;
    };
    for (const Case& k : {Case{"countdown", false, 2.0, MatchPhase::Countdown}, Case{"menu", true, 0, MatchPhase::Racing},
                          Case{"finished", false, 0, MatchPhase::Finished}}) {
        Controls c;
        c.ui.press(c.pad_centre("PadGas"), 0);
        c.ui.press(c.zone_centre(), 1);
        c.ui.move(c.zone_centre() + Vector2{-47, 0}, 1);
        // Proves that the gas was held while the race ran; without this the checks below could
        // pass for the wrong reason.
        ASSERT_TRUE(c.input->held("gas"));
        c.race.menu = k.menu;
        c.race.countdown_left = k.countdown;
        c.race.match_phase = k.phase;
        // No frame has run since the state changed, so the readings themselves must depend on the
        // race state. The joystick lets go of its finger only in the frame that follows.
        EXPECT_FALSE(c.input->held("gas")) << k.why;
        EXPECT_EQ(c.input->read_steering(), 0.0) << k.why;
        c.ui.frame();
        EXPECT_EQ(c.joystick->finger, SteeringJoystick::NOBODY) << k.why << ": a held finger is released";
    }
}

// Keys and arrow pads are combined first, left as 1 and right as -1. Only when they add up to 0
// does the joystick's value count.
TEST(DrivingPads, KeysAndPadsOverrideTheJoystickAndCancelEachOther) {
    Controls c;
    Input& in = c.ui.input();
    c.ui.press(c.zone_centre(), 0);
    c.ui.move(c.zone_centre() + Vector2{-47, 0}, 0);
    EXPECT_NEAR(c.input->read_steering(), 1.0, 1e-9);
    in.dispatch(InputEvent::key_event(Key::D, true));
    EXPECT_EQ(c.input->read_steering(), -1.0) << "a key overrides the joystick";
    // Q steers left and D is still down, so the keys add up to 0 and the joystick, held fully
    // left, shows through again.
    in.dispatch(InputEvent::key_event(Key::Q, true));
    EXPECT_NEAR(c.input->read_steering(), 1.0, 1e-9) << "left and right cancel and fall through to the joystick";
    in.dispatch(InputEvent::key_event(Key::D, false));
    in.dispatch(InputEvent::key_event(Key::Q, false));
    in.dispatch(InputEvent::key_event(Key::Left, true));
    EXPECT_EQ(c.input->read_steering(), 1.0);
}

TEST(DrivingPads, PedalKeysByPosition) {
    struct Case {
        Key key;
        bool gas, brake;
    };
    for (const Case& k : {Case{Key::W, true, false}, Case{Key::Z, true, false}, Case{Key::Up, true, false},
                          Case{Key::S, false, true}, Case{Key::Down, false, true}, Case{Key::A, false, false}}) {
        // A new screen for each case, since the key is never released and would otherwise still be
        // down in the next one.
        Controls c;
        c.ui.input().dispatch(InputEvent::key_event(k.key, true));
        EXPECT_EQ(c.input->gas_key_down(), k.gas);
        EXPECT_EQ(c.input->brake_key_down(), k.brake);
    }
}

TEST(DrivingPads, EscapeInTheGarageIsLeftToTheMenu) {
    Controls c;
    c.race.menu = true;
    InputEvent escape = InputEvent::key_event(Key::Escape, true);
    c.ui.input().dispatch(escape);
    EXPECT_EQ(c.race.pauses, 0);
    c.race.menu = false;
    // Escape is still down from the garage when the menu closes, so a repeat can arrive with no
    // fresh press. If it counted, the race would pause as soon as the player left the garage. Only
    // the release and new press below may pause it.
    c.ui.input().dispatch(InputEvent::key_event(Key::Escape, true, true));
    EXPECT_EQ(c.race.pauses, 0) << "a repeat is not a first press";
    c.ui.input().dispatch(InputEvent::key_event(Key::Escape, false));
    c.ui.input().dispatch(InputEvent::key_event(Key::Escape, true));
    EXPECT_EQ(c.race.pauses, 1);
}

TEST(DrivingPads, ArrowModeShowsTheArrowsAndIgnoresTheJoystick) {
    Controls c;
    EXPECT_FALSE(c.ui.is_visible("PadLeft")) << "joystick mode hides the arrows";
    // Setting the mode also writes it to the pilot's file, which the last check of this test reads
    // back.
    c.joystick->set_control_mode(1);
    c.ui.frame();
    EXPECT_TRUE(c.ui.is_visible("PadLeft"));
    EXPECT_FALSE(c.joystick->available());
    c.ui.press(c.pad_centre("PadLeft"), 0);
    EXPECT_TRUE(c.input->held("left"));
    EXPECT_EQ(c.input->read_steering(), 1.0);
    // Left pad and D cancel; the joystick is not available in arrow mode: 0.
    c.ui.input().dispatch(InputEvent::key_event(Key::D, true));
    EXPECT_EQ(c.input->read_steering(), 0.0);
    EXPECT_EQ(c.pilot().get_int("joystick", "mode", -1), 1);
}

TEST(DrivingPads, TheMouseHoldsAPadUnlessItSteers) {
    Controls c;
    Input& in = c.ui.input();
    in.dispatch(InputEvent::mouse_button(MouseButton::Left, c.pad_centre("PadGas"), true));
    EXPECT_TRUE(c.input->held("gas"));
    in.dispatch(InputEvent::mouse_button(MouseButton::Left, c.pad_centre("PadGas"), false));
    EXPECT_FALSE(c.input->held("gas"));
    in.dispatch(InputEvent::mouse_button(MouseButton::Left, c.zone_centre(), true));
    // The mouse takes the joystick under an id of its own, apart from finger numbers, and the rule
    // for fingers then applies to it: moving over the gas keeps steering.
    EXPECT_EQ(c.joystick->finger, SteeringJoystick::MOUSE);
    in.dispatch(InputEvent::mouse_motion(c.pad_centre("PadGas")));
    EXPECT_FALSE(c.input->held("gas"));
    // The gas pad lies far to the right of the zone, well past the travel, so the axis is at full
    // right.
    EXPECT_LT(c.input->read_steering(), -0.99);
}

TEST(DrivePad, PedalArtFitsThePadAndTipsWhenPressed) {
    DrivePad gas("gas");
    gas.set_size({240, 240});
    // The picture keeps 2 pixels free above and below: 240 - 4 = 236 high. Its width follows from
    // the crop's proportions, 236 * 861 / 1099, about 184.9, and is centred.
    Rect2 r = gas.pedal_rect();
    EXPECT_NEAR(r.size.y, 236, 1e-3);
    EXPECT_NEAR(r.size.x, 236.0 * 861 / 1099, 1e-3);
    EXPECT_NEAR(r.position.x, (240 - r.size.x) / 2, 1e-3);
    EXPECT_NEAR(r.end().y, 238, 1e-3);
    const Rect2 rest = r;
    gas.pressed = true;
    gas.animate(0.05);
    // The depression grows by 14 per second, so 0.05 s gives 0.7. The second step would reach 1.4
    // and is held at 1.
    EXPECT_NEAR(gas.depression, 0.7, 1e-9);
    gas.animate(0.05);
    EXPECT_EQ(gas.depression, 1.0);
    r = gas.pedal_rect();
    // Fully pressed, the width shrinks from 184.9 to 171.9 and stays centred, which moves the left
    // edge by half of the 13 lost. The top drops 17.7 while the bottom rises only 236 - 17.7 -
    // 213.6 = 4.7, so the pedal seems to tip away.
    EXPECT_NEAR(r.position.x - rest.position.x, 6.47, 0.01);
    EXPECT_NEAR(r.position.y - rest.position.y, 17.7, 0.01);
    EXPECT_NEAR(r.size.x, 171.9, 0.1);
    EXPECT_NEAR(r.size.y, 213.6, 0.1);

    DrivePad right("right");
    right.set_size({100, 100});
    // The left arrow's first point is at 18, so its mirror image in a pad 100 wide is at 100 - 18
    // = 82.
    EXPECT_NEAR(right.arrow_points()[0].x, 82, 1e-3) << "the right arrow is the left one mirrored";
    DrivePad odd("sideways");
    odd.set_size({100, 100});
    EXPECT_NEAR(odd.arrow_points()[0].x, 18, 1e-3) << "an unknown kind draws a left arrow";
}

namespace {
// The textured triangles drawn inside `area` (window pixels), as (texture, tint) pairs.
std::vector<std::pair<TextureRef, Color>> pictures_in(UiHarness& ui, const Rect2& area) {
    std::vector<std::pair<TextureRef, Color>> found;
    for (const auto& layer : ui.ui().draw_lists())
        for (const CanvasCommand& c : layer.list.commands()) {
            // Fills without a texture are skipped, so a pad that drew a plain shape in place of
            // its picture would yield no entry and fail the count.
            if (c.kind != CanvasCommand::Kind::Triangles || !c.texture || c.texture_is_alpha || c.vertices.empty()) continue;
            bool inside = true;
            // Each vertex must lie in the area, so a larger picture that merely passes behind the
            // pad is left out. The half pixel allows for rounding at the edges.
            for (const CanvasVertex& v : c.vertices) inside = inside && area.grow(0.5f).has_point(v.position);
            // The first vertex's colour stands for the whole command, which holds as long as a
            // picture is drawn with a single tint.
            if (inside) found.push_back({c.texture, c.vertices[0].color});
        }
    return found;
}
}  // namespace

TEST(DrivePad, PedalsDrawTheirPictureAndDarkenItWhenPressed) {
    Controls c;
    for (const char* name : {"PadGas", "PadBrake"}) {
        auto* pad = c.ui.find_as<DrivePad>(name);
        ASSERT_TRUE(pad) << name;
        const Rect2 area = pad->global_rect();
        auto drawn = pictures_in(c.ui, area);
        ASSERT_EQ(drawn.size(), 1u) << name << ": one pedal picture, and no plain fill in its place";
        EXPECT_EQ(drawn[0].second, Color(1, 1, 1)) << name;
        pad->pressed = true;
        // Going from 0 to 1 takes 1/14 s of animation, about 0.07 s. The frames let it finish, so
        // the tint is compared at its end value and not part way.
        for (int i = 0; i < 10; ++i) c.ui.frame();
        drawn = pictures_in(c.ui, area);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].second.r, 0.78f, 1e-4) << name;
        EXPECT_NEAR(drawn[0].second.g, 0.80f, 1e-4);
        EXPECT_NEAR(drawn[0].second.b, 0.84f, 1e-4);
        pad->pressed = false;
    }
}

TEST(PedalArt, PaintedPedalsKeepTheCropsProportionsAndShowTheirMarks) {
    struct Case {
        const char* kind;
        Vector2 crop;
        Color mark;  // the colour only this pedal carries
    };
    for (const Case& k : {Case{"gas", {861, 1099}, Color::hex("#FF9800")},
                          Case{"brake", {1043, 886}, Color::hex("#F6C945")}}) {
        const TextureRef art = pedal_art::texture(k.kind, k.crop);
        ASSERT_TRUE(art) << k.kind;
        // Compares references, not pixels: a second call must return the same texture, or each
        // pedal would paint its own copy.
        EXPECT_EQ(art, pedal_art::texture(k.kind, k.crop)) << "painted once";
        // The painted picture need not have the crop's size, only its shape: 1099 / 861, about
        // 1.28, for the gas. The tolerance covers sizes rounded to whole pixels.
        EXPECT_NEAR(float(art->height()) / float(art->width()), k.crop.y / k.crop.x, 0.01f) << k.kind;
        const Image& image = art->image();
        EXPECT_LT(image.get_pixel(0, 0).a, 0.05f) << k.kind << ": rounded corners are see-through";
        EXPECT_GT(image.get_pixel(image.width() / 2, image.height() / 2).a, 0.99f) << k.kind;
        int marked = 0, dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const Color p = image.get_pixel(x, y);
                // Only opaque pixels within 0.02 of the mark on each channel count, which leaves
                // out the blended pixels along its edges.
                if (p.a > 0.99f && std::abs(p.r - k.mark.r) < 0.02f && std::abs(p.g - k.mark.g) < 0.02f &&
                    std::abs(p.b - k.mark.b) < 0.02f)
                    ++marked;
                if (p.a > 0.99f && p.r < 0.2f) ++dark;
            }
        EXPECT_GT(marked, 100) << k.kind;
        EXPECT_GT(dark, image.width() * image.height() / 10) << k.kind << ": the ribbed rubber";
    }
    // Only the pedals have a painted picture; an arrow kind gets an empty reference.
    EXPECT_FALSE(pedal_art::texture("left", {10, 10}));
}

// The controls' art is drawn at build time where the pads and the stick look for it, each
// picture covering the region they crop out of it, with clear margins around.
TEST(ControlsArt, EachPictureIsInstalledAndHoldsItsArtInTheCroppedRegion) {
    struct Case {
        const char* file;
        Rect2 crop;
    };
    for (const Case& k : {Case{"controls/art/pedal_accelerator.png", Rect2({222, 88}, {861, 1099})},
                          Case{"controls/art/pedal_brake_reverse.png", Rect2({134, 245}, {1043, 886})},
                          Case{"controls/art/joystick_base.png", Rect2({49, 43}, {1149, 1140})},
                          Case{"controls/art/joystick_thumb.png", Rect2({78, 76}, {1094, 1090})}}) {
        SCOPED_TRACE(k.file);
        std::string error;
        const auto image = Image::load(files::asset_path(k.file), &error);
        ASSERT_TRUE(image.has_value()) << error;
        // The picture must reach the far corner of the crop. For the gas that is 222 + 861 = 1083
        // wide and 88 + 1099 = 1187 high.
        EXPECT_GE(image->width(), int(k.crop.end().x));
        EXPECT_GE(image->height(), int(k.crop.end().y));
        const Vector2 mid = k.crop.center();
        EXPECT_GT(image->get_pixel(int(mid.x), int(mid.y)).a, 0.8f) << "the art stands in the crop";
        // Half of the crop's offset is a point inside the margin, (111, 44) for the gas.
        EXPECT_LT(image->get_pixel(int(k.crop.position.x) / 2, int(k.crop.position.y) / 2).a, 0.01f) << "the margin is clear";
    }
    // The pads then draw the installed picture, not the painted stand-in.
    Controls c;
    auto* gas = c.ui.find_as<DrivePad>("PadGas");
    ASSERT_TRUE(gas);
    const auto drawn = pictures_in(c.ui, gas->global_rect());
    ASSERT_EQ(drawn.size(), 1u);
    // The references differ when the pad uses the file, since the painted texture is a cached
    // object of its own.
    EXPECT_NE(drawn[0].first, pedal_art::texture("gas", {861, 1099}));
}

TEST(JoystickPreferences, StoredValuesAreCleanedOnLoad) {
    struct Case {
        const char* text;
        int mode, size;
        double horizontal, vertical;
    };
    // Numbers out of range go to the nearest limit: mode 7 becomes 1 and size -3 becomes 0. Values
    // of the wrong type, such as a quoted "1" or true, are not converted but replaced by the
    // defaults 0, 1, 0.5 and 0.5. A size of 1e300 must be limited before it becomes an int,
    // because converting a double that does not fit is undefined.
    for (const Case& c : {Case{"", 0, 1, 0.5, 0.5},
                          Case{"[joystick]\nmode=1\nsize=2\nhorizontal=0.25\nvertical=0.75\n", 1, 2, 0.25, 0.75},
                          Case{"[joystick]\nmode=7\nsize=-3\nhorizontal=4\nvertical=-1\n", 1, 0, 1.0, 0.0},
                          Case{"[joystick]\nmode=\"1\"\nsize=true\nhorizontal=null\nvertical=[0.2]\n", 0, 1, 0.5, 0.5},
                          Case{"[joystick]\nmode=1.9\nsize=1e300\n", 1, 2, 0.5, 0.5}}) {
        ConfigFile file;
        ASSERT_TRUE(file.parse(c.text).ok) << c.text;
        const JoystickPreferences p = JoystickPreferences::clean(file);
        EXPECT_EQ(p.mode, c.mode) << c.text;
        EXPECT_EQ(p.size, c.size) << c.text;
        EXPECT_EQ(p.horizontal, c.horizontal) << c.text;
        EXPECT_EQ(p.vertical, c.vertical) << c.text;
    }
}

TEST(SteeringSettings, EveryChoiceIsSavedToThePilotsFileAtOnce) {
    Controls c;
    // The pilot's file holds other sections that must survive.
    profiles::update_config(c.pilot_file, [](ConfigFile& f) {
        f.set_value("driver", "name", "Testeur");
        return Status::Ok;
    });
    c.joystick->open_settings(*c.game_ui);
    c.ui.frame();
    ASSERT_TRUE(c.ui.exists("SteeringSettingsOverlay"));
    c.joystick->open_settings(*c.game_ui);
    EXPECT_EQ(c.joystick->settings_overlay()->name(), "SteeringSettingsOverlay") << "a second open does nothing";

    ASSERT_TRUE(c.ui.tap("JoystickSizeChoices2"));
    EXPECT_EQ(c.pilot().get_int("joystick", "size", -1), 2);
    EXPECT_EQ(c.joystick->settings_sample()->scale_index, 2) << "the sample follows the saved preferences";
    EXPECT_EQ(c.ui.text_of("JoystickSizeChoices2"), "Très large  ✓");

    c.ui.find_as<HSlider>("JoystickHeightSlider")->set_value(0.25);
    EXPECT_EQ(c.pilot().get_real("joystick", "vertical", -1), 0.25);
    // Reading 0.5 and not -1 shows that a save writes the horizontal value too, although its
    // slider was never moved.
    EXPECT_EQ(c.pilot().get_real("joystick", "horizontal", -1), 0.5);

    ASSERT_TRUE(c.ui.tap("ControlModeChoices1"));
    EXPECT_EQ(c.pilot().get_int("joystick", "mode", -1), 1);
    // Saving changes only the joystick section and keeps the rest of the file.
    EXPECT_EQ(c.pilot().get_text("driver", "name"), "Testeur");
    EXPECT_EQ(c.ui.text_of("ControlModeChoices1"), "Flèches gauche / droite  ✓");

    ASSERT_TRUE(c.ui.tap("SteeringSettingsDone"));
    c.ui.frame();
    EXPECT_FALSE(c.ui.exists("SteeringSettingsOverlay"));
    // The pointer to the sample must be cleared along with the overlay, or it would point to a
    // node that is gone.
    EXPECT_EQ(c.joystick->settings_sample(), nullptr);
    EXPECT_TRUE(c.ui.is_visible("PadLeft"));

    // Another joystick for the same pilot reads what was saved.
    SteeringJoystick fresh;
    fresh.load_preferences();
    EXPECT_EQ(fresh.mode, 1);
    EXPECT_EQ(fresh.scale_index, 2);
    EXPECT_EQ(fresh.vertical, 0.25);
}

TEST(SteeringSettings, TheSampleSteersOnlyItself) {
    Controls c({1280, 1400});
    c.race.menu = true;  // the settings open from the garage
    c.joystick->open_settings(*c.game_ui);
    c.ui.frame();
    SteeringJoystick* sample = c.joystick->settings_sample();
    ASSERT_TRUE(sample);
    ASSERT_TRUE(sample->available());
    // The sample sits inside the overlay, so its region has to be moved by its global position to
    // become a window position.
    const Vector2 at = sample->global_rect().position + sample->region().center();
    c.ui.press(at, 0);
    c.ui.move(at + Vector2{-60, 0}, 0);
    EXPECT_EQ(sample->finger, 0);
    EXPECT_GT(sample->axis, 0.9);
    EXPECT_EQ(c.joystick->finger, SteeringJoystick::NOBODY);
    EXPECT_EQ(c.input->read_steering(), 0.0);
}

TEST(SteeringSettings, AFailedSaveKeepsTheNewValuesInUse) {
    Controls c;
    // Returning true makes the write step fail. The hook is shared by the whole program, so it is
    // cleared right after the call; otherwise every later save would fail too.
    profiles::set_fault_hook([](profiles::WriteStep, const std::filesystem::path&) { return true; });
    c.joystick->set_control_mode(1);
    profiles::set_fault_hook({});
    EXPECT_EQ(c.joystick->mode, 1);
    EXPECT_EQ(c.pilot().get_int("joystick", "mode", -1), -1);
    c.joystick->load_preferences();
    // Loading replaces the value in memory with what the file holds. Nothing was stored, so the
    // mode returns to its default.
    EXPECT_EQ(c.joystick->mode, 0) << "until the preferences are loaded again";
}

TEST(SteeringSettings, SwitchingPilotSwitchesThePreferencesWithinAFrame) {
    Controls c;
    c.joystick->set_control_mode(1);
    const std::string other = profiles::create("Autre");
    profiles::select(other);
    // Nobody tells the joystick about the switch; it must notice the new pilot during this frame.
    // The new pilot has no saved preferences, so joystick mode returns and the arrows hide.
    c.ui.frame();
    EXPECT_EQ(c.joystick->mode, 0);
    EXPECT_FALSE(c.ui.is_visible("PadLeft"));
}
