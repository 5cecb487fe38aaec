/*
 * Checks how loosely typed records become valid paint ids and racing numbers. The clean functions
 * take texts, numbers, null and other values, and answer with a usable value or a default; the
 * colour lookup and the labels are then tested on bad input as well, where they give a default
 * result. The paint tables are also walked in full to keep ids, colours and names aligned by
 * index.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(CarPaint, CleanKeepsKnownIdsAndMapsEverythingElse) {
    struct Case {
        Record value;
        const char* expected;
    };
    // The match is exact: gold is an alias of pink, but GOLD falls to orange. An array holding a
    // known id is not unpacked.
    const Case cases[] = {
        {"gold", "pink"},          {"GOLD", "orange"},   {"", "orange"},
        {3, "orange"},             {Record(), "orange"}, {"starter_lime", "starter_lime"},
        {"slot_season1_premium_13", "slot_season1_premium_13"}, {true, "orange"},
        {Record::array({"blue"}), "orange"}, {"blue", "blue"},
    };
    for (const Case& c : cases) EXPECT_EQ(car_paint::clean(c.value), c.expected) << c.value.dump();
}

TEST(CarPaint, ColoursAndBasePaints) {
    EXPECT_EQ(car_paint::color(Record("unknown")), Color::hex("#FF6B35"));
    EXPECT_EQ(car_paint::color(Record("gold")), Color::hex("#FF36A6"));
    EXPECT_EQ(car_paint::color(Record("slot_season1_free_08")), Color::hex("#D4B580"));
    EXPECT_TRUE(car_paint::is_base("pink"));
    EXPECT_TRUE(car_paint::is_base("orange"));
    EXPECT_FALSE(car_paint::is_base("starter_navy"));
    // is_base takes the id as it stands: gold is refused although clean turns it into pink, a base
    // paint.
    EXPECT_FALSE(car_paint::is_base("gold"));
    // The three lists stay parallel and every id is distinct.
    for (int i = 0; i < car_paint::COUNT; ++i) {
        EXPECT_EQ(car_paint::index_of(Record(std::string(car_paint::IDS[i]))), i);
        EXPECT_TRUE(Color::parse_hex(car_paint::COLORS[i]).has_value());
        EXPECT_FALSE(car_paint::NAMES[i].empty());
    }
}

TEST(CarNumber, CleanReadsTextsWholeNumbersAndRefusesTheRest) {
    struct Case {
        Record value;
        int fallback;
        int expected;
    };
    // A leading plus or zero is read, spaces and trailing letters are not, and 42.0 passes as
    // whole where 42.5 does not. The fallback comes back unchanged even at 0, below the accepted 1
    // to 99.
    const Case cases[] = {
        {"7", 1, 7},    {"07", 1, 7},    {"+5", 1, 5},   {"-5", 1, 1},  {"100", 1, 1},
        {"7a", 1, 1},   {42.0, 1, 42},   {42.5, 1, 1},   {0, 1, 1},     {99, 1, 99},
        {100, 1, 1},    {true, 1, 1},    {"", 0, 0},     {"x", 1, 1},   {Record(), 1, 1},
        {" 7", 1, 1},   {"+", 1, 1},     {-3, 1, 1},     {std::numeric_limits<double>::infinity(), 1, 1},
        {std::numeric_limits<std::uint64_t>::max(), 1, 1}, {"12", 0, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(car_number::clean(c.value, c.fallback), c.expected) << c.value.dump() << " fb " << c.fallback;
}

TEST(CarNumber, LabelsHaveTwoDigits) {
    EXPECT_EQ(car_number::label(7), "07");
    EXPECT_EQ(car_number::label(0), "01");
    EXPECT_EQ(car_number::label("99"), "99");
    EXPECT_EQ(car_number::label("x"), "01");
}
