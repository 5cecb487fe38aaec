// Online match options: any record of match settings turned into the one canonical
// `OnlineMatchOptions` record of a mode, the settings an enqueue sends and a waiting room shows.
//
// The record has exactly these keys, in this order, and no others:
//   bot_version  1
//   mode         "king", "coliseum" or "fugitif"
//   track        King and Fugitif: a track index 0-5; Coliseum: "earth", "glacier", "dune" or "promontoire"
//   count        Coliseum only: cars in the arena, 6, 8, 10, 12 or 15
//   bots         Fugitif only: bot pursuers, 4 or 6
//   participants seats: King 1-6, Coliseum 6 (the smaller of 6 and count), Fugitif 2
//   rounds       1, 2, 3 or 5
//   duration     seconds of a round: King 60 or 90, Coliseum its configured match length, Fugitif 120
//   difficulty   0 easy, 1 normal, 2 expert
//   dune_version   1, Coliseum on "dune" only
//   selene_version 3, King and Fugitif on track 3 (the moon base) only
// Copies a server confirms may carry more keys; `clean` never produces them.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::match_options {

/// The options of `mode` ("coliseum", "fugitif"; any other text, menu ids included, gives King
/// options) built from any record. Never fails.
Record clean(std::string_view mode, const Record& value);

}  // namespace velkstra::game::match_options
