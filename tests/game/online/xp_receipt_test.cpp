// The server's XP receipt on an online result: what is taken, what is dropped before any level
// is computed from it, and the guard that keeps re-sent results from starting more syncs.
#include "game/online/xp_receipt.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace velkstra::game {
namespace {

// The valid base of the tests: the detail lines add up to the gain (20 + 30 + 0 = 50), and the
// receipt id joins the session and the round as "s-1:2".
Record receipt() {
    return Record{{"pilot", "cloud-7"}, {"receipt", "s-1:2"}, {"total", 1250}, {"gain", 50},
                  {"detail", Record{{"participation", 20}, {"win", 30}, {"completion", 0}}},
                  {"season", Record{{"gain", 50}}}};
}

TEST(XpReceipt, AReceiptOfThisPilotAndRoundIsTakenWithItsLines) {
    const auto r = XpReceipt::clean(receipt(), "cloud-7", "s-1", 2);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->total, 1250);
    EXPECT_EQ(r->gain, 50);
    // The total already includes the gain: 1250 - 50 = 1200.
    EXPECT_EQ(r->total_before(), 1200);
    EXPECT_EQ(r->detail["round"], 20) << "participation reads as round";
    EXPECT_EQ(r->detail["party"], 0) << "completion reads as party";
    // The receipt has no such line, and a missing line reads as zero. A missing trial flag
    // likewise reads as false.
    EXPECT_EQ(r->detail["actions"], 0);
    EXPECT_EQ(r->season["gain"], 50);
    EXPECT_FALSE(r->trial);
    Record real = receipt();
    real["total"] = 1250.0;  // a whole number written as a real
    EXPECT_TRUE(XpReceipt::clean(real, "cloud-7", "s-1", 2).has_value());
}

TEST(XpReceipt, MalformedOrForeignReceiptsAreDropped) {
    // Each case changes one thing in a fresh valid receipt, so its label names the only reason for
    // the refusal.
    const auto with = [](const std::function<void(Record&)>& change) {
        Record r = receipt();
        change(r);
        return r;
    };
    // A gain of 2000 on a total of 1250 would put the total before the round at -750. A bad detail
    // line or season gain drops the whole receipt, not just that part.
    const struct {
        const char* label;
        Record value;
    } cases[] = {
        {"another pilot", with([](Record& r) { r["pilot"] = "cloud-8"; })},
        {"another epoch", with([](Record& r) { r["receipt"] = "s-1:1"; })},
        {"another session", with([](Record& r) { r["receipt"] = "s-2:2"; })},
        {"a fraction", with([](Record& r) { r["gain"] = 12.5; })},
        {"negative", with([](Record& r) { r["gain"] = -5; })},
        {"over a billion", with([](Record& r) { r["total"] = 1'000'000'001; })},
        {"gain above total", with([](Record& r) { r["gain"] = 2000; })},
        {"text for a number", with([](Record& r) { r["total"] = "1250"; })},
        {"infinite", with([](Record& r) { r["total"] = std::numeric_limits<double>::infinity(); })},
        {"no total", with([](Record& r) { r.erase("total"); })},
        {"a bad detail line", with([](Record& r) { r["detail"]["win"] = 1.5; })},
        {"detail not a record", with([](Record& r) { r["detail"] = 3; })},
        {"a bad season gain", with([](Record& r) { r["season"]["gain"] = -1; })},
        {"trial not a flag", with([](Record& r) { r["trial"] = "yes"; })},
        {"not a record", Record::array()},
    };
    for (const auto& c : cases) EXPECT_FALSE(XpReceipt::clean(c.value, "cloud-7", "s-1", 2).has_value()) << c.label;
    EXPECT_FALSE(XpReceipt::clean(receipt(), "", "s-1", 2).has_value()) << "no pilot to credit";
}

TEST(XpReceipt, ResentResultsStartOneSyncUnlessItFailed) {
    ReceiptSyncs syncs;
    EXPECT_TRUE(syncs.begin("s-1:1"));
    EXPECT_FALSE(syncs.begin("s-1:1")) << "a copy while the first sync runs";
    EXPECT_TRUE(syncs.begin("s-1:2")) << "another round's receipt is its own";
    // Round 2's sync is still open here: each receipt id has its own state, and finishing one
    // leaves the other alone.
    syncs.finish("s-1:1", false);
    EXPECT_TRUE(syncs.begin("s-1:1")) << "after a failure the next copy tries again";
    syncs.finish("s-1:1", true);
    EXPECT_FALSE(syncs.begin("s-1:1")) << "after a success, never again";
    // An empty id names no receipt, so it never starts a sync.
    EXPECT_FALSE(syncs.begin(""));
}

// The level rewards a receipt brought lie above the level of its total before the round (total -
// gain) and at most the level of the synced ledger. Levels: 100 XP is level 2, 250 level 3, 450
// level 4, 700 level 5.
TEST(XpReceipt, TheUnlocksAreTheRewardsOfTheLevelsTheRoundCrossed) {
    const std::vector<experience::LevelReward> rewards = {
        {"avatar", "gold", 2}, {"livery", "stripes", 3}, {"sticker", "flame", 4}, {"avatar", "wolf", 5}};
    // The ids are joined in the order returned, so the cases check the order of the unlocks as
    // well as their choice.
    const auto ids = [](const Record& unlocks) {
        std::string out;
        for (const Record& u : unlocks) out += (out.empty() ? "" : ",") + u.value("id", std::string());
        return out;
    };
    // In "exactly on the level before", 460 - 210 = 250 is already level 3, so "stripes" was
    // earned earlier and only "flame" is new. With the ledger ahead, 210 is level 2 and 700 is
    // level 5, which gives levels 3 to 5. With the ledger behind, 160 and 120 are both level 2, so
    // nothing is new.
    const struct {
        const char* label;
        std::int64_t total, gain, ledger;
        const char* unlocks;
    } cases[] = {
        {"inside a level", 240, 60, 240, ""},
        {"one level", 260, 50, 260, "stripes"},
        {"two levels", 460, 300, 460, "stripes,flame"},
        {"from nothing", 100, 100, 100, "gold"},
        {"exactly on the level before", 460, 210, 460, "flame"},
        {"the ledger ahead of the receipt", 260, 50, 700, "stripes,flame,wolf"},
        {"the ledger behind the receipt", 460, 300, 120, ""},
    };
    for (const auto& c : cases) {
        // The receipt is filled by hand, without clean(), as the unlocks depend only on its total
        // and gain.
        XpReceipt r;
        r.total = c.total;
        r.gain = c.gain;
        const Record unlocks = r.unlocks(experience::progress(c.ledger).level, rewards);
        EXPECT_EQ(ids(unlocks), c.unlocks) << c.label;
    }
    XpReceipt two;
    two.total = 460;
    two.gain = 300;
    // 460 - 300 = 160 is level 2, so a ledger at level 4 unlocks levels 3 and 4.
    const Record unlocks = two.unlocks(4, rewards);
    ASSERT_EQ(unlocks.size(), 2u);
    EXPECT_EQ(unlocks[0], (Record{{"kind", "livery"}, {"id", "stripes"}, {"level", 3}}));
    // Without a list the call uses the built-in reward table, and the result is an empty array,
    // not null.
    EXPECT_EQ(two.unlocks(4), Record::array()) << "this build's table has no rewards";
}

}  // namespace
}  // namespace velkstra::game
