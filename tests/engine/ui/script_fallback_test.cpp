// Names in scripts the body face lacks: which face draws each piece and in which direction, that
// they measure as glyphs and not as boxes, colour emoji in the atlas, and a missing fallback file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/utf8.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/font_fallback.hpp"
#include "engine/ui/text_layout.hpp"

using namespace velkstra;

namespace {

// The tests hold references into a ShapedText after the temporary FontRef from this call is gone,
// and compare glyph faces with body().get(). Both need load_asset to give the same living font
// each time, not a new copy per call.
FontRef body() { return Font::load_asset("fonts/Inter-Regular.otf"); }

// Keeps the last path component, so the tables can name a face without knowing where the assets
// were copied. A null face reads "none", which matches no expected name.
std::string file_of(const Font* face) { return face ? std::filesystem::path(face->path()).filename().string() : "none"; }

constexpr const char* INTER = "Inter-Regular.otf";
constexpr const char* ARABIC = "NotoSansArabic-Regular.ttf";
constexpr const char* HEBREW = "NotoSansHebrew-Regular.ttf";
constexpr const char* CJK = "NotoSansCJK-Regular.ttc";
constexpr const char* EMOJI = "NotoColorEmoji.ttf";

// One run as the tests compare it: the bytes it covers, the file that draws them and its
// direction. It holds text rather than offsets so that a failed case can be read in the message.
struct Piece {
    std::string text;
    std::string face;
    bool rtl;
};

// The text must be the very string that was shaped, because a run's start and end are byte offsets
// into it. The order of shaped.runs is kept, and that is the visual order from left to right, not
// the reading order.
std::vector<Piece> pieces(std::string_view text, const ShapedText& shaped) {
    std::vector<Piece> out;
    for (const TextRun& r : shaped.runs) out.push_back({std::string(text.substr(r.start, r.end - r.start)), file_of(r.face), r.rtl});
    return out;
}

std::string describe(const std::vector<Piece>& ps) {
    std::string s;
    for (const Piece& p : ps) s += "[" + p.text + " " + p.face + (p.rtl ? " rtl" : " ltr") + "] ";
    return s;
}

// The body face with no script fallbacks: how the name was drawn before, in boxes.
FontRef body_alone() {
    // Built once and kept for the whole run. It comes from Font::load and not from body(), so that
    // taking its fallbacks away leaves the font the other tests share as it was.
    static const FontRef f = [] {
        FontRef font = Font::load(files::asset_path("fonts/Inter-Regular.otf"));
        // A failed load stays null here and is reported by the ASSERT_TRUE of the test that asks
        // for it.
        if (font) font->set_script_fallbacks(nullptr);
        return font;
    }();
    return f;
}

}  // namespace

TEST(ScriptFallback, LinesSplitIntoRunsByFaceAndDirectionInVisualOrder) {
    ASSERT_TRUE(body()) << "run scripts/setup: the fonts are copied into build/assets/fonts";
    struct Case {
        const char* name;
        std::string text;
        std::vector<Piece> runs;  // left to right
    };
    // In the row "arabic then latin digits" the name and its space are bytes 0 to 9 and the number
    // is bytes 9 to 11. The number is drawn first, so the run with the higher start comes first in
    // the list. The space stays with the Arabic run, which is why the expected text ends in one.
    const std::vector<Case> cases = {
        {"latin alone", "Défends la remorque", {{"Défends la remorque", INTER, false}}},
        {"greek and cyrillic stay in the body face", "Δημήτρης Иван", {{"Δημήτρης Иван", INTER, false}}},
        {"arabic name", "محمد علي", {{"محمد علي", ARABIC, true}}},
        {"hebrew name", "שלום", {{"שלום", HEBREW, true}}},
        {"arabic then latin digits: the number to the left, in order", "محمد 42", {{"42", INTER, false}, {"محمد ", ARABIC, true}}},
        {"latin, arabic, digit", "Ali محمد 7", {{"Ali ", INTER, false}, {"7", INTER, false}, {"محمد ", ARABIC, true}}},
        {"a decimal stays one number", "שלום 1.5", {{"1.5", INTER, false}, {"שלום ", HEBREW, true}}},
        {"arabic-indic digits after latin", "Pilote ١٢", {{"Pilote ", INTER, false}, {"١٢", ARABIC, false}}},
        {"chinese", "李小龙", {{"李小龙", CJK, false}}},
        {"japanese kana", "さくら", {{"さくら", CJK, false}}},
        {"korean", "김민준", {{"김민준", CJK, false}}},
        {"latin then emoji", "Léa🔥", {{"Léa", INTER, false}, {"🔥", EMOJI, false}}},
        {"emoji at the end of an arabic name go left", "محمد🔥", {{"🔥", EMOJI, true}, {"محمد", ARABIC, true}}},
        {"skin tone stays with its emoji", "👍🏽", {{"👍🏽", EMOJI, false}}},
        {"a family joined by ZWJ is one run", "👨‍👩‍👧", {{"👨‍👩‍👧", EMOJI, false}}},
        {"a keycap asks for the emoji face", "1️⃣", {{"1️⃣", EMOJI, false}}},
        {"nobody has it: the body face's box", "Ab\u0378", {{"Ab\u0378", INTER, false}}},
    };
    for (const Case& c : cases) {
        const ShapedText& shaped = body()->shape(c.text, 20);
        const std::vector<Piece> got = pieces(c.text, shaped);
        // The sizes are compared first and the loop stops at the first difference, so a wrong
        // number of runs is reported without indexing past either list.
        bool same = got.size() == c.runs.size();
        for (std::size_t i = 0; same && i < got.size(); ++i)
            same = got[i].text == c.runs[i].text && got[i].face == c.runs[i].face && got[i].rtl == c.runs[i].rtl;
        EXPECT_TRUE(same) << c.name << ": got " << describe(got) << " wanted " << describe(c.runs);
        // Adds up the run widths from zero: each run must start where the one before it ended, and
        // the last must end at the width of the whole text. A gap, an overlap or a run placed in
        // reading order fails here.
        float x = 0.0f;
        for (const TextRun& r : shaped.runs) {
            EXPECT_FLOAT_EQ(r.x, x) << c.name << ": runs abut";
            x += r.width;
        }
        EXPECT_FLOAT_EQ(x, shaped.width) << c.name;
    }
}

TEST(ScriptFallback, RightToLeftNamesReadRightToLeftAndNumbersLeftToRight) {
    ASSERT_TRUE(body());
    // Wholly right-to-left: leftmost glyph is the last letter.
    for (const std::string text : {"محمد علي", "שלום עולם"}) {
        const ShapedText& shaped = body()->shape(text, 20);
        ASSERT_FALSE(shaped.glyphs.empty());
        // A cluster is the byte offset of the character a glyph came from. From left to right the
        // offsets must go down: the Arabic text has 15 bytes, so they run from 13 at the left to 0
        // at the right. Equal neighbours are allowed, since one character may give several glyphs.
        for (std::size_t i = 1; i < shaped.glyphs.size(); ++i)
            EXPECT_LE(shaped.glyphs[i].cluster, shaped.glyphs[i - 1].cluster) << text << " glyph " << i;
        // The last decoded character's offset is that of its first byte, the same unit as a
        // cluster.
        EXPECT_EQ(shaped.glyphs.front().cluster, utf8::decode(text).back().offset) << text << ": the last letter is leftmost";
    }
    // Digits in a right-to-left name keep their order: 2 left of 0 left of 2 left of 5.
    const std::string year = "مريم 2025";
    const ShapedText& shaped = body()->shape(year, 20);
    // The four letters take 8 bytes and the space one, so the digits have clusters 9, 10, 11 and
    // 12. They are collected in drawing order, and rising offsets mean the year still reads 2025.
    // A letter's cluster points at a non-ASCII byte, so the range test picks digits alone.
    std::vector<std::uint32_t> digits;
    for (const ShapedGlyph& g : shaped.glyphs)
        if (year[g.cluster] >= '0' && year[g.cluster] <= '9') digits.push_back(g.cluster);
    ASSERT_EQ(digits.size(), 4u);
    EXPECT_TRUE(std::is_sorted(digits.begin(), digits.end()));
    EXPECT_EQ(shaped.glyphs.front().cluster, digits.front()) << "the number stands left of the name";
}

TEST(ScriptFallback, EachScriptMeasuresAsGlyphsNotBoxes) {
    ASSERT_TRUE(body());
    // Adds Devanagari and Thai, which the table of runs above does not cover.
    const std::vector<std::pair<const char*, std::string>> names = {
        {"arabic", "محمد"}, {"hebrew", "דניאל"}, {"chinese", "王小明"}, {"japanese", "さくら"}, {"korean", "김민준"},
        {"devanagari", "अर्जुन"}, {"thai", "สมชาย"}, {"emoji", "🔥🏁"}};
    for (const auto& [script, name] : names) {
        const ShapedText& shaped = body()->shape(name, 20);
        ASSERT_TRUE(body_alone());
        // The same name measured by a face with no fallbacks, as the width to differ from.
        const float boxes = body_alone()->string_width(name, 20);
        EXPECT_GT(shaped.width, 0.0f) << script;
        EXPECT_NE(shaped.width, boxes) << script << " measured as boxes";
        for (const ShapedGlyph& g : shaped.glyphs) {
            // Glyph 0 is the missing-glyph box in every OpenType face, so this also catches a
            // fallback face that was chosen but lacks the character.
            EXPECT_NE(g.glyph, 0u) << script << ": a box at byte " << g.cluster << " in " << file_of(g.face);
            EXPECT_NE(g.face, body().get()) << script << " drawn by the body face";
        }
    }
}

TEST(ScriptFallback, MixedNamesEllipsizeAndWrapAsAWhole) {
    ASSERT_TRUE(body());
    const FontRef f = body();
    // An Arabic name cut with an ellipsis: it fits, and the ellipsis (logically last) is drawn
    // at the left, where a right-to-left name ends.
    const std::string name = "محمد بن عبد الله العربي";
    // Sixty percent of the full width, so the name cannot fit and has to be cut.
    const float limit = f->string_width(name, 18) * 0.6f;
    const std::string cut = text_layout::ellipsize(*f, name, 18, limit);
    ASSERT_TRUE(cut.ends_with("…")) << cut;
    EXPECT_LE(f->string_width(cut, 18), limit);
    const ShapedText& shaped = f->shape(cut, 18);
    ASSERT_FALSE(shaped.glyphs.empty());
    // The ellipsis is three bytes in UTF-8, so its cluster is the length of the cut text minus 3.
    // Finding it on the first glyph shows that it took the direction of the name.
    EXPECT_EQ(shaped.glyphs.front().cluster, cut.size() - std::string("…").size());

    // Names in three scripts wrap at their spaces; nothing lost, each line within the width.
    const std::string text = "李小龙 محمد Léa🔥 さくら";
    // Room for the first two words and one pixel to spare. The whole text is wider, so at least
    // one break is needed.
    const float width = f->string_width("李小龙 محمد", 18) + 1.0f;
    const auto lines = text_layout::wrap(*f, text, 18, width);
    ASSERT_GE(lines.size(), 2u);
    // A break takes the place of one space. Putting a single space back between lines must
    // therefore rebuild the text exactly.
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(f->string_width(l, 18), width) << l;
        joined += (joined.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(joined, text);
}

TEST(ScriptFallback, EmojiAreColourGlyphsScaledToTheTextSize) {
    ASSERT_TRUE(body());
    const int size = 24;
    const ShapedText& shaped = body()->shape("🔥", size);
    ASSERT_EQ(shaped.glyphs.size(), 1u);
    const ShapedGlyph& sg = shaped.glyphs[0];
    ASSERT_EQ(file_of(sg.face), EMOJI);
    // The glyph index has a meaning only in the face that shaped it, so the atlas is asked through
    // sg.face and not through the body face.
    const Font::AtlasGlyph& g = sg.face->atlas_glyph(sg.glyph, size);
    // The page number is used as an index further down, so a negative one has to stop the test
    // here.
    ASSERT_GE(g.page, 0);
    EXPECT_TRUE(g.color);
    // The strike is over a hundred pixels tall; drawn at the size asked, about one line high.
    EXPECT_GT(g.source.size.y, size * 0.8f);
    // At size 24 the height must lie between 19.2 and 33.6 pixels, and the width within 6 pixels
    // of the advance.
    EXPECT_LT(g.source.size.y, size * 1.4f);
    EXPECT_NEAR(g.source.size.x, sg.advance, size * 0.25f);
    // Y grows downwards, so a top more than 12 pixels above the baseline has a bearing below -12.
    EXPECT_LT(g.bearing.y, -size * 0.5f) << "it stands on the baseline";

    // Its own colours reach the page (a flame has far more red than blue somewhere).
    const Image& page = sg.face->atlas_pages()[static_cast<std::size_t>(g.page)]->image();
    int warm = 0;
    for (int y = 0; y < static_cast<int>(g.source.size.y); ++y)
        for (int x = 0; x < static_cast<int>(g.source.size.x); ++x) {
            // Byte offset of a pixel: the glyph's corner in the page plus (x, y), row by row, with
            // four bytes per pixel in the order red, green, blue, alpha.
            const std::size_t o = (static_cast<std::size_t>(g.source.position.y + y) * page.width() + static_cast<std::size_t>(g.source.position.x + x)) * 4;
            const auto& px = page.pixels();
            // Counts a pixel when it is nearly opaque and its red exceeds its blue by more than
            // 100. A grey coverage mask has equal channels and would count none.
            warm += px[o + 3] > 200 && px[o] > px[o + 2] + 100;
        }
    EXPECT_GT(warm, 20);

    // Drawn as an image, the text colour only fading it; the letters beside it stay coverage.
    CanvasDrawList list;
    body()->draw(list, {0, 30}, "A🔥", size, Color(0.2f, 0.3f, 0.4f, 0.5f));
    // The letter and the emoji need different kinds of texture, so they cannot share one batch.
    // The commands follow the order of the text.
    ASSERT_EQ(list.commands().size(), 2u);
    EXPECT_TRUE(list.commands()[0].texture_is_alpha);
    EXPECT_FALSE(list.commands()[1].texture_is_alpha);
    // The red asked for is 0.2, yet the vertex holds 1.0, so the picture is not tinted. The alpha
    // of 0.5 is carried over.
    EXPECT_FLOAT_EQ(list.commands()[1].vertices[0].color.r, 1.0f);
    EXPECT_FLOAT_EQ(list.commands()[1].vertices[0].color.a, 0.5f);
}

TEST(ScriptFallback, AMissingFallbackFileLeavesBoxesAndOneLogLine) {
    ASSERT_TRUE(body());
    std::vector<std::string> warnings;
    // The sink writes to a local vector by reference, so it has to be removed before the test
    // ends.
    const int sink = log::add_sink([&](log::Level level, std::string_view text) {
        if (level == log::Level::Warning) warnings.emplace_back(text);
    });
    // Quiet does not keep messages from the sink: the count at the end relies on still receiving
    // the warning.
    log::set_quiet(true);
    // Arabic's file is missing; Hebrew's row after it still works.
    const FallbackChain::Row rows[] = {{0x0600, 0x06FF, "fonts/NotoSansArabic-Absent.ttf"},
                                       {0x0590, 0x05FF, "fonts/NotoSansHebrew-Regular.ttf"}};
    // A font of its own, because its chain is replaced twice below and the shared body face must
    // keep the normal one.
    FontRef f = Font::load(files::asset_path("fonts/Inter-Regular.otf"));
    ASSERT_TRUE(f);
    f->set_script_fallbacks(std::make_shared<FallbackChain>(rows));
    const ShapedText& arabic = f->shape("محمد", 20);
    // Four letters give four boxes, one for each character.
    ASSERT_EQ(arabic.glyphs.size(), 4u);
    for (const ShapedGlyph& g : arabic.glyphs) EXPECT_EQ(g.glyph, 0u) << "drawn as the body face's box";
    EXPECT_GT(arabic.width, 0.0f);
    CanvasDrawList list;
    // Another Arabic word, so the missing file is needed a second time, now through drawing. The
    // count of one warning below depends on this repeat.
    f->draw(list, {0, 30}, "علي", 20, Color(1, 1, 1));
    EXPECT_FALSE(list.commands().empty()) << "the boxes are drawn";
    EXPECT_EQ(file_of(f->shape("שלום", 20).runs.at(0).face), HEBREW);
    log::set_quiet(false);
    log::remove_sink(sink);
    // Counts by file name, so that unrelated warnings do not matter.
    const auto about = std::count_if(warnings.begin(), warnings.end(),
                                     [](const std::string& w) { return w.find("NotoSansArabic-Absent") != std::string::npos; });
    EXPECT_EQ(about, 1) << "one line for the missing file, however often it is asked for";

    // No chain at all: the same name is boxes, nothing more.
    f->set_script_fallbacks(nullptr);
    // The same text at the same size was shaped by the Hebrew face a moment ago. Changing the
    // chain must therefore also drop any result kept from before, or these glyphs would not be 0.
    for (const ShapedGlyph& g : f->shape("שלום", 20).glyphs) EXPECT_EQ(g.glyph, 0u);
}
