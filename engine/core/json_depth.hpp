// How deep a JSON text nests, read before it is parsed: the parser accepts any depth, but every
// later copy, write or comparison of the value recurses that deep, so a damaged or hostile text
// is refused on its depth first (the engine's own parse and the game's wire frames, each with
// its own limit).
#pragma once

#include <string_view>

namespace velkstra::records {

// Whether `text` opens more than `limit` lists and maps inside one another (strings skipped).
bool nested_deeper_than(std::string_view text, int limit);

}  // namespace velkstra::records
