// Font: one font file, shaped with HarfBuzz and rasterised with FreeType into a glyph atlas.
//
// The atlas is a set of 1024 x 1024 pages (Texture2D). A glyph of an outline face is coverage in
// every channel, drawn with texture_is_alpha so the backend reads the red channel; a colour
// glyph (an emoji face's bitmap strike, scaled to the pixel size asked for) is straight RGBA,
// drawn as an image tinted only by the text colour's alpha. Pages never grow or move a glyph once
// placed, so texture coordinates handed out earlier in a frame stay valid; a full page starts a
// new one.
//
// Characters the face lacks come from its own fallbacks, then the body font, then the script
// fallback chain (FallbackChain::standard(): Arabic, Hebrew, CJK, emoji, ...). A line is split
// into runs by face, script and direction (text_runs), each shaped by HarfBuzz on its own, and
// the runs are laid out in visual order; widths are those of the whole line, so measuring,
// ellipsis and wrapping see the text as drawn. A text the face covers alone with no
// right-to-left letter is shaped in one piece, as it always was.
//
// Sizes are pixel sizes. Shaping results are cached per (size, text). Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/rect2.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {

class Font;
class FallbackChain;
using FontRef = std::shared_ptr<Font>;

struct ShapedGlyph {
    const Font* face = nullptr;  // the font that holds the glyph (this one or a fallback)
    std::uint32_t glyph = 0;     // glyph index in that face
    float x = 0.0f;              // pen position of the glyph's origin, from the text's start
    float y_offset = 0.0f;
    float advance = 0.0f;
    std::uint32_t cluster = 0;   // byte offset in the text
};

// A piece of the text shaped with one face in one direction.
struct TextRun {
    const Font* face = nullptr;
    std::uint32_t start = 0;     // byte range in the text
    std::uint32_t end = 0;
    bool rtl = false;
    float x = 0.0f;              // left edge, from the text's start
    float width = 0.0f;
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;  // in visual order, left to right
    std::vector<TextRun> runs;        // in visual order, left to right
    float width = 0.0f;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null (with the reason in `error`: "absent", "invalid_font") when the file cannot be used.
    static FontRef load(const std::filesystem::path& path, std::string* error = nullptr);
    // A font from the assets ("fonts/Inter-Regular.otf"), loaded once per process.
    static FontRef load_asset(std::string_view relative);
    // The body font every text falls back to (Inter); null when the asset is missing.
    static FontRef default_font();

    void add_fallback(FontRef font);
    // The chain tried after this face, its fallbacks and the body font; the standard one unless
    // set (null: none). Clears the shaping cache.
    void set_script_fallbacks(std::shared_ptr<FallbackChain> chain);
    const std::string& path() const { return path_; }
    bool has_glyph(char32_t code_point) const;

    float ascent(int size) const;
    float descent(int size) const;  // positive, below the baseline
    float line_height(int size) const { return ascent(size) + descent(size); }

    // One line of text; a "\n" in it is shaped as whatever the face draws for it.
    const ShapedText& shape(std::string_view text, int size) const;
    // A "\n" breaks the line: the width is the widest line's, the size counts every line.
    float string_width(std::string_view text, int size) const;
    Vector2 string_size(std::string_view text, int size) const;

    // Adds the text's glyph quads, baseline starting at `baseline`, each line after a "\n" one
    // line height lower and starting at the same x; returns the widest line's advance width.
    float draw(CanvasDrawList& list, Vector2 baseline, std::string_view text, int size, const Color& color) const;

    struct AtlasGlyph {
        int page = -1;           // -1: nothing to draw (a space)
        Rect2 source;            // pixels in the page
        Vector2 bearing;         // top-left of the bitmap from the pen position, y down
        bool color = false;      // straight RGBA, not coverage
    };
    const AtlasGlyph& atlas_glyph(std::uint32_t glyph, int size) const;
    const std::vector<TextureRef>& atlas_pages() const { return pages_; }

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::vector<FontRef> fallbacks_;
    std::shared_ptr<FallbackChain> script_fallbacks_;
    bool script_fallbacks_set_ = false;
    mutable std::vector<TextureRef> pages_;
};

}  // namespace velkstra
