// Name tags in the 3D world: the label image the renderer draws must hold the text, in white,
// inside its outline colour, and grow with the outline.
#include <gtest/gtest.h>

#include "engine/render/label_3d.hpp"
#include "engine/ui/label_text.hpp"

using namespace velkstra;

namespace {

struct Coverage {
    int text = 0;     // nearly white and opaque
    int outline = 0;  // opaque, in the outline colour
};

// Pixels below 0.95 alpha are skipped, and smoothed ones that blend white into the outline match
// neither colour, so the two counts do not add up to the glyph area. White is tested first, so the
// edge colour passed in must not be close to white.
Coverage count(const Image& image, const Color& edge) {
    Coverage c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Color p = image.get_pixel(x, y);
            if (p.a < 0.95f) continue;
            if (p.r > 0.95f && p.g > 0.95f && p.b > 0.95f) ++c.text;
            else if (std::abs(p.r - edge.r) < 0.05f && std::abs(p.g - edge.g) < 0.05f && std::abs(p.b - edge.b) < 0.05f) ++c.outline;
        }
    return c;
}

}  // namespace

TEST(LabelText, ALabelIsWhiteTextInsideItsOutline) {
    Label3D label;
    label.text = "P1 · Zoé";
    label.font_size = 32;
    label.outline_modulate = Color(0.1f, 0.2f, 0.9f, 1.0f);

    // The image without an outline is the yardstick for the sizes and counts that follow.
    label.outline_size = 0;
    const Image bare = rasterize_label(label);
    ASSERT_FALSE(bare.empty()) << "run scripts/setup: the fonts are copied into build/assets/fonts";
    const Coverage plain = count(bare, label.outline_modulate);
    EXPECT_GT(plain.text, 100);
    EXPECT_EQ(plain.outline, 0);
    EXPECT_EQ(bare.get_pixel(0, 0).a, 0.0f) << "the margin stays clear";

    label.outline_size = 12;
    const Image outlined = rasterize_label(label);
    // The outline size is what each dimension gains in total, not per side: 12 makes the image 12
    // px wider, not 24.
    EXPECT_EQ(outlined.width(), bare.width() + 12);
    EXPECT_EQ(outlined.height(), bare.height() + 12);
    const Coverage both = count(outlined, label.outline_modulate);
    // The outline may eat into the white at the glyph edges, so half of the bare count is enough
    // here.
    EXPECT_GT(both.text, plain.text / 2);
    EXPECT_GT(both.outline, plain.text) << "the outline surrounds every glyph";

    label.font = "fonts/BarlowCondensed-ExtraBold.ttf";
    EXPECT_NE(rasterize_label(label).width(), outlined.width()) << "the label's own face is used";
    label.font = "fonts/missing.ttf";
    EXPECT_EQ(rasterize_label(label).width(), outlined.width()) << "a missing face falls back to the body font";
    label.text.clear();
    EXPECT_TRUE(rasterize_label(label).empty());
}

TEST(LabelText, ANameTagInAnotherScriptHasItsGlyphsAndEmojiTheirColours) {
    Label3D label;
    label.font_size = 32;
    label.outline_size = 8;
    label.outline_modulate = Color(0.1f, 0.2f, 0.9f, 1.0f);
    label.text = "李小龙";
    const Coverage han = count(rasterize_label(label), label.outline_modulate);
    EXPECT_GT(han.text, 100) << "white glyphs, not nothing";

    label.text = "🔥";
    const Image flame = rasterize_label(label);
    ASSERT_FALSE(flame.empty());
    int warm = 0;
    for (int y = 0; y < flame.height(); ++y)
        for (int x = 0; x < flame.width(); ++x) {
            const Color p = flame.get_pixel(x, y);
            // The comparison adds 0 or 1 per pixel. The outline, with red 0.1 and blue 0.9, fails
            // both colour limits and cannot be counted as flame.
            warm += p.a > 0.95f && p.r > 0.8f && p.b < 0.3f;
        }
    EXPECT_GT(warm, 50) << "the flame keeps its red and yellow inside the outline";
}

TEST(LabelText, InstallingKeepsARasterizerAlreadySet) {
    // The rasterizer is shared by the whole process, so the test keeps the current one and puts it
    // back at the end; otherwise later tests would draw 3x3 labels. The checks are EXPECT rather
    // than ASSERT, so a failing one still reaches that last line.
    const LabelRasterizer before = label_rasterizer();
    set_label_rasterizer([](const Label3D&) { return Image(3, 3); });
    install_label_rasterizer();
    EXPECT_EQ(label_rasterizer()(Label3D()).width(), 3);
    // An empty function stands for no rasterizer, which is the state in which installing takes
    // effect.
    set_label_rasterizer({});
    install_label_rasterizer();
    Label3D label;
    label.text = "A";
    EXPECT_FALSE(label_rasterizer()(label).empty());
    set_label_rasterizer(before);
}

// A tag on two lines is one line high per line, as wide as its longer line, with text on both.
TEST(LabelText, ALineBreakStacksTheLines) {
    Label3D one, two;
    one.text = "Zoé";
    // The second line repeats the text of the single label and is wider than "P1", so both images
    // must come out equally wide.
    two.text = "P1\nZoé";
    one.font_size = two.font_size = 32;
    one.outline_size = two.outline_size = 0;
    const Image single = rasterize_label(one), stacked = rasterize_label(two);
    ASSERT_FALSE(single.empty()) << "run scripts/setup: the fonts are copied into build/assets/fonts";
    ASSERT_FALSE(stacked.empty());
    EXPECT_EQ(stacked.width(), single.width());
    EXPECT_GT(stacked.height(), single.height() * 3 / 2);
    // Counts the pixel rows from "from" up to but not including "to" that hold at least one pixel
    // more than half opaque. The break makes a row count once, however much ink it has.
    auto ink_rows = [](const Image& image, int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.get_pixel(x, y).a > 0.5f) {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT(ink_rows(stacked, 0, stacked.height() / 2), 0) << "the first line";
    EXPECT_GT(ink_rows(stacked, stacked.height() / 2, stacked.height()), 0) << "the second line";
}
