/*
 * Checks how the canyon route goes from a JSON file to a Circuit, and what happens when that file
 * is bad or absent. The shipped route is loaded first, then broken texts go straight to the
 * parser, and last a temporary assets folder is used to see the effect on Circuit. The load result
 * is cached, failures included, so a test that changes the file or the folder must reset the cache
 * before the next load.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/tracks/canyon_samples.hpp"
#include "game/tracks/circuit.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A closed square route of `n` samples, 10 m apart, as the file stores it.
Record square_route(int n = 16) {
    Record samples = Record::array();
    for (int i = 0; i < n; ++i) samples.push_back({{"x_m", 149.47748 + i * 10.0}, {"y_m", 1.0}, {"z_m", 2.85414}, {"s_m", i * 10.0}});
    // The length goes past the last station: 16 samples end at 150 and the lap is 165. The
    // constant in x matches the offset Circuit subtracts, so the first point ends up at x = 0.
    return {{"samples", samples}, {"length_m", n * 10.0 + 5.0}, {"zones", Record::array()}};
}

}  // namespace

TEST(CanyonSamples, TheShippedRouteIsUsable) {
    const canyon_samples::Result& file = canyon_samples::load();
    ASSERT_TRUE(file.ok) << file.reason;
    const auto canyon = Circuit::create(2);
    ASSERT_TRUE(canyon);
    EXPECT_DOUBLE_EQ(canyon->length, file.length);
    EXPECT_EQ(canyon->points.size(), file.samples.size());
    EXPECT_EQ(canyon->lengths[5], file.samples[5].station);
    EXPECT_NEAR(canyon->points[5].x, file.samples[5].x - 149.47748, 1e-3);
    EXPECT_TRUE(canyon->data["zones"].is_array());
    EXPECT_TRUE(Circuit::track_available(2));
    // Clear of the landmarks the canyon world places beside the road.
    struct Landmark {
        Vector3 at;
        double clearance;
    };
    const Landmark landmarks[] = {{Vector3(-54.586f, 0, 71.800f), 25}, {Vector3(103.879f, 0, -32.894f), 30},
                                  {Vector3(-60.477f, 0, -82.787f), 20}};
    for (const Landmark& l : landmarks) EXPECT_GT(canyon->nearest(l.at).gap, l.clearance);
    for (const Vector3& p : canyon->points) {
        // Keeps each point at least 40 inside the limits of 194 and 185.
        ASSERT_LT(std::abs(p.x), 194 - 40);
        ASSERT_LT(std::abs(p.z), 185 - 40);
    }
}

// Each broken case departs from what a good file needs in one way, so the reason shows which check
// refused it.
TEST(CanyonSamples, MalformedFilesAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    Record unordered = square_route();
    // Sample 3 is already at 30, so this is a repeated station: equal stations are refused as well
    // as falling ones.
    unordered["samples"][4]["s_m"] = 30.0;
    Record shifted = square_route();
    for (auto& row : shifted["samples"]) row["s_m"] = row["s_m"].get<double>() + 1.0;
    Record short_lap = square_route();
    // The last station is 15 * 10 = 150, so a lap of exactly that length is still too short.
    short_lap["length_m"] = 150.0;
    Record text_value = square_route();
    text_value["samples"][2]["y_m"] = "high";
    Record far = square_route();
    far["samples"][1]["x_m"] = 1e9;
    Record bad_zone = square_route();
    bad_zone["zones"] = Record::array({{{"s_start_m", 10}, {"s_end_m", 5}, {"d_min_m", 1}, {"d_max_m", 2}}});
    // The oversized text is only spaces, which is not JSON either. Getting too_large shows that
    // the size is checked before parsing. The deeply nested text must come back as an error and
    // not exhaust the stack.
    const Case cases[] = {
        {"good", square_route().dump(), ""},
        {"not json", "{\"samples\": [", "invalid_json"},
        {"not an object", "[1,2]", "invalid_json"},
        {"no samples", Record{{"length_m", 10}}.dump(), "missing_samples"},
        {"too few samples", square_route(5).dump(), "too_few_samples"},
        {"stations going back", unordered.dump(), "stations_not_increasing"},
        {"stations not from zero", shifted.dump(), "stations_not_from_zero"},
        {"lap shorter than the last station", short_lap.dump(), "invalid_length"},
        {"a text coordinate", text_value.dump(), "invalid_sample"},
        {"a coordinate out of range", far.dump(), "invalid_sample"},
        {"a reversed zone", bad_zone.dump(), "invalid_zones"},
        {"oversized", std::string(canyon_samples::MAX_BYTES + 1, ' '), "too_large"},
        {"nested without end", "{\"samples\":" + std::string(100000, '[') + std::string(100000, ']') + "}", "invalid_json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const canyon_samples::Result r = canyon_samples::parse(c.text);
        EXPECT_EQ(r.ok, std::string(c.reason).empty());
        EXPECT_EQ(r.reason, c.reason);
        if (!r.ok) {
            // A refused file leaves no samples behind, so a caller cannot use half a route.
            EXPECT_TRUE(r.samples.empty());
        }
    }
}

TEST(CanyonSamples, AMissingFileMakesTheCanyonUnavailable) {
    test_support::TempDir dir;
    const auto previous = files::assets_dir();
    files::set_assets_dir(dir.path());
    // Without this the result cached from the earlier folder would be returned.
    canyon_samples::reset_cache();
    int errors = 0;
    const int sink = log::add_sink([&](log::Level level, std::string_view) { errors += level == log::Level::Error; });
    log::set_quiet(true);
    EXPECT_FALSE(Circuit::create(2));
    EXPECT_FALSE(Circuit::track_available(2));
    // A track that cannot be used becomes track 0. Track 3 does not need the canyon file and stays
    // as it is.
    EXPECT_EQ(Circuit::clean_track(2), 0);
    EXPECT_EQ(Circuit::clean_track(3), 3);
    EXPECT_EQ(Circuit::clean_track(7), 0);
    // Several calls above need the missing file, but the failure is cached, so only the first one
    // logs.
    EXPECT_EQ(errors, 1) << "one clear error, logged once";
    EXPECT_EQ(canyon_samples::load().reason, "missing");

    // A damaged file is refused the same way.
    std::filesystem::create_directories(dir.path() / "tracks");
    std::ofstream(dir.path() / "tracks" / "canyon.json") << "{\"samples\": 3}";
    canyon_samples::reset_cache();
    EXPECT_FALSE(Circuit::create(2));
    EXPECT_EQ(canyon_samples::load().reason, "missing_samples");

    // A good file in its place is read.
    std::ofstream(dir.path() / "tracks" / "canyon.json", std::ios::trunc) << square_route().dump();
    canyon_samples::reset_cache();
    const auto canyon = Circuit::create(2);
    ASSERT_TRUE(canyon);
    EXPECT_DOUBLE_EQ(canyon->length, 165.0);
    // Station 3 lies between the samples at 0 and 10, so the position is interpolated.
    EXPECT_NEAR(canyon->sample(3.0).origin.x, 3.0, 1e-4);

    // These settings are shared by the whole program. The cache is reset last, once the real
    // folder is back, so that later tests do not get the temporary route.
    log::set_quiet(false);
    log::remove_sink(sink);
    files::set_assets_dir(previous);
    canyon_samples::reset_cache();
}
