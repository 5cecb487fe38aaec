// The live objects counted by dynamic type: what a session keeps alive, for diagnostics and for
// tests that check a scene freed what it made.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace velkstra::object_census {

// Demangled type name → live objects of that exact type.
std::map<std::string, std::size_t> by_type();

}  // namespace velkstra::object_census
