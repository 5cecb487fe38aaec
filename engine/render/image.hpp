// Image: CPU-side RGBA8 pixels (textures, font atlases, screenshots). PNG/JPEG/WebP in, PNG out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/color.hpp"

namespace velkstra {

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color(0, 0, 0, 0));

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    // Row-major RGBA8, top row first.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }

    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);
    void fill(Color c);

    // nullopt with the reason in `error` ("absent", "too_large", "invalid_data").
    static std::optional<Image> load(const std::filesystem::path& path, std::string* error = nullptr);
    static std::optional<Image> decode(const std::string& bytes, std::string* error = nullptr);
    bool save_png(const std::filesystem::path& path) const;
    std::string encode_png() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace velkstra
