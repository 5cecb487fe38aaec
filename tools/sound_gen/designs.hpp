// The sound designs: one function per family of catalogue rows. Each returns a Sound exactly
// `seconds` long; a looping design's end runs into its start without a seam.
#pragma once

#include <string_view>

#include "synth.hpp"

namespace sound_gen {

// Shared voices of the effects and the music.
std::vector<float> bell(double hz, double seconds, double decay);
std::vector<float> pluck(double hz, double seconds, double brightness, Rng& rng);
std::vector<float> blip(double hz, double seconds, Wave wave, double decay, double attack = 0.003);

Sound design_effect(std::string_view id, double seconds, bool loop);
Sound design_music(std::string_view id, double seconds, bool loop);

std::uint64_t seed_of(std::string_view id);

}  // namespace sound_gen
