// The canyon's route samples, read from the read-only resource `tracks/canyon.json`:
//
//   { "samples":  [ {"x_m": x, "y_m": y, "z_m": z, "s_m": station}, ... ],   in driving order
//     "length_m": lap length (the station at which the last sample joins the first again),
//     "zones":    [ {"s_start_m", "s_end_m", "d_min_m", "d_max_m"}, ... ] }  sand zones (optional)
//
// Points are in the file's map coordinates (the circuit subtracts its map offset). The file is
// checked whole before use: size, sample count, finite values, stations starting at 0 and
// strictly increasing below the lap length, well-formed zones. Any fault makes the canyon
// unavailable with one logged error; nothing of a bad file is used.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::canyon_samples {

inline constexpr std::size_t MAX_BYTES = 4u << 20;
inline constexpr std::size_t MIN_SAMPLES = 16;
inline constexpr std::size_t MAX_SAMPLES = 20000;
inline constexpr double MAX_COORDINATE = 10000.0;
inline constexpr const char* ASSET = "tracks/canyon.json";

struct Sample {
    double x = 0, y = 0, z = 0, station = 0;
};

struct Result {
    bool ok = false;
    std::string reason;  // snake_case when not ok
    std::vector<Sample> samples;
    double length = 0.0;
    Record data = Record::object();  // the whole parsed file
};

Result parse(std::string_view text);
Result read(const std::filesystem::path& path);
// The asset, read and checked once per process (an error is logged on the first failure).
const Result& load();
// Forgets the cached asset (tests pointing the assets elsewhere).
void reset_cache();

}  // namespace velkstra::game::canyon_samples
