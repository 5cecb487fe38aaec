// Font fallback by script: the faces that draw what a text's own faces lack (Arabic, Hebrew,
// CJK, Indic scripts, Thai, emoji, symbols), so a name in any script shows glyphs, not boxes.
//
// A chain is a table of rows, each a block of code points and the font file (an asset) that
// covers it. A character goes to the first row whose block holds it and whose face has a glyph
// for it; rows for the same block are tried in order (emoji before plain symbols). A face is
// loaded the first time one of its characters is asked for, so Latin text never reads these
// files; a missing or damaged file is skipped (the asset loader logs it once) and the text
// draws with what exists. Main thread only, as Font.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ui/font.hpp"

namespace velkstra {

class FallbackChain {
public:
    struct Row {
        char32_t first;
        char32_t last;           // inclusive
        std::string_view file;   // asset path, "fonts/NotoSansArabic-Regular.ttf"
        bool emoji = false;      // a colour emoji face: chosen before the text's faces after U+FE0F, never after U+FE0E
    };
    /// How the character asks to be shown: as given, as emoji (U+FE0F follows) or as text (U+FE0E).
    enum class Presentation { Default, Emoji, Text };

    explicit FallbackChain(std::span<const Row> rows);
    // The chain the program draws with (Debian's Noto fonts, copied by scripts/fonts).
    static const std::shared_ptr<FallbackChain>& standard();

    // The first face of the chain with a glyph for `c`, null when none has one.
    const Font* face_for(char32_t c, Presentation presentation = Presentation::Default) const;
    // The emoji face with a glyph for `c`, null when there is none.
    const Font* emoji_face_for(char32_t c) const;

private:
    const Font* row_face(std::size_t row) const;

    std::vector<Row> rows_;
    mutable std::vector<FontRef> faces_;   // per row, once loaded
    mutable std::vector<bool> loaded_;
};

}  // namespace velkstra
