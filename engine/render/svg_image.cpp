/*
 * Rasterises an SVG from a file or from memory into an RGBA image. Both entry points check the
 * size, parse the document into a librsvg handle and pass it to finish, which releases it once
 * render has drawn it through a cairo surface. A failure at any of these steps gives nullopt and a
 * short code, written only if the caller passed a string for it.
 */
#include "engine/render/svg_image.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <system_error>

namespace velkstra::svg {
namespace {

// Longest side in pixels. At 8192 x 8192 the surface takes 256 MiB at 4 bytes a pixel, the Image
// as much again, and the int offsets in render still fit.
constexpr int MAX_SIDE = 8192;

void fail(std::string* error, const char* reason) {
    if (error) *error = reason;
}

std::optional<Image> render(RsvgHandle* handle, int width, int height, std::string* error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo returns an error surface rather than null, so the status is what tells, and even that
    // surface is destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        fail(error, "too_large");
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* gerror = nullptr;
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    if (gerror) g_error_free(gerror);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    std::optional<Image> out;
    if (drawn) {
        Image image(width, height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Cairo may pad its rows, so the source steps by stride while the Image is packed at width
        // * 4.
        const int stride = cairo_image_surface_get_stride(surface);
        auto& pixels = image.pixels();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Cairo holds premultiplied BGRA words in native (little-endian) order.
                const unsigned char* p = data + y * stride + x * 4;
                const unsigned a = p[3];
                std::uint8_t* q = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128
                // gives (16320 + 64) / 128 = 128. Alpha 0 yields 0 instead of a division by zero.
                auto straight = [a](unsigned c) { return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255u + a / 2) / a) : 0u); };
                q[0] = straight(p[2]);
                q[1] = straight(p[1]);
                q[2] = straight(p[0]);
                q[3] = static_cast<std::uint8_t>(a);
            }
        }
        out = std::move(image);
    } else {
        fail(error, "invalid_data");
    }
    cairo_surface_destroy(surface);
    return out;
}

// Takes over both the handle and the error; a null handle means that the parse failed.
std::optional<Image> finish(RsvgHandle* handle, GError* gerror, int width, int height, std::string* error) {
    if (!handle) {
        if (gerror) g_error_free(gerror);
        fail(error, "invalid_data");
        return std::nullopt;
    }
    std::optional<Image> out = render(handle, width, height, error);
    g_object_unref(handle);
    return out;
}

// Zero and negative sides also report "too_large". It runs before parsing, so a refusal leaves no
// handle to release.
bool sized(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
        fail(error, "too_large");
        return false;
    }
    return true;
}

}  // namespace

std::optional<Image> rasterise(const std::filesystem::path& path, int width, int height, std::string* error) {
    std::error_code ec;
    // The error_code overload does not throw; a directory or a path that cannot be examined counts
    // as "absent" too.
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, "absent");
        return std::nullopt;
    }
    if (!sized(width, height, error)) return std::nullopt;
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
    return finish(handle, gerror, width, height, error);
}

std::optional<Image> rasterise_text(const std::string& document, int width, int height, std::string* error) {
    if (!sized(width, height, error)) return std::nullopt;
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), &gerror);
    return finish(handle, gerror, width, height, error);
}

}  // namespace velkstra::svg
