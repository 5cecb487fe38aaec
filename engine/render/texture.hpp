// Texture2D: an image the backend uploads on first use and again whenever `revision` grows.
// Shared by the 3D materials, the canvas and the font atlas; a null backend never uploads.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/object.hpp"
#include "engine/render/image.hpp"

namespace velkstra {

class Texture2D : public Object {
public:
    enum class Filter { Nearest, Linear, LinearMipmap };
    enum class Repeat { Clamp, Repeat, Mirror };

    Texture2D() = default;
    explicit Texture2D(Image image) : image_(std::move(image)) {}

    const Image& image() const { return image_; }
    // Edits must be followed by mark_changed() so the backend re-uploads.
    Image& edit_image() { return image_; }
    void set_image(Image image) { image_ = std::move(image); mark_changed(); }
    void mark_changed() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

    // A texture from a PNG, JPEG or WebP file; null with the reason in `error` (see Image::load).
    static std::shared_ptr<Texture2D> load(const std::filesystem::path& path, std::string* error = nullptr) {
        std::optional<Image> image = Image::load(path, error);
        return image ? std::make_shared<Texture2D>(std::move(*image)) : nullptr;
    }

    // The picture's size in pixels. A render target has no image: it reports its viewport's size.
    virtual int width() const { return image_.width(); }
    virtual int height() const { return image_.height(); }

    Filter filter = Filter::LinearMipmap;
    Repeat repeat = Repeat::Repeat;

    // Textures drawn by the renderer itself (a SubViewport's colour target) set this; the
    // backend then binds its own GPU texture instead of uploading the image.
    std::uint64_t render_target_id = 0;

private:
    Image image_;
    std::uint64_t revision_ = 1;
};

using TextureRef = std::shared_ptr<Texture2D>;

}  // namespace velkstra
