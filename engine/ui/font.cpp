#include "engine/ui/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra {
namespace {

constexpr int PAGE_SIZE = 1024;
constexpr std::size_t SHAPE_CACHE_LIMIT = 4096;
constexpr std::uintmax_t FONT_FILE_LIMIT = 32u << 20;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

}  // namespace

struct Font::Impl {
    std::string bytes;  // FreeType and HarfBuzz read the file from here
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hb_face = nullptr;
    mutable std::map<int, hb_font_t*> hb_fonts;
    mutable std::unordered_map<std::uint64_t, AtlasGlyph> glyphs;
    mutable std::unordered_map<std::string, ShapedText> shapes;
    mutable int pen_x = 0, pen_y = 0, row_height = 0;
    mutable int current_size = 0;

    ~Impl() {
        for (auto& [size, f] : hb_fonts) hb_font_destroy(f);
        if (hb_face) hb_face_destroy(hb_face);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
    }

    hb_font_t* font_at(int size) const {
        auto it = hb_fonts.find(size);
        if (it != hb_fonts.end()) return it->second;
        hb_font_t* f = hb_font_create(hb_face);
        hb_font_set_scale(f, size * 64, size * 64);
        hb_fonts.emplace(size, f);
        return f;
    }

    void set_size(int size) const {
        if (current_size == size) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        current_size = size;
    }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

FontRef Font::load(const std::filesystem::path& path, std::string* error) {
    auto set_error = [&](const char* why) {
        if (error) *error = why;
        return FontRef();
    };
    if (!library()) return set_error("invalid_font");
    auto read = files::read_file(path, FONT_FILE_LIMIT);
    if (!read.ok()) return set_error(read.status == files::ReadStatus::Absent ? "absent" : "invalid_font");
    FontRef font(new Font());
    Impl& d = *font->impl_;
    d.bytes = std::move(read.bytes);
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(d.bytes.data()), static_cast<FT_Long>(d.bytes.size()),
                           0, &d.face) != 0) {
        d.face = nullptr;
        return set_error("invalid_font");
    }
    d.blob = hb_blob_create(d.bytes.data(), static_cast<unsigned>(d.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    d.hb_face = hb_face_create(d.blob, 0);
    if (hb_face_get_glyph_count(d.hb_face) == 0) return set_error("invalid_font");
    font->path_ = path.string();
    return font;
}

FontRef Font::load_asset(std::string_view relative) {
    static std::map<std::string, FontRef, std::less<>> cache;
    if (auto it = cache.find(relative); it != cache.end()) return it->second;
    std::string error;
    FontRef f = load(files::asset_path(relative), &error);
    if (!f) log::warning("font " + std::string(relative) + ": " + error);
    cache.emplace(std::string(relative), f);
    return f;
}

FontRef Font::default_font() { return load_asset("fonts/Inter-Regular.otf"); }

void Font::add_fallback(FontRef font) {
    if (font && font.get() != this) fallbacks_.push_back(std::move(font));
}

bool Font::has_glyph(char32_t cp) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(impl_->font_at(16), cp, &g) && g != 0;
}

float Font::ascent(int size) const {
    hb_font_extents_t e{};
    hb_font_get_h_extents(impl_->font_at(size), &e);
    return static_cast<float>(e.ascender) / 64.0f;
}

float Font::descent(int size) const {
    hb_font_extents_t e{};
    hb_font_get_h_extents(impl_->font_at(size), &e);
    return static_cast<float>(-e.descender) / 64.0f;
}

const ShapedText& Font::shape(std::string_view text, int size) const {
    size = std::clamp(size, 1, 512);
    std::string key = std::to_string(size);
    key += '\0';
    key.append(text);
    auto& cache = impl_->shapes;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= SHAPE_CACHE_LIMIT) cache.clear();

    // The chain of faces: this one, its fallbacks, then the body font.
    std::vector<const Font*> chain{this};
    for (const auto& f : fallbacks_) chain.push_back(f.get());
    const FontRef body = default_font();
    if (body && std::find(chain.begin(), chain.end(), body.get()) == chain.end()) chain.push_back(body.get());

    const auto cps = utf8::decode(text);
    std::vector<int> face_of(cps.size(), 0);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i].value;
        const bool neutral = c == ' ' || c == 0x00A0 || c == 0x202F || c == '\t';
        if (neutral && i > 0) { face_of[i] = face_of[i - 1]; continue; }
        int chosen = 0;
        for (std::size_t k = 0; k < chain.size(); ++k)
            if (chain[k]->has_glyph(c)) { chosen = static_cast<int>(k); break; }
        face_of[i] = chosen;
    }

    ShapedText out;
    float pen = 0.0f;
    std::size_t i = 0;
    while (i < cps.size()) {
        std::size_t j = i;
        while (j < cps.size() && face_of[j] == face_of[i]) ++j;
        const Font* face = chain[static_cast<std::size_t>(face_of[i])];
        const std::uint32_t start = cps[i].offset;
        const std::uint32_t end = j < cps.size() ? cps[j].offset : static_cast<std::uint32_t>(text.size());
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), start, static_cast<int>(end - start));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face->impl_->font_at(size), buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph sg;
            sg.face = face;
            sg.glyph = info[g].codepoint;  // a glyph index after shaping
            sg.cluster = info[g].cluster;
            sg.x = pen + static_cast<float>(pos[g].x_offset) / 64.0f;
            sg.y_offset = -static_cast<float>(pos[g].y_offset) / 64.0f;
            sg.advance = static_cast<float>(pos[g].x_advance) / 64.0f;
            pen += sg.advance;
            out.glyphs.push_back(sg);
        }
        hb_buffer_destroy(buf);
        i = j;
    }
    out.width = pen;
    return cache.emplace(std::move(key), std::move(out)).first->second;
}

const Font::AtlasGlyph& Font::atlas_glyph(std::uint32_t glyph, int size) const {
    size = std::clamp(size, 1, 512);
    const std::uint64_t key = (static_cast<std::uint64_t>(size) << 32) | glyph;
    auto& cache = impl_->glyphs;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    AtlasGlyph g;
    Impl& d = *impl_;
    d.set_size(size);
    if (FT_Load_Glyph(d.face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_Bitmap& bm = d.face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (w > 0 && h > 0 && w + 2 <= PAGE_SIZE && h + 2 <= PAGE_SIZE && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            if (pages_.empty() || d.pen_x + w + 1 > PAGE_SIZE) {
                d.pen_x = 1;
                d.pen_y += d.row_height + 1;
                d.row_height = 0;
            }
            if (pages_.empty() || d.pen_y + h + 1 > PAGE_SIZE) {
                auto page = std::make_shared<Texture2D>(Image(PAGE_SIZE, PAGE_SIZE, Color(0, 0, 0, 0)));
                page->filter = Texture2D::Filter::Linear;
                page->repeat = Texture2D::Repeat::Clamp;
                pages_.push_back(std::move(page));
                d.pen_x = 1;
                d.pen_y = 1;
                d.row_height = 0;
            }
            Texture2D& page = *pages_.back();
            auto& px = page.edit_image().pixels();
            for (int y = 0; y < h; ++y) {
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                for (int x = 0; x < w; ++x) {
                    const std::size_t o = (static_cast<std::size_t>(d.pen_y + y) * PAGE_SIZE + static_cast<std::size_t>(d.pen_x + x)) * 4;
                    px[o] = px[o + 1] = px[o + 2] = px[o + 3] = row[x];
                }
            }
            page.mark_changed();
            g.page = static_cast<int>(pages_.size()) - 1;
            g.source = Rect2(static_cast<float>(d.pen_x), static_cast<float>(d.pen_y), static_cast<float>(w), static_cast<float>(h));
            g.bearing = Vector2(static_cast<float>(d.face->glyph->bitmap_left), -static_cast<float>(d.face->glyph->bitmap_top));
            d.pen_x += w + 1;
            d.row_height = std::max(d.row_height, h);
        }
    }
    return cache.emplace(key, g).first->second;
}

float Font::draw(CanvasDrawList& list, Vector2 baseline, std::string_view text, int size, const Color& color) const {
    const ShapedText& shaped = shape(text, size);
    // Pixel-aligned pen positions keep small text crisp.
    const float bx = std::round(baseline.x), by = std::round(baseline.y);
    for (const ShapedGlyph& sg : shaped.glyphs) {
        const AtlasGlyph& g = sg.face->atlas_glyph(sg.glyph, size);
        if (g.page < 0) continue;
        const Vector2 p(std::round(bx + sg.x) + g.bearing.x, by + sg.y_offset + g.bearing.y);
        list.add_texture_rect(sg.face->pages_[static_cast<std::size_t>(g.page)], Rect2(p, g.source.size), color, g.source, true);
    }
    return shaped.width;
}

}  // namespace velkstra
