// The marking of a car: what its decal shows — nothing, its race number or its sticker — and
// the basic cosmetic ids that have no artwork of their own (procedural liveries, the classic
// stickers, the basic avatars), with the cleaning every receiver applies before drawing an id.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::marking {

inline constexpr std::array<std::string_view, 3> MODES = {"none", "number", "sticker"};

// A mode unchanged; anything else "sticker" when `sticker` is not "none", else "number" (a
// profile older than markings shows its sticker if it had one).
std::string clean(const Record& value, std::string_view sticker = "none");
// The sticker actually shown: `sticker` when clean(mode, sticker) is "sticker", else "none".
std::string effective_sticker(const Record& mode, std::string_view sticker);

// The basic ids of a kind, owned or not: avatars helmet fox robot panda gold wolf; liveries
// plain stripes checks; stickers none lightning flame.
bool basic(std::string_view kind, std::string_view id);
// The id when basic, else the kind's default (helmet, plain, none; "" for another kind).
std::string clean_basic(std::string_view kind, const Record& value);
std::string default_of(std::string_view kind);

// A livery as a car draws it: a wrap of the catalogue stays, else the basic cleaning.
std::string car_livery(const Record& value);
// A sticker as a car draws it: a catalogue sticker stays, else the basic cleaning.
std::string car_sticker(const Record& value);

}  // namespace velkstra::game::marking
