// The garage page's four layout classes, chosen by the height the page has: normal (500 or more,
// no match to resume), compact (500 or more over a resumable match, or no height yet), short
// (400 to 499) and tight (1 to 399; no height yet also takes the tight spacing). Each class
// gives the sizes of the page's texts, columns, cards and course button.
#pragma once

#include "engine/math/vector2.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

struct GarageLayout {
    enum class Kind { Normal, Compact, Short, Tight };
    Kind kind = Kind::Normal;
    int rating_font = 16;
    float characteristics_width = 240;
    int title_font = 36;
    bool description = true;
    bool rotation_hint = true;
    int customize_font = 28;
    int tab_font = 21;
    int theme_font = 16;
    int summary_font = 14;
    float course_height = 58;
    int course_font = 22;
    Vector2 vehicle_card{136, 132};
    float vehicle_art = 72;
    float pattern_card = 196, sticker_card = 112, other_card = 92;
    // Rows and columns closed up.
    bool tight_spacing = false;

    static GarageLayout for_height(float height, bool resumable);
};

namespace garage_layout {

// The preview podium under `parent` (the stage): a disc of radius width / 2, 0.13 high, centred
// 0.06 below the stage, in #E1DDD3 (metallic 0.1), with a paper top disc 0.02 radius smaller,
// 0.025 high, 0.02 above; 48 sides each. The podium node "Podium" is scaled in depth by
// depth / width, so a wide stage stays an ellipse under a long car.
Node3D* podium(Node3D& parent, float width = 4.6f, float depth = 4.6f);

}  // namespace garage_layout

}  // namespace velkstra::game
