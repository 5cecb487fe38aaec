// Facts about the running program: its user arguments, environment variables and feature tags
// ("debug" in debug builds; "server" and the like added by the program itself).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::os {

void set_user_args(std::vector<std::string> args);
const std::vector<std::string>& user_args();
bool has_user_arg(std::string_view exact);
// Value of the first argument of the form "<prefix><value>" ("--capture=" -> "out.png").
std::optional<std::string> user_arg_value(std::string_view prefix);

std::optional<std::string> env(std::string_view name);
bool env_is(std::string_view name, std::string_view value);

bool has_feature(std::string_view tag);
void set_feature(std::string_view tag, bool enabled);

bool is_debug_build();

// Hands the allocator's free pages back to the system when more than `above` bytes were freed
// in its heap since it last did (0: at once); true when it did. Freeing a whole scene (a round left) leaves its memory free but
// resident, scattered among what lives on, and the next scene fills it unevenly. Cheap to ask;
// the handing back walks the heap (about a millisecond per hundred megabytes).
bool return_free_memory(std::size_t above = 0);

}  // namespace velkstra::os
