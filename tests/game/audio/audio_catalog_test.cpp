/*
 * Checks the sound table from two sides. The first test reads the rows as data: field ranges, file
 * counts, ids put together from parts, variant groups and the race playlist. The second decodes
 * the file behind each row in full and compares its format, length and samples with what the row
 * says, so a row and its file cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/files.hpp"
#include "game/audio/audio_catalog.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

TEST(SoundCatalogue, RowsHoldTheirInvariants) {
    const auto& rows = audio_catalog::assets();
    ASSERT_EQ(rows.size(), audio_catalog::ROW_COUNT);
    int ogg = 0, wav = 0;
    const std::set<std::string_view> categories = {"music", "mode", "ui", "multiplayer", "race", "stinger",
                                                   "vehicle", "impact", "ramp", "truck", "ambience"};
    for (const auto& [id, row] : rows) {
        EXPECT_TRUE(row.path.starts_with("audio/")) << id;
        (row.path.ends_with(".ogg") ? ogg : wav) += 1;
        // The count above puts anything that is not .ogg under wav, so this check is what catches
        // a third extension.
        EXPECT_TRUE(row.path.ends_with(".ogg") || row.path.ends_with(".wav")) << id;
        EXPECT_TRUE(categories.count(row.category)) << id;
        EXPECT_GE(row.priority, 5) << id;
        EXPECT_LE(row.priority, 100) << id;
        EXPECT_GE(row.max_instances, 1) << id;
        EXPECT_GT(row.duration_s, 0.0) << id;
        if (row.loop && row.path.ends_with(".wav")) {
            EXPECT_EQ(id, "hold_clock") << "the only looping WAV";
        }
    }
    EXPECT_EQ(ogg, 36);
    EXPECT_EQ(wav, 51);
    // The ids that rules compose all exist.
    std::vector<std::string> composed;
    // These ids are glued together from parts, such as "impact_" + "light" + "_0" + "2", so
    // neither the compiler nor a plain text search would notice a row that is gone.
    for (int n = 1; n <= 3; ++n) composed.push_back("race_count_" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) composed.push_back("king_hold_" + std::to_string(n));
    for (const char* f : {"compact", "muscle", "truck"})
        for (const char* k : {"idle", "run"}) composed.push_back(std::string("engine_") + f + "_" + k);
    for (const char* l : {"light", "medium", "heavy"})
        for (int n = 1; n <= 3; ++n) composed.push_back(std::string("impact_") + l + "_0" + std::to_string(n));
    composed.push_back("ramp_entry_01");
    composed.push_back("ramp_entry_02");
    for (const auto& id : composed) EXPECT_TRUE(audio_catalog::find(id)) << id;
    // Variant rows share every field but the file.
    for (const auto& [id, row] : rows) {
        if (row.variant_group.empty()) continue;
        const SoundAsset* first = audio_catalog::find(std::string(row.variant_group) + "_01");
        ASSERT_TRUE(first) << id;
        EXPECT_EQ(row.gain_db, first->gain_db);
        EXPECT_EQ(row.priority, first->priority);
        EXPECT_EQ(row.cooldown_ms, first->cooldown_ms);
        EXPECT_EQ(row.duration_s, first->duration_s);
    }
    for (std::string_view id : audio_catalog::RACE_PLAYLIST) {
        const SoundAsset* row = audio_catalog::find(id);
        ASSERT_TRUE(row) << id;
        EXPECT_EQ(row->category, "music");
        // A looping track would never reach its end, and the playlist could not move on.
        EXPECT_FALSE(row->loop);
    }
    EXPECT_EQ(audio_catalog::find("end_victory")->path, audio_catalog::find("end_champion")->path);
    EXPECT_EQ(audio_catalog::find("missing"), nullptr);
}

// The generated files: every row's file decodes, lasts the row's duration, is neither silent
// nor clipped, and a looping row runs from its end into its start without a jump.
TEST(GeneratedSounds, EveryRowHasAFileOfItsLengthThatLoopsCleanly) {
    for (const auto& [id, row] : audio_catalog::assets()) {
        std::string error;
        const AudioStreamRef s = AudioStream::load(files::asset_path(row.path), &error);
        ASSERT_TRUE(s) << row.path << ": " << error;
        EXPECT_EQ(s->format(), row.path.ends_with(".ogg") ? AudioStream::Format::Ogg : AudioStream::Format::Wav) << id;
        // One sample frame of slack covers rounding the duration to whole frames; at 48000 Hz that
        // is about 0.00002 s.
        EXPECT_NEAR(s->length_seconds(), row.duration_s, 1.0 / s->sample_rate() + 1e-6) << id;
        const auto playback = s->instance();
        // Two floats per frame, left and right interleaved, whereas read counts in frames.
        std::vector<float> pcm(static_cast<std::size_t>(s->frame_count()) * 2);
        const int got = playback->read(pcm.data(), static_cast<int>(s->frame_count()));
        ASSERT_EQ(got, s->frame_count()) << id;
        double energy = 0.0, peak = 0.0, largest_step = 0.0;
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            energy += pcm[i] * pcm[i];
            peak = std::max(peak, static_cast<double>(std::abs(pcm[i])));
            // Two places back is the same channel one frame earlier; the direct neighbour belongs
            // to the other channel.
            if (i >= 2) largest_step = std::max(largest_step, static_cast<double>(std::abs(pcm[i] - pcm[i - 2])));
        }
        EXPECT_GT(std::sqrt(energy / pcm.size()), 0.005) << id << " is silent";
        EXPECT_LE(peak, 1.0) << id;
        if (row.loop) {
            for (int c = 0; c < 2; ++c) {
                const double seam = std::abs(pcm[pcm.size() - 2 + c] - pcm[c]);
                // The jump from the last frame to the first is measured against the sound's own
                // steepest step, so a loud or bright loop gets more room. With a largest step of
                // 0.2 the limit is 0.2 * 1.05 + 0.001 = 0.211.
                EXPECT_LE(seam, largest_step * 1.05 + 1e-3) << id << ": the loop's seam jumps";
            }
        }
    }
}

}  // namespace
