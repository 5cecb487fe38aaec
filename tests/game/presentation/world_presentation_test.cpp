/*
 * Exercises the lights of a scene, the timed screenshot and the one-line status text, without a
 * window or a real image file. The lighting tests start from deliberately wrong state and check
 * what a track change overwrites and what it leaves. The screenshot tests drive a node through
 * replaceable clock, frame counter, save and print functions. A shot takes two steps there: a
 * check past the set racing time arms it, and a check after a further drawn frame saves it and
 * quits the tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/scene_tree.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "game/presentation/diagnostic_status.hpp"
#include "game/presentation/screen_capture.hpp"
#include "game/presentation/world_lighting.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(WorldLighting, SetUpGivesTheBaseSkyAndSun) {
    SceneTree tree;
    const world_lighting::Lights lights = world_lighting::create(*tree.root());
    ASSERT_TRUE(lights.environment && lights.sun);
    const Environment& e = *lights.environment->environment;
    EXPECT_EQ(e.background_mode, BackgroundMode::Sky);
    EXPECT_EQ(e.tonemap_mode, ToneMapper::Filmic);
    EXPECT_EQ(e.sky.sky_top_color, Color::hex("#5C8FAC"));
    EXPECT_EQ(e.ambient_light_color, Color::hex("#D7E6F3"));
    // Base energies are brighter than those of the track rows: 0.48 ambient against 0.24 to 0.28,
    // and 1.35 sun against 0.62 to 0.9.
    EXPECT_FLOAT_EQ(e.ambient_light_energy, 0.48f);
    EXPECT_EQ(lights.sun->light_color, Color::hex("#FFF1D7"));
    EXPECT_FLOAT_EQ(lights.sun->light_energy, 1.35f);
    EXPECT_TRUE(lights.sun->shadow_enabled);
    EXPECT_FLOAT_EQ(lights.sun->shadow_max_distance, 75.0f);
    // The sun shines down (−48° of pitch) and from the front left (−32° of yaw).
    const Vector3 d = lights.sun->direction();
    // For a pitch of -48 degrees, y is -sin(48°), about -0.7431. The tolerance absorbs float
    // rounding, and x and z are checked by sign alone.
    EXPECT_NEAR(d.y, -std::sin(48.0 * 3.14159265358979 / 180.0), 1e-4);
    EXPECT_GT(d.x, 0.0f);
    EXPECT_LT(d.z, 0.0f);
}

TEST(WorldLighting, EachTrackGetsItsRowOverTheBase) {
    struct Case {
        int track;
        const char* sky_top;
        const char* ground_horizon;
        const char* ambient;
        float ambient_energy;
        bool fog;
        const char* fog_colour;
        float fog_density;
        const char* sun;
        float sun_energy;
    };
    const Case cases[] = {
        {0, "#557D91", "#BAC8C9", "#D7E6F3", 0.26f, false, "#B2C2C4", 0.0015f, "#FFF1D7", 0.8f},
        {1, "#5C8FAC", "#D4DCE0", "#D7E6F3", 0.26f, true, "#C4B295", 0.0018f, "#FFF1D7", 0.75f},
        {3, "#020511", "#182032", "#B5BCD0", 0.24f, false, "#CFB080", 0.0022f, "#F2F4FF", 0.9f},
        {4, "#416D92", "#B2D1DF", "#A9CBEB", 0.24f, true, "#B1CCD9", 0.0017f, "#FFF2DB", 0.62f},
        {5, "#648D9B", "#899777", "#B8CDC0", 0.28f, true, "#91A69A", 0.0025f, "#FFF0D4", 0.68f},
    };
    for (const Case& c : cases) {
        // Both objects are new for each row, so a value left by one track cannot make the next one
        // pass.
        Environment e;
        DirectionalLight3D sun;
        // Whatever the last track left, the base comes back before the row.
        e.sky.sky_top_color = Color(1, 0, 0);
        // Fog starts on, so tracks 0 and 3, which expect it off, fail if the flag is merely left
        // alone.
        e.fog_enabled = true;
        e.fog_light_color = Color(0, 1, 0);
        sun.light_color = Color(0, 0, 1);
        world_lighting::configure_track_lighting(e, sun, c.track);
        EXPECT_EQ(e.sky.sky_top_color, Color::hex(c.sky_top)) << c.track;
        EXPECT_EQ(e.sky.ground_horizon_color, Color::hex(c.ground_horizon)) << c.track;
        EXPECT_EQ(e.ambient_light_color, Color::hex(c.ambient)) << c.track;
        EXPECT_FLOAT_EQ(e.ambient_light_energy, c.ambient_energy) << c.track;
        EXPECT_EQ(e.fog_enabled, c.fog) << c.track;
        EXPECT_EQ(e.fog_light_color, Color::hex(c.fog_colour)) << c.track;
        EXPECT_FLOAT_EQ(e.fog_density, c.fog_density) << c.track;
        // These two fog values are the same for each of the five tracks, so they are literals here
        // and not columns of the table.
        EXPECT_FLOAT_EQ(e.fog_light_energy, 0.55f);
        EXPECT_FLOAT_EQ(e.fog_sky_affect, 1.0f);
        EXPECT_EQ(sun.light_color, Color::hex(c.sun)) << c.track;
        EXPECT_FLOAT_EQ(sun.light_energy, c.sun_energy) << c.track;
    }
}

TEST(WorldLighting, TheCanyonLightsItselfAndLeavingItRestoresOnlyTheTable) {
    Environment e;
    DirectionalLight3D sun;
    int canyon_calls = 0;
    // Stands in for the canyon's own lighting. The counter is captured by reference, so the test
    // can tell whether the callback ran, not just whether the colours look right.
    const world_lighting::CanyonLighting canyon = [&](Environment& env, DirectionalLight3D& s) {
        ++canyon_calls;
        env.sky.sky_top_color = Color::hex("#C27A4A");
        env.tonemap_exposure = 1.3f;  // a value only the canyon sets
        s.light_energy = 1.6f;
    };
    world_lighting::configure_track_lighting(e, sun, 2, canyon);
    EXPECT_EQ(canyon_calls, 1);
    EXPECT_EQ(e.sky.sky_top_color, Color::hex("#C27A4A"));
    // The callback is passed again but must be ignored: track 0 has a row, so the count stays at 1
    // and the row's colours replace the canyon's.
    world_lighting::configure_track_lighting(e, sun, 0, canyon);
    EXPECT_EQ(canyon_calls, 1);
    EXPECT_EQ(e.sky.sky_top_color, Color::hex("#557D91"));
    EXPECT_FLOAT_EQ(sun.light_energy, 0.8f);
    EXPECT_FLOAT_EQ(e.tonemap_exposure, 1.3f) << "not part of the table: left as the canyon set it";
}

TEST(ScreenCapture, ArgumentsNameThePathAndTheDiagnosticRun) {
    struct Case {
        std::vector<std::string> args;
        const char* path;
        bool diagnostic;
    };
    // The last capture argument wins, an empty value gives an empty path, and names must match
    // exactly: neither a longer flag nor a single dash counts.
    const Case cases[] = {
        {{}, "", false},
        {{"--capture="}, "", false},
        {{"--capture=/tmp/a.png", "--capture=/tmp/b.png"}, "/tmp/b.png", false},
        {{"--diagnostic", "--capture=shot.png"}, "shot.png", true},
        {{"--diagnostics", "-capture=x.png"}, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenCapture::path_from_args(c.args), c.path);
        EXPECT_EQ(ScreenCapture::diagnostic_from_args(c.args), c.diagnostic);
    }
}

namespace {
// Wires a capture node to plain variables that a test can set and read. The callbacks hold this
// object's address, so it must stay where it was built and not be copied or moved.
struct Capture {
    SceneTree tree;
    // Members are initialised in declaration order, so the tree has to be declared before the node
    // that is created under its root.
    ScreenCapture* capture = tree.root()->emplace_child<ScreenCapture>();
    double racing = 0.0;
    std::uint64_t frames = 0;
    int status = 0;
    std::vector<std::filesystem::path> saved;
    std::vector<std::string> printed;
    Capture() {
        capture->elapsed = [this] { return racing; };
        capture->frames_drawn = [this] { return frames; };
        // Records the path and returns the status chosen by the test, so no file is written and a
        // failure can be simulated.
        capture->save = [this](const std::filesystem::path& p) {
            saved.push_back(p);
            return status;
        };
        capture->print = [this](const std::string& line) { printed.push_back(line); };
    }
    // Advances the clock before the check and the frame counter after it. The check of the first
    // frame therefore sees 0 drawn frames, and that of the second sees 1.
    void frame(double racing_delta) {
        racing += racing_delta;
        capture->check();
        ++frames;  // the frame is drawn after the scene's frame work
    }
};
}  // namespace

TEST(ScreenCapture, SavesAfterTheFrameOfTheMomentIsDrawnThenQuits) {
    Capture c;
    c.capture->screen_capture = "/tmp/shot.png";
    for (int i = 0; i < 288; ++i) c.frame(1.0 / 60.0);  // exactly 4.8 s: not yet
    EXPECT_TRUE(c.saved.empty());
    // Frame 289 brings racing time to about 4.817 s, past the 4.8 s mark. The shot is armed while
    // the counter still reads 288.
    c.frame(1.0 / 60.0);
    EXPECT_TRUE(c.saved.empty()) << "the frame being drawn must finish first";
    // The path is cleared on arming, so a later check finds nothing left to arm.
    EXPECT_TRUE(c.capture->screen_capture.empty());
    EXPECT_TRUE(c.capture->pending());
    // No racing time passes here. The counter now reads 289, one more than at arming, and that is
    // what releases the save.
    c.frame(0);
    ASSERT_EQ(c.saved.size(), 1u);
    EXPECT_EQ(c.saved[0], "/tmp/shot.png");
    EXPECT_EQ(c.printed, std::vector<std::string>{"SCREENSHOT_RESULT 0"});
    EXPECT_TRUE(c.tree.quit_requested());
    EXPECT_EQ(c.tree.exit_code(), 0);
    EXPECT_FALSE(c.capture->pending());
    c.frame(1);
    EXPECT_EQ(c.saved.size(), 1u) << "one shot only";
}

TEST(ScreenCapture, AShotThatCannotBeSavedReportsItsCodeAndFails) {
    Capture c;
    c.status = 4;
    c.capture->screen_capture = "/nonexistent/dir/shot.png";
    // One 5 s step arms the shot and the next check saves it. The save status 4 must then reach
    // both the printed line and the exit code.
    c.frame(5.0);
    c.frame(0);
    EXPECT_EQ(c.printed, std::vector<std::string>{"SCREENSHOT_RESULT 4"});
    EXPECT_EQ(c.tree.exit_code(), 4);

    Capture idle;  // the countdown: no racing time, no shot
    idle.capture->screen_capture = "/tmp/shot.png";
    // Frames are drawn 600 times while racing time stays 0, so drawing alone must not arm a shot.
    for (int i = 0; i < 600; ++i) idle.frame(0);
    EXPECT_TRUE(idle.saved.empty());
    Capture server;
    server.capture->dedicated_server = true;
    server.capture->screen_capture = "/tmp/shot.png";
    // Ten seconds is well past the mark, so the server flag is what holds the shot back.
    server.frame(10);
    server.frame(0);
    EXPECT_TRUE(server.saved.empty());
}

TEST(DiagnosticStatus, OneCompactLineWithItsKeysInOrder) {
    // Whole numbers keep a decimal part, as in -3.0 and 2.0, and there are no spaces, so the text
    // is compared character by character.
    const std::string text = diagnostic_status::line({1.5f, 0.25f, -3}, 2.0, true, 12.5);
    EXPECT_EQ(text, R"({"car_position":[1.5,0.25,-3.0],"hold":2.0,"on_deck":true,"scene_runs":true,"speed":12.5})");
    // JSON has no form for NaN or infinity. Each such input becomes 0.0 while finite neighbours
    // stay, and the line can still be parsed.
    const Record parsed = Record::parse(diagnostic_status::line({NAN, 0, INFINITY}, NAN, false, -INFINITY));
    EXPECT_EQ(parsed["car_position"], Record::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(parsed["hold"], 0.0);
    EXPECT_EQ(parsed["speed"], 0.0);
}
