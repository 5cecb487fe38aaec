// SVG pictures rasterised into images (librsvg over cairo): icons drawn as vectors and shown at
// whatever pixel size the screen needs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/image.hpp"

namespace velkstra::svg {

// The document fitted into `width` x `height` pixels (aspect kept, centred, transparent around),
// straight (not premultiplied) RGBA; nullopt with the reason in `error` ("absent", "invalid_data",
// "too_large").
std::optional<Image> rasterise(const std::filesystem::path& path, int width, int height, std::string* error = nullptr);
std::optional<Image> rasterise_text(const std::string& document, int width, int height, std::string* error = nullptr);

}  // namespace velkstra::svg
