// Showing a file in the system's file manager. Desktop builds have no file manager hook: the
// stand-in only logs the path it was asked to show. A platform (or a test) installs its own.
#pragma once

#include <filesystem>
#include <functional>

namespace velkstra::file_manager {

using Opener = std::function<void(const std::filesystem::path&)>;

// Shows `path` (its folder, with the file selected where the system can).
void open_at(const std::filesystem::path& path);
// Replaces the opener; an empty one restores the stand-in.
void set_opener(Opener opener);

}  // namespace velkstra::file_manager
