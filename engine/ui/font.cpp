/*
 * Turns UTF-8 text into positioned glyphs with HarfBuzz, renders those glyphs with FreeType into
 * texture pages, and draws them as textured rectangles. Drawing a line first shapes it, choosing a
 * face for each character and adding up advances, then asks each glyph's own face for its atlas
 * picture. Shaped texts and rendered glyphs are cached per font and size, so repeated frames
 * mostly do lookups. The caches, the atlas pen and FreeType's current size change inside const
 * methods without a lock. A reference to a shaped text lasts only until its cache is emptied.
 */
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
#include "engine/ui/font_fallback.hpp"
#include "engine/ui/text_runs.hpp"

namespace velkstra {
namespace {

constexpr int PAGE_SIZE = 1024;
// Shaped texts kept per font. On reaching this count the whole cache is emptied, with no tracking
// of which entries are still in use.
constexpr std::size_t SHAPE_CACHE_LIMIT = 4096;
constexpr std::uintmax_t FONT_FILE_LIMIT = 32u << 20;

// Starts FreeType on the first call and keeps the result, even a failed one: the handle then stays
// null and every load reports an invalid font. It is never released, so faces can still be closed
// late in the process.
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
    // Must not change or move once the face and blob exist, as both keep pointers into it.
    std::string bytes;  // FreeType and HarfBuzz read the file from here
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hb_face = nullptr;
    mutable std::map<int, hb_font_t*> hb_fonts;
    mutable std::unordered_map<std::uint64_t, AtlasGlyph> glyphs;
    mutable std::unordered_map<std::string, ShapedText> shapes;
    mutable int pen_x = 0, pen_y = 0, row_height = 0;
    mutable int current_size = 0;
    mutable float bitmap_scale = 1.0f;  // pixel size over the chosen strike's, for faces of bitmaps only

    // Releases users before what they use: sized fonts, then the HarfBuzz face, then its blob. The
    // file's bytes are a member, so they outlive this body and are still there when FreeType
    // closes its face.
    ~Impl() {
        for (auto& [size, f] : hb_fonts) hb_font_destroy(f);
        if (hb_face) hb_face_destroy(hb_face);
        if (blob) hb_blob_destroy(blob);
        if (face) FT_Done_Face(face);
    }

    // Creates one HarfBuzz font per pixel size and keeps it. The scale of size * 64 makes HarfBuzz
    // answer in 1/64 pixel, which is why callers divide metrics and advances by 64.
    hb_font_t* font_at(int size) const {
        auto it = hb_fonts.find(size);
        if (it != hb_fonts.end()) return it->second;
        hb_font_t* f = hb_font_create(hb_face);
        hb_font_set_scale(f, size * 64, size * 64);
        hb_fonts.emplace(size, f);
        return f;
    }

    // Selects the FreeType size for the next glyph load, skipping the work when it is already set.
    // With strikes of 20, 40 and 96 pixels and a size of 32, the 40 strike is chosen and
    // bitmap_scale becomes 32 / 40 = 0.8.
    void set_size(int size) const {
        if (current_size == size) return;
        current_size = size;
        if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
            bitmap_scale = 1.0f;
            return;
        }
        // A face of bitmap strikes (colour emoji) has fixed sizes only: take the smallest strike
        // at least as large as asked (else the largest) and scale its bitmaps down to the size.
        const FT_Pos want = static_cast<FT_Pos>(size) * 64;
        int best = -1, largest = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const FT_Pos ppem = face->available_sizes[i].y_ppem;
            if (ppem > face->available_sizes[largest].y_ppem) largest = i;
            if (ppem >= want && (best < 0 || ppem < face->available_sizes[best].y_ppem)) best = i;
        }
        if (best < 0) best = largest;
        FT_Select_Size(face, best);
        const float ppem = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
        bitmap_scale = ppem > 0.0f ? static_cast<float>(size) / ppem : 1.0f;
    }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

// On failure returns null and, if asked, a reason: "absent" for a missing file, "invalid_font" for
// the rest. `error` is left untouched on success. An early return drops the half-built font, whose
// Impl releases whatever was already opened.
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
    // The bytes go to their final home before any pointer to them is taken.
    d.bytes = std::move(read.bytes);
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(d.bytes.data()), static_cast<FT_Long>(d.bytes.size()),
                           0, &d.face) != 0) {
        d.face = nullptr;
        return set_error("invalid_font");
    }
    d.blob = hb_blob_create(d.bytes.data(), static_cast<unsigned>(d.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    d.hb_face = hb_face_create(d.blob, 0);
    // HarfBuzz reports unreadable data as an empty face rather than an error, so the glyph count
    // is the test.
    if (hb_face_get_glyph_count(d.hb_face) == 0) return set_error("invalid_font");
    font->path_ = path.string();
    return font;
}

// Loads each asset once and shares it for the life of the process. A failure is cached as null
// too, so a missing font is warned about once and not read again on later calls.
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
    // A font in its own fallback list would hold a shared pointer to itself and never be freed.
    if (font && font.get() != this) fallbacks_.push_back(std::move(font));
}

// Replaces the standard script chain for this font. Passing null turns script fallback off, which
// differs from never calling this. Cached shapes hold faces picked through the old chain, so they
// are dropped, and references returned by shape() end here.
void Font::set_script_fallbacks(std::shared_ptr<FallbackChain> chain) {
    script_fallbacks_ = std::move(chain);
    script_fallbacks_set_ = true;
    impl_->shapes.clear();
}

// Glyph 0 is the face's missing-character box, so it counts as not covered. Coverage does not
// depend on size; 16 merely picks a sized font to ask.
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
    // HarfBuzz gives the descender as negative below the baseline; the sign is flipped so callers
    // get a positive distance.
    return static_cast<float>(-e.descender) / 64.0f;
}

namespace {

// Characters that belong to the one before them whatever face covers them: combining marks,
// joiners, variation selectors, emoji skin tones and tag letters, the keycap.
bool joins_previous(char32_t c) {
    // Combining marks start at U+0300, so plain Latin text leaves here without a Unicode lookup.
    if (c < 0x0300) return false;
    if (c == 0x200C || c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c) == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK;
}

bool is_space(char32_t c) { return c == ' ' || c == 0x00A0 || c == 0x202F || c == '\t'; }

// The lines of a text, split at every "\n" (an empty line stays a line).
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) return lines;
        start = nl + 1;
    }
}

}  // namespace

// Shapes one line; callers split at newlines first. It picks a face per character, groups
// characters into runs, shapes each run and lays the runs end to end. The result lives in the
// cache, so a caller must not hold the reference across another shape() call, which may empty it.
const ShapedText& Font::shape(std::string_view text, int size) const {
    size = std::clamp(size, 1, 512);
    std::string key = std::to_string(size);
    // The separator keeps keys distinct: without it, size 1 with "2a" and size 12 with "a" would
    // both give "12a".
    key += '\0';
    key.append(text);
    auto& cache = impl_->shapes;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= SHAPE_CACHE_LIMIT) cache.clear();

    // The chain of faces: this one, its fallbacks, then the body font; faces of the script
    // chain join it as characters need them.
    std::vector<const Font*> chain{this};
    for (const auto& f : fallbacks_) chain.push_back(f.get());
    const FontRef body = default_font();
    if (body && std::find(chain.begin(), chain.end(), body.get()) == chain.end()) chain.push_back(body.get());
    // Faces appended later by index_of lie past this count. The search below stops here, so a
    // script face pulled in for one character is not tried out of turn for the next.
    const std::size_t own_faces = chain.size();
    const FallbackChain* scripts = script_fallbacks_set_ ? script_fallbacks_.get() : FallbackChain::standard().get();
    auto index_of = [&](const Font* face) {
        const auto it = std::find(chain.begin(), chain.end(), face);
        if (it != chain.end()) return static_cast<int>(it - chain.begin());
        chain.push_back(face);
        return static_cast<int>(chain.size()) - 1;
    };

    const auto cps = utf8::decode(text);
    std::vector<int> face_of(cps.size(), 0);
    bool own_face = true;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i].value;
        // A mark must share its base's face, or the two would land in different runs and could not
        // combine. A mark that opens the text has no base and is looked up like any other
        // character.
        if (i > 0 && joins_previous(c)) { face_of[i] = face_of[i - 1]; continue; }
        // Staying in the previous face keeps words of a fallback script in one run instead of
        // breaking it at each space.
        if (i > 0 && is_space(c) && chain[static_cast<std::size_t>(face_of[i - 1])]->has_glyph(c)) {
            face_of[i] = face_of[i - 1];
            continue;
        }
        // A variation selector after the character states which look is wanted. U+2764 followed by
        // U+FE0F asks the emoji face first, even when this font has its own heart.
        const char32_t next = i + 1 < cps.size() ? cps[i + 1].value : 0;
        const auto presentation = next == 0xFE0F ? FallbackChain::Presentation::Emoji
                                : next == 0xFE0E ? FallbackChain::Presentation::Text
                                                 : FallbackChain::Presentation::Default;
        int chosen = -1;
        if (presentation == FallbackChain::Presentation::Emoji && scripts)
            if (const Font* emoji = scripts->emoji_face_for(c)) chosen = index_of(emoji);
        for (std::size_t k = 0; chosen < 0 && k < own_faces; ++k)
            if (chain[k]->has_glyph(c)) chosen = static_cast<int>(k);
        if (chosen < 0 && scripts)
            if (const Font* face = scripts->face_for(c, presentation)) chosen = index_of(face);
        face_of[i] = chosen < 0 ? 0 : chosen;  // nobody has it: this face's box
        if (face_of[i] != 0) own_face = false;
    }
    // This face alone with no right-to-left letter: one run, shaped as it always was.
    const bool simple = own_face && !text_runs::has_rtl(cps);

    std::vector<text_runs::Run> runs;
    if (simple) {
        // An empty text gets no run, so its shape has no glyphs and zero width.
        if (!cps.empty()) runs.push_back(text_runs::Run{0, cps.size(), 0, 0, false, 0});
    } else {
        runs = text_runs::itemize(cps, face_of);
    }

    ShapedText out;
    out.glyphs.reserve(cps.size());
    out.runs.reserve(runs.size());
    // One buffer for every shaping (main thread only): its arrays are allocated once.
    static hb_buffer_t* const buf = hb_buffer_create();
    float pen = 0.0f;
    for (const text_runs::Run& run : runs) {
        const Font* face = chain[static_cast<std::size_t>(run.face)];
        const std::uint32_t start = cps[run.first].offset;
        // `last` is one past the run's final character, so the run ends where that next character
        // starts, or at the end of the text.
        const std::uint32_t end = run.last < cps.size() ? cps[run.last].offset : static_cast<std::uint32_t>(text.size());
        hb_buffer_clear_contents(buf);
        // The whole text is passed with the run as a window, so HarfBuzz sees the neighbouring
        // letters when choosing joined forms. Cluster values are therefore byte offsets into the
        // full text, not into the run.
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), start, static_cast<int>(end - start));
        if (!simple) {
            hb_buffer_set_direction(buf, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            if (run.script != HB_SCRIPT_COMMON) hb_buffer_set_script(buf, static_cast<hb_script_t>(run.script));
        }
        // Fills in only what is still unset, so it must follow the explicit direction and script.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face->impl_->font_at(size), buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        TextRun shown{face, start, end, run.rtl, pen, 0.0f};
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph sg;
            sg.face = face;
            sg.glyph = info[g].codepoint;  // a glyph index after shaping
            sg.cluster = info[g].cluster;
            // The offset shifts this glyph alone; only the advance moves the pen. HarfBuzz's y
            // grows upwards and the canvas's downwards, hence the minus on the next line.
            sg.x = pen + static_cast<float>(pos[g].x_offset) / 64.0f;
            sg.y_offset = -static_cast<float>(pos[g].y_offset) / 64.0f;
            sg.advance = static_cast<float>(pos[g].x_advance) / 64.0f;
            pen += sg.advance;
            out.glyphs.push_back(sg);
        }
        shown.width = pen - shown.x;
        out.runs.push_back(shown);
    }
    out.width = pen;
    return cache.emplace(std::move(key), std::move(out)).first->second;
}

// Returns the glyph's place in this face's atlas, rendering it on first use. Glyphs that fail to
// load, have an unsupported pixel format, are empty or are too large are cached as well, so they
// are not tried again.
const Font::AtlasGlyph& Font::atlas_glyph(std::uint32_t glyph, int size) const {
    size = std::clamp(size, 1, 512);
    // Size in the upper 32 bits and glyph index in the lower 32, so no two pairs share a key.
    const std::uint64_t key = (static_cast<std::uint64_t>(size) << 32) | glyph;
    auto& cache = impl_->glyphs;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    AtlasGlyph g;
    Impl& d = *impl_;
    d.set_size(size);
    const bool colour_face = FT_HAS_COLOR(d.face);
    const FT_Int32 flags = colour_face ? FT_LOAD_COLOR | FT_LOAD_RENDER : FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Glyph(d.face, glyph, flags) != 0) return cache.emplace(key, g).first->second;

    const FT_Bitmap& bm = d.face->glyph->bitmap;
    // Decided per bitmap, since a colour face can also hold plain grey glyphs.
    const bool colour = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (!colour && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return cache.emplace(key, g).first->second;
    const int bw = static_cast<int>(bm.width), bh = static_cast<int>(bm.rows);
    const float scale = d.bitmap_scale;
    const int w = scale == 1.0f ? bw : std::max(1, static_cast<int>(std::lround(bw * scale)));
    const int h = scale == 1.0f ? bh : std::max(1, static_cast<int>(std::lround(bh * scale)));
    // The unscaled size is tested too, because the scaled one is raised to at least 1 and would
    // hide an empty bitmap such as a space. The 2 leaves a one-pixel margin on both sides of the
    // page.
    if (bw <= 0 || bh <= 0 || w + 2 > PAGE_SIZE || h + 2 > PAGE_SIZE) return cache.emplace(key, g).first->second;

    // Glyphs fill rows from left to right. With pen_x at 1000, a glyph 30 wide would end at 1031,
    // past 1024, so a new row starts; from pen_y 1 and a row height of 20 it begins at 22. The
    // spare pixel keeps linear filtering from picking up a neighbour.
    if (pages_.empty() || d.pen_x + w + 1 > PAGE_SIZE) {
        d.pen_x = 1;
        d.pen_y += d.row_height + 1;
        d.row_height = 0;
    }
    // Earlier pages stay as they are, so page indices already cached remain valid.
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
        // Each target pixel averages the bitmap pixels it covers (one of them when not scaled).
        const int y0 = std::min(bh - 1, static_cast<int>(static_cast<float>(y) / scale));
        // At scale 0.5, target row 3 covers bitmap rows 6 and 7. The limits keep the range inside
        // the bitmap and at least one row tall, so the divisor below is never zero; columns work
        // the same way.
        const int y1 = std::max(y0 + 1, std::min(bh, static_cast<int>(static_cast<float>(y + 1) / scale)));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(bw - 1, static_cast<int>(static_cast<float>(x) / scale));
            const int x1 = std::max(x0 + 1, std::min(bw, static_cast<int>(static_cast<float>(x + 1) / scale)));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                // Rows are stepped by the pitch, as FreeType may pad them beyond the visible
                // width.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
                for (int sx = x0; sx < x1; ++sx) {
                    if (colour) {
                        const unsigned char* p = row + sx * 4;  // premultiplied B, G, R, A
                        sum[0] += p[2], sum[1] += p[1], sum[2] += p[0], sum[3] += p[3];
                    } else {
                        sum[3] += row[sx];
                    }
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            const std::size_t o = (static_cast<std::size_t>(d.pen_y + y) * PAGE_SIZE + static_cast<std::size_t>(d.pen_x + x)) * 4;
            const unsigned a = sum[3] / n;
            if (!colour) {
                px[o] = px[o + 1] = px[o + 2] = px[o + 3] = static_cast<std::uint8_t>(a);
            } else if (sum[3] > 0) {
                // Straight colour for the straight-alpha blend the canvas uses.
                for (int c = 0; c < 3; ++c) px[o + c] = static_cast<std::uint8_t>(std::min(255u, sum[c] * 255u / sum[3]));
                px[o + 3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    page.mark_changed();
    g.page = static_cast<int>(pages_.size()) - 1;
    g.source = Rect2(static_cast<float>(d.pen_x), static_cast<float>(d.pen_y), static_cast<float>(w), static_cast<float>(h));
    // Read from FreeType's glyph slot, which the next load overwrites. bitmap_top counts upwards
    // from the baseline, so it is negated for the canvas.
    g.bearing = Vector2(std::round(static_cast<float>(d.face->glyph->bitmap_left) * scale),
                        -std::round(static_cast<float>(d.face->glyph->bitmap_top) * scale));
    g.color = colour;
    d.pen_x += w + 1;
    d.row_height = std::max(d.row_height, h);
    return cache.emplace(key, g).first->second;
}

float Font::string_width(std::string_view text, int size) const {
    if (text.find('\n') == std::string_view::npos) return shape(text, size).width;
    float widest = 0.0f;
    for (std::string_view line : lines_of(text)) widest = std::max(widest, shape(line, size).width);
    return widest;
}

Vector2 Font::string_size(std::string_view text, int size) const {
    const auto lines = static_cast<float>(std::count(text.begin(), text.end(), '\n') + 1);
    return {string_width(text, size), line_height(size) * lines};
}

// Draws each line through a call to itself, one line height apart, and returns the widest advance.
// `baseline` is a copy, so the caller's value does not move.
float Font::draw(CanvasDrawList& list, Vector2 baseline, std::string_view text, int size, const Color& color) const {
    if (text.find('\n') != std::string_view::npos) {
        float widest = 0.0f;
        const float step = line_height(size);
        for (std::string_view line : lines_of(text)) {
            widest = std::max(widest, draw(list, baseline, line, size, color));
            baseline.y += step;
        }
        return widest;
    }
    const ShapedText& shaped = shape(text, size);
    // Pixel-aligned pen positions keep small text crisp.
    const float bx = std::round(baseline.x), by = std::round(baseline.y);
    for (const ShapedGlyph& sg : shaped.glyphs) {
        // Glyph indices and pages belong to the face that shaped the glyph, which may be a
        // fallback, so both are looked up there. The page is fetched after this call because
        // rendering a new glyph can add one.
        const AtlasGlyph& g = sg.face->atlas_glyph(sg.glyph, size);
        if (g.page < 0) continue;
        const Vector2 p(std::round(bx + sg.x) + g.bearing.x, by + sg.y_offset + g.bearing.y);
        const TextureRef& page = sg.face->pages_[static_cast<std::size_t>(g.page)];
        // A colour glyph keeps its own colours; the text colour only fades it.
        if (g.color) list.add_texture_rect(page, Rect2(p, g.source.size), Color(1, 1, 1, color.a), g.source, false);
        else list.add_texture_rect(page, Rect2(p, g.source.size), color, g.source, true);
    }
    return shaped.width;
}

}  // namespace velkstra
