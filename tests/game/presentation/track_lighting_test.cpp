/*
 * Looks up lighting rows by track number and applies rows in sequence to one shared environment
 * and sun. A lookup gives an optional row, which has to be tested before it is dereferenced. The
 * base row goes between two tracks, so that what the earlier track set does not show through the
 * later one.
 */
#include <gtest/gtest.h>

#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "game/presentation/track_lighting.hpp"

using namespace velkstra;
using namespace velkstra::game;
namespace lighting = velkstra::game::track_lighting;

TEST(TrackLighting, EveryTrackButTheCanyonHasItsRow) {
    struct Case {
        int track;
        const char* sky_top;
        double ambient_energy;
        bool fog;
        double sun_energy;
    };
    const Case cases[] = {{0, "#557D91", 0.26, false, 0.8}, {1, "#5C8FAC", 0.26, true, 0.75},
                          {3, "#020511", 0.24, false, 0.9}, {4, "#416D92", 0.24, true, 0.62},
                          {5, "#648D9B", 0.28, true, 0.68}};
    for (const Case& c : cases) {
        const auto row = lighting::for_track(c.track);
        ASSERT_TRUE(row) << c.track;
        EXPECT_EQ(row->sky_top.to_hex(), Color::hex(c.sky_top).to_hex()) << c.track;
        EXPECT_DOUBLE_EQ(row->ambient_energy, c.ambient_energy) << c.track;
        EXPECT_EQ(row->fog, c.fog) << c.track;
        EXPECT_DOUBLE_EQ(row->sun_energy, c.sun_energy) << c.track;
    }
    // Track 2 has no row, so the lookup comes back empty and a caller needs another source of
    // light for it.
    EXPECT_FALSE(lighting::for_track(2));
}

TEST(TrackLighting, ATrackNeverKeepsWhatThePreviousOneSet) {
    Environment env;
    DirectionalLight3D sun;
    // The forest's fog colour, then the moon base, whose row keeps the base fog colour.
    lighting::apply(*lighting::for_track(5), env, sun);
    lighting::apply(lighting::base(), env, sun);
    lighting::apply(*lighting::for_track(3), env, sun);
    EXPECT_EQ(env.fog_light_color.to_hex(), Color::hex("#CFB080").to_hex());
    EXPECT_FLOAT_EQ(env.fog_density, 0.0022f);
    // Track 5 switched fog on, so finding it off here shows that the flag was rewritten on the way
    // to track 3.
    EXPECT_FALSE(env.fog_enabled);
    EXPECT_FLOAT_EQ(env.fog_light_energy, 0.55f);
    EXPECT_FLOAT_EQ(env.fog_sky_affect, 1.0f);
    EXPECT_EQ(sun.light_color.to_hex(), Color::hex("#F2F4FF").to_hex());
}
