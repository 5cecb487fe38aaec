// The waiting room's seat list: seats six a page with its pager, clamped seat counts, a page kept
// (and clamped) across reconfigurations and reset to the first, searching placeholders after the
// filled seats; and the tip strip's button and texts following the rotation.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/online/tip_rotation.hpp"
#include "game/services/remote_config.hpp"

namespace velkstra::game {
namespace {

// Seat i is named P followed by i and carries vehicle number i; odd seats are bots and every seat
// has level 3, so seats(3) gives P0, the bot P1 and P2. Zero gives an empty array.
Record seats(int filled) {
    Record out = Record::array();
    for (int i = 0; i < filled; ++i) out.push_back({{"name", "P" + std::to_string(i)}, {"vehicle", i}, {"bot", i % 2 == 1}, {"level", 3}});
    return out;
}

// The tree is declared before the harness, which is built from it. The tree's root owns the list,
// so the pointer here stays borrowed. The locale is set before the list is built because the tests
// compare French texts.
struct SeatFixture {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    PilotList* list = nullptr;
    SeatFixture() {
        translation::set_locale("fr");
        list = static_cast<PilotList*>(tree.root()->add_child(std::make_unique<PilotList>()));
        ui.frame();
    }
    // The texts of the rows shown: a pilot's name or the placeholder.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : list->rows->children()) {
            // SeatLine shares the prefix of the seat rows without being one, so it is excluded by
            // name; counting it would inflate the row totals.
            if (row->name().rfind("Seat", 0) != 0 || row->name() == "SeatLine") continue;
            if (const auto* waiting = row->find_child_as<Label>("SeatWaiting")) out.push_back(waiting->text());
            else if (const auto* name = row->find_child_as<Label>("PilotName")) out.push_back(name->text());
        }
        return out;
    }
};

TEST(WaitingSeats, PagesOfSixWithTheirRange) {
    SeatFixture f;
    struct Case {
        int seats, filled;
        std::vector<std::string> ranges;  // one per page; empty: no pager
        int shown_on_first;
    };
    // Fifteen seats make pages of 6, 6 and 3. Six fit on one page, so the pager stays hidden. Zero
    // still shows one row, and 40 is cut to 25, which leaves a single seat on the fifth page.
    const Case cases[] = {
        {15, 15, {"Places 1–6 sur 15", "Places 7–12 sur 15", "Places 13–15 sur 15"}, 6},
        {6, 2, {}, 6},
        {0, 0, {}, 1},
        {40, 3, {"Places 1–6 sur 25", "Places 7–12 sur 25", "Places 13–18 sur 25", "Places 19–24 sur 25", "Places 25–25 sur 25"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        f.list->configure(seats(c.filled), c.seats, false);
        // The list is shared by all the cases and the taps below move it forward, so it goes back
        // to its first page before the rows are counted.
        f.list->reset();
        f.ui.frame();
        EXPECT_EQ(f.list->pager->is_visible(), !c.ranges.empty());
        EXPECT_EQ(static_cast<int>(f.rows().size()), c.shown_on_first);
        EXPECT_EQ(f.list->page_count(), std::max<int>(1, static_cast<int>(c.ranges.size())));
        for (std::size_t p = 0; p < c.ranges.size(); ++p) {
            EXPECT_EQ(f.list->range->text(), c.ranges[p]);
            EXPECT_EQ(f.list->page_label->text(), std::to_string(p + 1) + " / " + std::to_string(c.ranges.size()));
            EXPECT_EQ(f.list->previous->disabled(), p == 0);
            EXPECT_EQ(f.list->next->disabled(), p + 1 == c.ranges.size());
            // On the last page the button has just been checked as disabled, so the result of this
            // tap is not asserted.
            f.ui.tap("NextPilots");
            f.ui.frame();
        }
    }
}

TEST(WaitingSeats, FilledSeatsComeFirstAndThePageIsKeptWithinRange) {
    SeatFixture f;
    Record mixed = seats(3);
    // An entry that is not a record takes no seat: the array holds four entries, yet the counter
    // reads 3 of 10.
    mixed.push_back("not a seat");
    f.list->configure(mixed, 10, false);
    f.ui.frame();
    EXPECT_EQ(f.list->counter->text(), "3 / 10");
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"P0", "P1", "P2", "Recherche d’un pilote…", "Recherche d’un pilote…",
                                                  "Recherche d’un pilote…"}));
    // The second page holds seats 7 to 10, all past the three filled ones, hence four
    // placeholders.
    f.list->change_page(1);
    EXPECT_EQ(f.rows(), std::vector<std::string>(4, "Recherche d’un pilote…"));
    // The bot reads "IA", a levelled human "Niv. 3"; the vehicle label names the car.
    f.list->change_page(-1);
    // Seat1 has level 3 like the others, so reading "IA" shows that being a bot wins over the
    // level.
    const Node* bot = f.list->rows->find_child("Seat1");
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->find_child_as<Label>("PilotMeta")->text(), "IA");
    EXPECT_EQ(f.list->rows->find_child("Seat0")->find_child_as<Label>("PilotMeta")->text(), "Niv. 3");
    EXPECT_EQ(bot->find_child_as<Label>("SeatVehicle")->text(), "BÉLIER");
    f.list->configure(seats(2), 2, false, true);
    EXPECT_EQ(f.list->rows->find_child("Seat0")->find_child_as<Label>("SeatVehicle")->text(), "CAMION");

    // Fifteen seats give pages 0 to 2, so the third step forward has nowhere to go.
    f.list->configure(seats(15), 15, false);
    f.list->change_page(1);
    f.list->change_page(1);
    f.list->change_page(1);
    EXPECT_EQ(f.list->page, 2) << "the last page is as far as it goes";
    // Six seats leave one page, so the kept page 2 is pulled back to 0; otherwise no row would
    // show.
    f.list->configure(seats(6), 6, true);
    EXPECT_EQ(f.list->page, 0);
    EXPECT_EQ(f.rows().size(), 6u);
    // The same configuration keeps the rows themselves.
    const Node* first = f.list->rows->find_child("Seat0");
    f.list->configure(seats(6), 6, true);
    EXPECT_EQ(f.list->rows->find_child("Seat0"), first);
    // Seats and arguments stay the same here, so the language alone must force the rows to be
    // rebuilt.
    translation::set_locale("en");
    f.list->configure(seats(6), 6, true);
    EXPECT_NE(f.list->rows->find_child("Seat0"), first) << "a new language redraws";
    EXPECT_EQ(f.list->heading->text(), "THE DRIVERS");
    translation::set_locale("fr");
}

TEST(WaitingTips, TheStripFollowsItsRotation) {
    remote_config::reset();
    // Both tips have the same body text, so only the title, made from the id, tells them apart.
    auto tip = [](const std::string& id) {
        return Record{{"id", id}, {"modes", {"king"}}, {"tracks", Record::array()}, {"vehicles", Record::array()},
                      {"title", {{"fr", id + " fr"}, {"en", id + " en"}}}, {"text", {{"fr", "t"}, {"en", "t"}}}};
    };
    TipRotation::set_catalogue(TipRotation::parse(records::to_json(Record{{"tips", {tip("a"), tip("b")}}})));
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    auto* strip = static_cast<TipStrip*>(tree.root()->add_child(std::make_unique<TipStrip>()));
    strip->configure("king", 0, 0, false, true);
    ui.frame();
    EXPECT_EQ(strip->category->text(), "ASTUCE · KING");
    // Which tip comes first is not assumed; the checks only compare one title with the next.
    const std::string first = strip->title->text();
    EXPECT_FALSE(strip->next_button->disabled());
    ui.tap("NextTip");
    ui.frame();
    EXPECT_NE(strip->title->text(), first);
    // Running, the strip moves on by itself after the interval.
    const std::string second = strip->title->text();
    // This is 660 frames of a sixtieth of a second, 11 simulated seconds. With two tips the strip
    // must change an odd number of times in that span, since a second change would bring the
    // earlier title back.
    for (int i = 0; i < 11 * 60; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_NE(strip->title->text(), second);
    // Not running, it stays.
    strip->configure("king", 0, 0, false, false);
    const std::string kept = strip->title->text();
    for (int i = 0; i < 11 * 60; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(strip->title->text(), kept);
    // The catalogue changes under a live strip, so its tips are reset before it is configured
    // again.
    TipRotation::set_catalogue(TipRotation::parse(records::to_json(Record{{"tips", {tip("a")}}})));
    strip->tips.reset();
    strip->configure("king", 0, 0, false, true);
    EXPECT_TRUE(strip->next_button->disabled()) << "one tip: no other to show";
    // The catalogue is shared beyond this strip, so it is emptied to keep these tips out of later
    // tests.
    TipRotation::set_catalogue(Record::object());
}

}  // namespace
}  // namespace velkstra::game
