#include "engine/render/image.hpp"

#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <webp/decode.h>

#include "engine/core/files.hpp"

namespace velkstra {
namespace {

std::uint8_t to_byte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Image::Image(int width, int height, Color fill_color)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    fill(fill_color);
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return Color::from_rgba8(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]);
}

void Image::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    pixels_[i] = to_byte(c.r);
    pixels_[i + 1] = to_byte(c.g);
    pixels_[i + 2] = to_byte(c.b);
    pixels_[i + 3] = to_byte(c.a);
}

void Image::fill(Color c) {
    const std::uint8_t px[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::copy(px, px + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::optional<Image> Image::decode(const std::string& bytes, std::string* error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    Image img;
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
        int w = 0, h = 0;
        std::uint8_t* out = WebPDecodeRGBA(data, bytes.size(), &w, &h);
        if (!out) {
            if (error) *error = "invalid_data";
            return std::nullopt;
        }
        img.width_ = w;
        img.height_ = h;
        img.pixels_.assign(out, out + static_cast<std::size_t>(w) * h * 4);
        WebPFree(out);
        return img;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* out = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!out) {
        if (error) *error = "invalid_data";
        return std::nullopt;
    }
    img.width_ = w;
    img.height_ = h;
    img.pixels_.assign(out, out + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(out);
    return img;
}

std::optional<Image> Image::load(const std::filesystem::path& path, std::string* error) {
    const auto read = files::read_file(path, 64u << 20);
    if (!read.ok()) {
        if (error) *error = files::read_status_word(read.status);
        return std::nullopt;
    }
    return decode(read.bytes, error);
}

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    stbi_write_png_to_func(append_bytes, &out, width_, height_, 4, pixels_.data(), width_ * 4);
    return out;
}

bool Image::save_png(const std::filesystem::path& path) const {
    const std::string png = encode_png();
    return !png.empty() && files::write_file(path, png);
}

}  // namespace velkstra
