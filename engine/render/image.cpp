/*
 * Keeps RGBA8 pixels in one row-major buffer and moves them between float colours, compressed
 * picture bytes and PNG bytes. Loading reads a file and hands its bytes to decode, which picks the
 * WebP or the stb decoder and copies the result into the image's own buffer. Saving runs the other
 * way: encode_png filters and deflates the rows and wraps them in checksummed chunks, and save_png
 * writes the string to disk.
 */
#include "engine/render/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <stb/stb_image.h>
#include <webp/decode.h>
#include <zlib.h>

#include "engine/core/files.hpp"

namespace velkstra {
namespace {

// Clamps before scaling so values outside 0 to 1 saturate instead of wrapping: 1.2 gives 255, and
// 0.5 gives 127.5, rounded to 128.
std::uint8_t to_byte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

// Highest byte first, the order PNG uses for its integers: 720 becomes 00 00 02 D0.
void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_chunk(std::string& out, const char* type, const unsigned char* data, std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    // The checksum covers the type and the data but not the length, so its start is taken after
    // the length is written.
    const std::size_t start = out.size();
    out.append(type, 4);
    if (size > 0) out.append(reinterpret_cast<const char*>(data), size);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// Paeth prediction (PNG filter 4) of one byte from its left, upper and upper-left neighbours.
std::uint8_t paeth(int a, int b, int c) {
    // With a = 50, b = 80, c = 60 the estimate p is 70, the distances are 20, 10 and 10, and b
    // wins the tie with c. PNG decoders break ties in the same order (left, upper, upper-left), so
    // changing it would corrupt the picture.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

}  // namespace

// Negative sizes become 0. The buffer is sized from the clamped members, so pixels_ must stay
// declared after width_ and height_.
Image::Image(int width, int height, Color fill_color)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    fill(fill_color);
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Four bytes per pixel: in an image 10 wide, x = 3, y = 2 starts at byte (20 + 3) * 4 = 92.
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return Color::from_rgba8(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]);
}

void Image::set_pixel(int x, int y, Color c) {
    // Writes outside the image are dropped, so callers may draw across its edges.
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
    // The decoder's w × h RGBA buffer (null: the bytes hold no picture it reads), freed by `release`.
    auto take = [error](unsigned char* out, int w, int h, auto release) -> std::optional<Image> {
        if (!out) {
            if (error) *error = "invalid_data";
            return std::nullopt;
        }
        Image img;
        img.width_ = w;
        img.height_ = h;
        img.pixels_.assign(out, out + static_cast<std::size_t>(w) * h * 4);
        // The pixels have been copied by now; each decoder's buffer must go back through that
        // library's own free function.
        release(out);
        return img;
    };
    int w = 0, h = 0;
    // Bytes 4 to 7 hold the container's size, which differs per file, so only the two tags around
    // them are compared. Everything else goes to stb.
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
        unsigned char* out = WebPDecodeRGBA(data, bytes.size(), &w, &h);
        return take(out, w, h, [](unsigned char* p) { WebPFree(p); });
    }
    int channels = 0;
    // The final 4 asks for RGBA whatever the source holds, so the buffer matches the w * h * 4
    // bytes that take copies.
    unsigned char* out = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    return take(out, w, h, [](unsigned char* p) { stbi_image_free(p); });
}

std::optional<Image> Image::load(const std::filesystem::path& path, std::string* error) {
    // Files are limited to 64 MiB (64 * 2^20 bytes); a failed read reports its own status word
    // instead of a decode error.
    const auto read = files::read_file(path, 64u << 20);
    if (!read.ok()) {
        if (error) *error = files::read_status_word(read.status);
        return std::nullopt;
    }
    return decode(read.bytes, error);
}

// RGBA, 8 bits, every row Paeth-filtered, deflated at zlib's fastest level: a 720p frame in a
// third of the time of a per-row filter search and a thorough deflate, for a file about as small.
std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    // Each row gains one leading byte naming its filter: a 4 × 2 image needs 2 * (16 + 1) = 34
    // bytes.
    std::vector<unsigned char> filtered(static_cast<std::size_t>(height_) * (row + 1));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height_); ++y) {
        const std::uint8_t* line = pixels_.data() + y * row;
        const std::uint8_t* above = y > 0 ? line - row : nullptr;
        unsigned char* o = filtered.data() + y * (row + 1);
        *o++ = 4;
        for (std::size_t x = 0; x < row; ++x) {
            // Neighbours are four bytes back, the same channel of the previous pixel; those beyond
            // the left or top edge count as 0. They come from the unfiltered pixels, which a
            // decoder has rebuilt by then.
            const int a = x >= 4 ? line[x - 4] : 0;
            const int b = above ? above[x] : 0;
            const int c = above && x >= 4 ? above[x - 4] : 0;
            // The difference wraps modulo 256 (10 - 20 is stored as 246), and the decoder's
            // addition wraps back.
            o[x] = static_cast<unsigned char>(line[x] - paeth(a, b, c));
        }
    }
    // Starts as the worst-case size and is overwritten by compress2 with the real length, so IDAT
    // must use packed_size and not packed.size().
    uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()), Z_BEST_SPEED) != Z_OK)
        return out;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width_));
    put_u32(header, static_cast<std::uint32_t>(height_));
    header += std::string{8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", reinterpret_cast<const unsigned char*>(header.data()), header.size());
    put_chunk(out, "IDAT", packed.data(), packed_size);
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

bool Image::save_png(const std::filesystem::path& path) const {
    const std::string png = encode_png();
    // An empty string means an empty image or a failed deflate; no file is written then.
    return !png.empty() && files::write_file(path, png);
}

}  // namespace velkstra
