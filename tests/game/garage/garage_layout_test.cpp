// The garage page's layout classes by available height, and what each changes.
#include "game/garage/garage_layout.hpp"

#include <gtest/gtest.h>

using velkstra::game::GarageLayout;
using Kind = GarageLayout::Kind;

TEST(GarageLayout, TheHeightAndAResumableMatchChooseTheClass) {
    struct Row {
        float height;
        bool resumable;
        Kind kind;
        bool tight_spacing;
    };
    const Row rows[] = {
        {720, false, Kind::Normal, false}, {500, false, Kind::Normal, false}, {720, true, Kind::Compact, false},
        {0, false, Kind::Compact, true},   {-5, true, Kind::Compact, true},   {499, false, Kind::Short, false},
        {400, true, Kind::Short, false},   {399, false, Kind::Tight, true},   {1, false, Kind::Tight, true},
    };
    for (const Row& r : rows) {
        const GarageLayout l = GarageLayout::for_height(r.height, r.resumable);
        EXPECT_EQ(l.kind, r.kind) << r.height << " resumable " << r.resumable;
        EXPECT_EQ(l.tight_spacing, r.tight_spacing) << r.height;
    }
}
