/*
 * Turns a code point into a face by walking an ordered table of blocks from the top; the first row
 * that covers the code point and whose face has the glyph wins. face_for and emoji_face_for make
 * the same walk but pass over different rows, and both get their faces through row_face, which
 * fills a slot per row on first use. Blocks overlap, so the order of the rows is part of the
 * behaviour: moving one can change the face of characters in several blocks.
 */
#include "engine/ui/font_fallback.hpp"


namespace velkstra {
namespace {

constexpr std::string_view ARABIC = "fonts/NotoSansArabic-Regular.ttf";
constexpr std::string_view CJK = "fonts/NotoSansCJK-Regular.ttc";
constexpr std::string_view EMOJI = "fonts/NotoColorEmoji.ttf";
constexpr std::string_view SYMBOLS = "fonts/NotoSansSymbols-Regular.ttf";
constexpr std::string_view SYMBOLS2 = "fonts/NotoSansSymbols2-Regular.ttf";
// Its row spans 0x0000 to 0x2BFF, across many narrower blocks, so it has to stand last: U+0627
// reaches the Arabic row first and comes here only if that face is absent or lacks the glyph.
constexpr std::string_view SANS = "fonts/NotoSans-Regular.ttf";

// One row per block; scripts/fonts copies exactly these files.
constexpr FallbackChain::Row STANDARD_ROWS[] = {
    {0x0530, 0x058F, "fonts/NotoSansArmenian-Regular.ttf"},
    {0x0590, 0x05FF, "fonts/NotoSansHebrew-Regular.ttf"},
    {0xFB1D, 0xFB4F, "fonts/NotoSansHebrew-Regular.ttf"},
    {0x0600, 0x06FF, ARABIC},
    {0x0750, 0x077F, ARABIC},
    {0x0870, 0x08FF, ARABIC},
    {0xFB50, 0xFDFF, ARABIC},
    {0xFE70, 0xFEFF, ARABIC},
    {0x0900, 0x097F, "fonts/NotoSansDevanagari-Regular.ttf"},
    {0xA8E0, 0xA8FF, "fonts/NotoSansDevanagari-Regular.ttf"},
    {0x0980, 0x09FF, "fonts/NotoSansBengali-Regular.ttf"},
    {0x0A00, 0x0A7F, "fonts/NotoSansGurmukhi-Regular.ttf"},
    {0x0A80, 0x0AFF, "fonts/NotoSansGujarati-Regular.ttf"},
    {0x0B00, 0x0B7F, "fonts/NotoSansOriya-Regular.ttf"},
    {0x0B80, 0x0BFF, "fonts/NotoSansTamil-Regular.ttf"},
    {0x0C00, 0x0C7F, "fonts/NotoSansTelugu-Regular.ttf"},
    {0x0C80, 0x0CFF, "fonts/NotoSansKannada-Regular.ttf"},
    {0x0D00, 0x0D7F, "fonts/NotoSansMalayalam-Regular.ttf"},
    {0x0D80, 0x0DFF, "fonts/NotoSansSinhala-Regular.ttf"},
    {0x0E00, 0x0E7F, "fonts/NotoSansThai-Regular.ttf"},
    {0x0E80, 0x0EFF, "fonts/NotoSansLao-Regular.ttf"},
    {0x1000, 0x109F, "fonts/NotoSansMyanmar-Regular.ttf"},
    {0x10A0, 0x10FF, "fonts/NotoSansGeorgian-Regular.ttf"},
    {0x2D00, 0x2D2F, "fonts/NotoSansGeorgian-Regular.ttf"},
    {0x1200, 0x139F, "fonts/NotoSansEthiopic-Regular.ttf"},
    {0x1780, 0x17FF, "fonts/NotoSansKhmer-Regular.ttf"},
    // Hangul, kana, Han and their punctuation and full-width forms share one collection.
    {0x1100, 0x11FF, CJK},
    {0x2E80, 0x2FDF, CJK},
    {0x3000, 0x33FF, CJK},
    {0x3400, 0x4DBF, CJK},
    {0x4E00, 0x9FFF, CJK},
    {0xA960, 0xA97F, CJK},
    {0xAC00, 0xD7FF, CJK},
    {0xF900, 0xFAFF, CJK},
    {0xFE30, 0xFE4F, CJK},
    {0xFF00, 0xFFEF, CJK},
    {0x20000, 0x3134F, CJK},
    // Pictographs read as emoji; arrows, shapes and technical signs as text unless U+FE0F asks
    // otherwise (keycaps and marks such as the copyright sign too).
    {0x1F000, 0x1FAFF, EMOJI, true},
    {0x2600, 0x2BFF, EMOJI, true},
    {0xE0020, 0xE007F, EMOJI, true},
    {0x2000, 0x2BFF, SYMBOLS2},
    {0x2000, 0x2BFF, SYMBOLS},
    {0x1F000, 0x1FBFF, SYMBOLS2},
    {0x1F000, 0x1FBFF, SYMBOLS},
    {0x0023, 0x00AE, EMOJI, true},
    {0x2000, 0x25FF, EMOJI, true},
    {0x3030, 0x3299, EMOJI, true},
    // Latin, Greek and Cyrillic letters and punctuation the body face lacks.
    {0x0000, 0x2BFF, SANS},
};

}  // namespace

// Rows are copied but their file names are views, so the strings must outlive the chain. rows_ has
// to be declared before faces_ and loaded_, which take their length from it.
FallbackChain::FallbackChain(std::span<const Row> rows)
    : rows_(rows.begin(), rows.end()), faces_(rows_.size()), loaded_(rows_.size(), false) {}

const std::shared_ptr<FallbackChain>& FallbackChain::standard() {
    static const std::shared_ptr<FallbackChain> chain = std::make_shared<FallbackChain>(STANDARD_ROWS);
    return chain;
}

// loaded_ tells a row not yet tried from one whose load gave null, so a missing file is not asked
// for again. The pointer stays owned by faces_.
const Font* FallbackChain::row_face(std::size_t row) const {
    if (!loaded_[row]) {
        // load_asset caches per file (a missing one too), so each file is read and logged once.
        faces_[row] = Font::load_asset(rows_[row].file);
        loaded_[row] = true;
    }
    return faces_[row].get();
}

// Default and Emoji take the same path here; Text alone passes over emoji rows. U+2192 meets the
// SYMBOLS2 row before the emoji row for 0x2000 to 0x25FF, while U+2600 meets an emoji row first.
const Font* FallbackChain::face_for(char32_t c, Presentation presentation) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (c < row.first || c > row.last) continue;
        if (row.emoji && presentation == Presentation::Text) continue;
        const Font* face = row_face(r);
        if (face && face->has_glyph(c)) return face;
    }
    return nullptr;
}

// Skipping plain rows lets U+2192 reach its emoji row even when a symbol face earlier in the table
// has the glyph.
const Font* FallbackChain::emoji_face_for(char32_t c) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (!row.emoji || c < row.first || c > row.last) continue;
        const Font* face = row_face(r);
        if (face && face->has_glyph(c)) return face;
    }
    return nullptr;
}

}  // namespace velkstra
