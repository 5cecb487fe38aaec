/*
 * Cuts rectangles out of decoded pictures and shows them on top of buttons. A key is looked up by
 * `atlas`, whose region goes to `region_of`; that copies the pixels out of the cached picture into
 * a fresh texture. `decorate` hangs the texture on the button as a child and recolours that child
 * from the button's own signals.
 */
#include "game/screens/reference_art.hpp"

#include <cmath>
#include <map>
#include <optional>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/texture_rect.hpp"

namespace velkstra::game::reference_art {
namespace {

const Image* picture(std::string_view path) {
    // A failed load is cached too, as an empty optional, so a missing picture is not looked for
    // again. Map entries do not move, so the returned pointer stays valid as others are added.
    static std::map<std::string, std::optional<Image>, std::less<>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(std::string(path), Image::load(files::asset_path(path))).first;
    return it->second ? &*it->second : nullptr;
}

const Color WARM(1.08f, 1.02f, 0.9f);

}  // namespace

TextureRef region_of(std::string_view path, const Rect2& area) {
    const Image* source = picture(path);
    if (!source) return nullptr;
    const int x0 = static_cast<int>(std::lround(area.position.x)), y0 = static_cast<int>(std::lround(area.position.y));
    const int w = static_cast<int>(std::lround(area.size.x)), h = static_cast<int>(std::lround(area.size.y));
    // The pause region ends at 62 + 308 = 370 and 892 + 89 = 981, so a picture under 370 x 981
    // pixels gives null.
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > source->width() || y0 + h > source->height()) return nullptr;
    Image cut(w, h);
    const auto& from = source->pixels();
    auto& to = cut.pixels();
    for (int y = 0; y < h; ++y) {
        const std::size_t src = (static_cast<std::size_t>(y0 + y) * source->width() + x0) * 4;
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(src), from.begin() + static_cast<std::ptrdiff_t>(src + w * 4),
                  to.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w * 4));
    }
    auto texture = std::make_shared<Texture2D>(std::move(cut));
    texture->repeat = Texture2D::Repeat::Clamp;
    texture->filter = Texture2D::Filter::Linear;
    return texture;
}

TextureRef atlas(std::string_view key) {
    for (const Region& r : REGIONS)
        if (key == r.key) return region_of(r.picture, r.area);
    return nullptr;
}

void decorate(Button& button, std::string_view key) {
    button.set_text("");
    auto* art = button.emplace_child<TextureRect>("ReferenceArt");
    art->set_texture(atlas(key));
    art->stretch_mode = TextureRect::Stretch::Scale;
    art->ignore_texture_size = true;
    art->mouse_filter = MouseFilter::Ignore;
    art->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The signal handlers hold a handle, not the raw pointer, so a signal coming after the picture
    // is gone does nothing.
    const Handle<TextureRect> picture_handle(art);
    auto tint = [picture_handle](Color c) {
        if (TextureRect* p = picture_handle.get()) p->self_modulate = c;
    };
    button.button_down.connect(art, [tint] { tint(Color(HELD_GREY, HELD_GREY, HELD_GREY)); });
    button.button_up.connect(art, [tint] { tint(Color(1, 1, 1)); });
    button.focus_entered.connect(art, [tint] { tint(WARM); });
    button.focus_exited.connect(art, [tint] { tint(Color(1, 1, 1)); });
}

}  // namespace velkstra::game::reference_art
