// The participants table's roster with pilot names in Arabic, Hebrew, Chinese, Japanese and with
// emoji, drawn headless and saved (screens/roster_world_names.png), and the same table drawn with
// the script fallbacks turned off, as boxes (screens/roster_boxes.png). Each name's button must
// show glyphs, its pixels differing from its boxes, and the emoji name the emoji's own colours
// where every other name is ink on paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/font.hpp"
#include "engine/ui/font_fallback.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/results/participants_table.hpp"
#include "game/scene/result_pictures.hpp"
#include "game/style/ui_style.hpp"
#include "support/gl_test.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr int W = 1280, H = 720;

const std::vector<std::string> NAMES = {"محمد العربي", "李小龙", "Léa 🔥🏁", "さくら", "שלום 42"};
constexpr std::size_t EMOJI_NAME = 2;

Record roster() {
    Record r = Record::array();
    for (const std::string& n : NAMES) r.push_back(Record{{"name", n}, {"bot", true}});
    return r;
}

// The faces the table draws names with, with or without the script fallbacks.
void use_script_fallbacks(bool on) {
    for (const FontRef& f : {ui_style::title(), ui_style::body(), Font::default_font()})
        if (f) f->set_script_fallbacks(on ? FallbackChain::standard() : nullptr);
}

Record round_rows() {
    Record rows = Record::array();
    for (int slot = 0; slot < static_cast<int>(NAMES.size()); ++slot)
        rows.push_back(Record{{"slot", slot}, {"rank", slot + 1}, {"state", "resolved"}, {"wins", 0}, {"points", 5 - slot},
                              {"boardings", 1}, {"attempts", 2}, {"defenses", 0}, {"occupied", 3.0}});
    return Record::array({Record{{"number", 1}, {"rows", rows}, {"resolved", true}}});
}

struct Drawn {
    Image frame;
    std::vector<Rect2> names;  // each pilot button, in slot order
};

struct RosterGl : test_support::GlTest {
    RosterGl() : GlTest(W, H) {}
    void TearDown() override { use_script_fallbacks(true); }

    Drawn draw(bool fallbacks) {
        use_script_fallbacks(fallbacks);
        result_pictures::install();
        test_support::RenderScene3D s;
        auto* screens = s.root->emplace_child<CanvasLayer>("Screens", 10);
        auto* results = screens->emplace_child<ColorRect>("Results", Color::hex("#F4F0E5"));
        results->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        auto* table = results->emplace_child<ParticipantsTable>();
        table->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 40);
        attach_ui(s.tree, *renderer);
        table->configure("ramp", round_rows(), roster(), -1, false);
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        Drawn d{*renderer->capture_frame(), {}};
        use_script_fallbacks(true);
        for (std::size_t slot = 0; slot < NAMES.size(); ++slot) {
            Control* row = table->rows_box->find_control("ParticipantRow" + std::to_string(slot));
            Control* button = row ? row->find_control("PilotButton") : nullptr;
            d.names.push_back(button ? button->global_rect() : Rect2());
        }
        return d;
    }
};

// Pixels of the rectangle that differ clearly between the two frames.
int differing(const Image& a, const Image& b, const Rect2& r) {
    int differ = 0;
    for (int y = static_cast<int>(r.position.y); y < static_cast<int>(r.position.y + r.size.y); ++y)
        for (int x = static_cast<int>(r.position.x); x < static_cast<int>(r.position.x + r.size.x); ++x) {
            const auto p = test_support::pixel(a, x, y), q = test_support::pixel(b, x, y);
            differ += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90;
        }
    return differ;
}

// Pixels of a kind in the rectangle.
int count(const Image& frame, const Rect2& r, bool (*kind)(const test_support::Rgba8&)) {
    int n = 0;
    for (int y = static_cast<int>(r.position.y); y < static_cast<int>(r.position.y + r.size.y); ++y)
        for (int x = static_cast<int>(r.position.x); x < static_cast<int>(r.position.x + r.size.x); ++x)
            n += kind(test_support::pixel(frame, x, y));
    return n;
}

// The flame's red and yellow.
bool flame(const test_support::Rgba8& p) { return p.r > 200 && p.b < 80; }

}  // namespace

TEST_F(RosterGl, NamesInEveryScriptShowGlyphsNotBoxes) {
    const Drawn names = draw(true);
    ASSERT_TRUE(names.frame.save_png(test_support::picture_path("screens", "roster_world_names.png")));
    const Drawn boxes = draw(false);
    ASSERT_TRUE(boxes.frame.save_png(test_support::picture_path("screens", "roster_boxes.png")));

    for (std::size_t slot = 0; slot < NAMES.size(); ++slot) {
        const Rect2& r = names.names[slot];
        ASSERT_GT(r.size.x, 20.0f) << "no pilot button for " << NAMES[slot];
        ASSERT_EQ(r, boxes.names[slot]) << "both tables lay out alike";
        EXPECT_GT(differing(names.frame, boxes.frame, r), 150) << NAMES[slot] << " looks like its boxes";
    }
    EXPECT_GT(count(names.frame, names.names[EMOJI_NAME], flame), 40) << "the emoji keep their colours";
    EXPECT_LT(count(boxes.frame, boxes.names[EMOJI_NAME], flame), 10);
}
