/*
 * Checks text from the font file up to the widgets that show it: loading and glyph coverage, atlas
 * drawing, line breaks, wrapping and ellipsis, UTF-8 decoding, then Button and Label. Expected
 * widths and heights are mostly measured with the same font the code under test uses, so few pixel
 * values are written down and a bound is often a measured word plus a small margin. Tests that
 * need quad positions read them back from the draw lists, where quads follow the order of the
 * text. Widget tests build a SceneTree and a UiHarness on it, and lay out again after changing a
 * setting and before reading sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/core/utf8.hpp"
#include "program_paths.hpp"

using namespace velkstra;

namespace {

FontRef body() { return Font::load_asset("fonts/Inter-Regular.otf"); }
FontRef title() { return Font::load_asset("fonts/BarlowCondensed-ExtraBold.ttf"); }

}  // namespace

TEST(Fonts, BothFacesLoadAndEveryMarkOfTheTextsHasAGlyph) {
    ASSERT_TRUE(body()) << "run scripts/setup: the fonts are copied into build/assets/fonts";
    ASSERT_TRUE(title());
    // Accented letters and punctuation that French texts need, along with a few signs. Unlike the
    // body face in other tests, each face must be able to draw them with a glyph of its own.
    const std::string marks = "éèêëàâäîïôöùûüçÉÈÊÀÂÎÔÙÛÇœŒ’–—·›‹…«»×✓";
    for (const FontRef& f : {body(), title()}) {
        const ShapedText& shaped = f->shape(marks, 20);
        ASSERT_FALSE(shaped.glyphs.empty());
        // A glyph index of 0 is the face's box for a character it lacks. The cluster is the byte
        // offset in marks, which tells which character failed.
        for (const ShapedGlyph& g : shaped.glyphs) {
            EXPECT_NE(g.glyph, 0u) << f->path() << " lacks the character at byte " << g.cluster;
            EXPECT_GT(g.advance, 0.0f) << f->path() << " byte " << g.cluster;
        }
    }
}

TEST(Fonts, DamagedFilesAreRefusedWithAReason) {
    std::string error;
    // A refused file gives a null font and a short reason in error. The two cases differ: the
    // first path does not exist, the second is an existing file that holds source code and not a
    // font.
    EXPECT_EQ(Font::load("/nonexistent/font.otf", &error), nullptr);
    EXPECT_EQ(error, "absent");
    EXPECT_EQ(Font::load(VELKSTRA_TEST_FIXTURES "/engine/ui/text_test.cpp", &error), nullptr);
    EXPECT_EQ(error, "invalid_font");
}

TEST(Fonts, GlyphsGoToAnAtlasPageWithCoverage) {
    const FontRef f = body();
    ASSERT_TRUE(f);
    CanvasDrawList list;
    const float w = f->draw(list, {10, 30}, "Été", 24, Color(1, 1, 1));
    EXPECT_GT(w, 20.0f);
    ASSERT_EQ(list.commands().size(), 1u);  // one textured batch for the whole string
    const CanvasCommand& c = list.commands()[0];
    EXPECT_TRUE(c.texture_is_alpha);
    ASSERT_TRUE(c.texture);
    // Four vertices per quad, so three letters give 12. Each accented capital or small letter is a
    // single glyph with its accent included.
    EXPECT_EQ(c.vertices.size(), 12u);  // three glyph quads
    // Somewhere in the page the glyphs left coverage in the red channel.
    int covered = 0;
    const auto& px = c.texture->image().pixels();
    // Steps by four bytes to read the first channel of each pixel, and counts those more than half
    // covered.
    for (std::size_t i = 0; i < px.size(); i += 4) covered += px[i] > 128;
    EXPECT_GT(covered, 50);
}

namespace {

// The glyph quads a draw list holds, as their top-left corners (four vertices per quad).
std::vector<Vector2> quad_corners(const CanvasDrawList& list) {
    std::vector<Vector2> corners;
    for (const CanvasCommand& c : list.commands())
        for (std::size_t i = 0; i + 3 < c.vertices.size(); i += 4) {
            // Takes the smallest x and y of the four vertices, so the result does not depend on
            // which corner a quad starts with.
            Vector2 low = c.vertices[i].position;
            for (std::size_t k = 1; k < 4; ++k) {
                low.x = std::min(low.x, c.vertices[i + k].position.x);
                low.y = std::min(low.y, c.vertices[i + k].position.y);
            }
            corners.push_back(low);
        }
    return corners;
}

}  // namespace

// A "\n" starts a new line wherever a text is measured or drawn: no glyph (the face's box)
// for the break, the second line one line height lower from the same left edge, and the
// width of the widest line.
TEST(Fonts, ALineBreakStartsANewLine) {
    const FontRef f = body();
    ASSERT_TRUE(f);
    const float lh = f->line_height(24);
    // The short line comes first here and last in the next check, so the width must be that of the
    // widest line and not of the first or the last one.
    EXPECT_FLOAT_EQ(f->string_width("FR\nFrançais", 24), f->string_width("Français", 24));
    EXPECT_FLOAT_EQ(f->string_width("Français\nFR", 24), f->string_width("Français", 24));
    EXPECT_FLOAT_EQ(f->string_size("FR\nFrançais", 24).y, 2 * lh);
    // The text "a\n\nb" has three lines, the middle one empty, so its height is three line
    // heights.
    EXPECT_FLOAT_EQ(f->string_size("a\n\nb", 24).y, 3 * lh) << "an empty line keeps its height";
    CanvasDrawList list;
    const float w = f->draw(list, {10, 30}, "FR\nFrançais", 24, Color(1, 1, 1));
    EXPECT_FLOAT_EQ(w, f->string_width("Français", 24));
    const std::vector<Vector2> quads = quad_corners(list);
    ASSERT_EQ(quads.size(), 10u) << "two plus eight letters, nothing for the break";
    // Quads 0 and 1 are F and R, quads 2 to 9 are the second line. The highest top of each line is
    // compared because small letters start lower than the capital F, which both lines contain.
    const float first_top = std::min(quads[0].y, quads[1].y);
    float second_top = quads[2].y;
    for (std::size_t i = 2; i < quads.size(); ++i) second_top = std::min(second_top, quads[i].y);
    EXPECT_NEAR(second_top - first_top, lh, 1.5f);
    EXPECT_NEAR(quads[0].x, quads[2].x, 2.0f) << "F of both lines start at the same edge";
}

// A button's text with a break: two stacked lines, each centred on its own, and a minimum size
// that holds both.
TEST(Button, ALineBreakStacksCentredLinesAndSizesTheButton) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    auto* b = tree.root()->emplace_child<Button>("Language", "FR\nFrançais");
    b->font = body();
    b->font_size = 26;
    // Keeps the text as written, so that the quad count below does not depend on a translation.
    b->auto_translate = false;
    // The button is 200 by 110, which puts its middle at (100, 55), the values the checks below
    // use.
    b->set_offsets(0, 0, 200, 110);
    ui.layout();
    const float lh = body()->line_height(26);
    EXPECT_GE(b->get_minimum_size().y, 2 * lh);
    // The minimum width is the widest line rounded up to a whole pixel, with nothing added at the
    // sides.
    EXPECT_FLOAT_EQ(b->get_minimum_size().x, std::ceil(body()->string_width("Français", 26)));
    EXPECT_EQ(b->displayed_text(), "FR\nFrançais");
    std::vector<Vector2> quads;
    for (const auto& layer : ui.ui().draw_lists())
        for (const Vector2& q : quad_corners(layer.list)) quads.push_back(q);
    // Collected over every layer, so this also shows that no other quads were drawn beside the ten
    // letters.
    ASSERT_EQ(quads.size(), 10u);
    // Each line's middle sits at the button's middle.
    const float fr_left = quads[0].x, fr_right = fr_left + body()->string_width("FR", 26);
    const float long_left = quads[2].x, long_right = long_left + body()->string_width("Français", 26);
    // The corner of a quad is not exactly where the line starts, as F has a little space at its
    // left. The 3 pixels allow for that.
    EXPECT_NEAR((fr_left + fr_right) * 0.5f, 100.0f, 3.0f);
    EXPECT_NEAR((long_left + long_right) * 0.5f, 100.0f, 3.0f);
    EXPECT_GT(quads[2].y, quads[0].y + lh * 0.5f);
    // Stacked around the middle of the height.
    EXPECT_LT(quads[0].y, 55.0f);
    // Two lines stacked around y = 55 take one line height above it and one below, so the second
    // line starts near 55. Half a line of slack allows for where the letters sit within their
    // line.
    EXPECT_GT(quads[2].y, 55.0f - lh * 0.5f);
}

TEST(TextLayout, WrapsFrenchTextAtSpacesAndKeepsNoBreakSpaces) {
    const FontRef f = body();
    ASSERT_TRUE(f);
    const int size = 18;
    const std::string text = "Défends la remorque jusqu’à la fin «\u00A0coûte que coûte\u00A0»\u00A0!";
    // Three words and one pixel to spare, so the first line must end exactly after "remorque".
    const float limit = f->string_width("Défends la remorque", size) + 1.0f;
    const auto lines = text_layout::wrap(*f, text, size, limit);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Défends la remorque");
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(f->string_width(l, size), limit) << l;
        EXPECT_FALSE(l.empty());
        EXPECT_NE(l.back(), ' ') << "trailing space kept in '" << l << "'";
        joined += (joined.empty() ? "" : " ") + l;
    }
    // Each break takes the place of one plain space, so joining the lines with one space must
    // rebuild the text, no-break spaces included.
    EXPECT_EQ(joined, text);  // nothing lost or duplicated
    // « and » are tied to their words by no-break spaces: never alone at a line start or end.
    for (const auto& l : lines) {
        // The guillemets are two bytes each in UTF-8. An opening one that ended the line would
        // start at size - 2, and a closing one that began it would be found at 0.
        EXPECT_NE(l.rfind("\xC2\xAB"), l.size() - 2) << l;
        EXPECT_NE(l.find("\xC2\xBB"), 0u) << l;
    }
}

TEST(TextLayout, WrapCasesTable) {
    const FontRef f = body();
    ASSERT_TRUE(f);
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> expected;  // empty: only check the bounds
    };
    const float w_word = f->string_width("remorque", 16);
    // The dash row leaves half a pixel beyond "Vivo–", so the dash must stay at the end of the
    // first line. The last row is a 16-letter word in the width of 8 letters, with no space to
    // break at, so it has to be cut inside.
    const std::vector<Case> cases = {
        {"fits on one line", "Prêt ?", 1000, {"Prêt ?"}},
        {"explicit newline", "Manche 1\nManche 2", 1000, {"Manche 1", "Manche 2"}},
        {"empty paragraph kept", "a\n\nb", 1000, {"a", "", "b"}},
        {"breaks after a dash", "Vivo–za", f->string_width("Vivo–", 16) + 0.5f, {"Vivo–", "za"}},
        {"a word longer than the line is cut", "remorqueremorque", w_word + 0.5f, {}},
    };
    for (const Case& c : cases) {
        const auto lines = text_layout::wrap(*f, c.text, 16, c.width);
        if (!c.expected.empty()) {
            EXPECT_EQ(lines, c.expected) << c.what;
        }
        // Joined without a separator, unlike in the test above: cutting inside a word removes no
        // character. That is why the result is compared with the text only for the row with no
        // expected lines, as a newline or space would be missing.
        std::string joined;
        for (const auto& l : lines) {
            EXPECT_LE(f->string_width(l, 16), c.width) << c.what << ": " << l;
            joined += l;
        }
        if (c.expected.empty()) {
            EXPECT_EQ(joined, c.text) << c.what;
        }
    }
}

TEST(TextLayout, EllipsisFitsTheWidthAndKeepsWholeCharacters) {
    const FontRef f = body();
    ASSERT_TRUE(f);
    const std::string text = "Échappée célèbre à Saint-Étienne";
    const float full = f->string_width(text, 20);
    // A text that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(text_layout::ellipsize(*f, text, 20, full + 1), text);
    for (float width : {full * 0.75f, full * 0.5f, full * 0.2f}) {
        const std::string e = text_layout::ellipsize(*f, text, 20, width);
        EXPECT_LE(f->string_width(e, 20), width) << e;
        // The lines below take the last three bytes, the length of "…" in UTF-8, so a shorter
        // result must stop the test first.
        ASSERT_GE(e.size(), 3u);
        EXPECT_EQ(e.substr(e.size() - 3), "\xE2\x80\xA6") << e;
        const std::string head = e.substr(0, e.size() - 3);
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << "the kept part is a prefix: " << e;
        // An accented letter such as é is two bytes. A cut after its first byte would leave a lone
        // lead byte at the end, which decodes as U+FFFD.
        EXPECT_NE(utf8::decode(head).back().value, 0xFFFDu) << "no cut inside an accented letter";
    }
    // One pixel is too narrow even for the ellipsis, which is still returned alone. This is the
    // one case here where the result may be wider than the limit.
    EXPECT_EQ(text_layout::ellipsize(*f, text, 20, 1.0f), "\xE2\x80\xA6");
}

TEST(Utf8, MalformedBytesDecodeAsReplacementWithoutOverrun) {
    // The "b" is a separate string because it is a hex digit and would otherwise be read as part
    // of the escape before it.
    const std::string bad = std::string("a\xC3") + "b" + "\xE2\x80" + "\xF0\x9F\x98\x80" + "\xFF";
    const auto cps = utf8::decode(bad);
    std::vector<char32_t> values;
    for (const auto& c : cps) values.push_back(c.value);
    // C3 is not followed by a continuation byte, so it becomes one replacement and the "b" after
    // it is kept. The cut-off pair E2 80 gives two, one per byte. The four bytes of the emoji then
    // decode whole, and FF gives the last replacement.
    EXPECT_EQ(values, (std::vector<char32_t>{'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD, 0x1F600, 0xFFFD}));
    // A lone lead byte at the very end must not read past the string.
    EXPECT_EQ(utf8::decode("\xE2").size(), 1u);
}

TEST(Label, MinimumSizeFollowsWrapAndClipSettings) {
    SceneTree tree;
    UiHarness ui(tree, {800, 600});
    auto* col = tree.root()->emplace_child<VBoxContainer>("Col");
    col->set_anchors(0, 0, 0, 0);
    // 200 wide with no height of its own, so the column's height has to come from its content.
    col->set_offsets(0, 0, 200, 0);
    auto* label = col->emplace_child<Label>("L", "Les camions ne s’arrêtent jamais sur la route du canyon");
    label->set_font_size(18);
    ui.layout();
    // Without wrapping the label asks for the width of its whole text, more than the column was
    // given.
    const Vector2 natural = label->get_combined_minimum_size();
    EXPECT_GT(natural.x, 200.0f);
    EXPECT_EQ(label->line_count(), 1);

    label->set_autowrap(true);
    ui.layout();
    EXPECT_EQ(label->size().x, 200.0f);
    EXPECT_GE(label->line_count(), 3);
    // The column grows to hold every wrapped line.
    EXPECT_FLOAT_EQ(label->size().y, label->text_size(200).y);
    // Three lines is the least the text needs at this width; the pixel allows for rounding.
    EXPECT_GE(col->size().y, label->line_height() * 3 - 1);

    // The text needs at least three lines, so a limit of two hides some of it, and the second line
    // must end in an ellipsis to show that.
    label->set_max_lines_visible(2);
    label->set_text_overrun(Label::Overrun::Ellipsis);
    ui.layout();
    const auto lines = label->visible_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "\xE2\x80\xA6");

    // Back to a single line with the ellipsis still on, so the text is now cut by the column's
    // width and not by a number of lines.
    label->set_autowrap(false);
    label->set_max_lines_visible(-1);
    ui.layout();
    EXPECT_EQ(label->get_combined_minimum_size().x, 0.0f);  // an ellipsised label asks for no width
    // Measured at 18, the font size set on the label above.
    EXPECT_LE(label->resolved_font()->string_width(label->visible_lines()[0], 18), 200.0f);
}

TEST(Label, UppercaseKeepsAccents) {
    SceneTree tree;
    UiHarness ui(tree);
    auto* label = tree.root()->emplace_child<Label>("L", "défense réussie ç œ");
    label->set_uppercase(true);
    // These letters lie outside ASCII, so changing case byte by byte would leave them small. The
    // source text must stay as it was given, since the capitals are for display.
    EXPECT_EQ(label->displayed_text(), "DÉFENSE RÉUSSIE Ç Œ");
    EXPECT_EQ(label->text(), "défense réussie ç œ");
}

TEST(Label, TranslatedTextsDriveTheMinimumSizeUnlessTranslationIsOff) {
    SceneTree tree;
    UiHarness ui(tree);
    auto* label = tree.root()->emplace_child<Label>("L", "Garage");
    // Both labels hold the same source text, so the setting is the one thing that can make them
    // differ.
    auto* fixed = tree.root()->emplace_child<Label>("Fixed", "Garage");
    fixed->auto_translate = false;
    // Taken before a translator is set, as the width of the source text to compare with.
    const float before = label->get_combined_minimum_size().x;
    ui.ui().set_translator([](const std::string& s) { return s == "Garage" ? std::string("Workshop and garage") : s; });
    // Comes after the translator is set, so that labels reacting to it get the new text. The
    // minimum size must follow as well, not just the words shown.
    ui.ui().notify_locale_changed();
    EXPECT_EQ(label->displayed_text(), "Workshop and garage");
    EXPECT_GT(label->get_combined_minimum_size().x, before);
    EXPECT_EQ(fixed->displayed_text(), "Garage");
    EXPECT_EQ(ui.text_of("L"), "Garage") << "the harness reads the source text";
}
