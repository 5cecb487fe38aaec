#include "game/garage/garage_layout.hpp"

namespace velkstra::game {

GarageLayout GarageLayout::for_height(float h, bool resumable) {
    GarageLayout l;
    if (h >= 500.0f && !resumable) return l;
    l.kind = h >= 500.0f || h <= 0.0f ? Kind::Compact : h >= 400.0f ? Kind::Short : Kind::Tight;
    // What compact, short and tight share.
    l.characteristics_width = 216;
    l.title_font = 30;
    l.description = false;
    l.customize_font = 21;
    l.tab_font = 17;
    l.theme_font = 14;
    l.course_height = 44;
    l.course_font = 19;
    l.vehicle_card = {128, 100};
    l.vehicle_art = 40;
    l.pattern_card = 156;
    if (l.kind == Kind::Compact) {
        l.tight_spacing = h <= 0.0f;
        return l;
    }
    l.rating_font = l.kind == Kind::Short ? 14 : 12;
    l.characteristics_width = 196;
    l.title_font = 24;
    l.rotation_hint = false;
    l.summary_font = 12;
    l.tight_spacing = l.kind == Kind::Tight;
    return l;
}

}  // namespace velkstra::game
