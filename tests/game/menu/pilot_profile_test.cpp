// The profile a room and the results read of the active pilot: its avatar, level and badge are
// the pilot's own (each only while owned), never a constant card.
#include <gtest/gtest.h>

#include "game/menu/pilot_profile.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

using PilotProfileTest = test_support::ProgressionTest;

void ledger_file(const std::string& id, const Record& data) {
    ConfigFile f;
    f.set_value("progress", "schema", 2);
    f.set_value("progress", "data", data);
    ASSERT_TRUE(ok(profiles::save_config(f, achievements::path(id))));
}

TEST_F(PilotProfileTest, TheCardCarriesTheActivePilotsAvatarLevelAndBadge) {
    const std::string id = fresh_pilot();
    const std::string badge = records::get_text(achievements::catalog()[0], "id");
    ASSERT_TRUE(ok(profiles::update_config(profiles::profile_path(id), [&](ConfigFile& f) {
        f.set_value("identity", "avatar", "fox");
        f.set_value("identity", "badge", badge);
        return Status::Ok;
    })));
    ledger_file(id, {{"xp", {{"total", 0}}}, {"unlocked", {{badge, "2026-01-02"}}}});

    const Record garage{{"name", "Léa"}, {"number", 1}, {"vehicle", 2}};
    const Record card = pilot_profile::capture(garage);
    EXPECT_EQ(card["avatar"], "fox") << "the worn avatar, not the helmet";
    EXPECT_EQ(card["level"], 1) << "a new pilot is level 1, so its card reads Niv. 1";
    EXPECT_EQ(card["badge"], badge);
    EXPECT_EQ(card["name"], "Léa") << "the garage's fields are kept";
    EXPECT_EQ(card["vehicle"], 2);

    // A badge the ledger no longer holds, and an avatar not owned, fall back to the guest's card.
    ASSERT_TRUE(ok(profiles::update_config(profiles::profile_path(id), [&](ConfigFile& f) {
        f.set_value("identity", "avatar", "gold");  // a season reward, no season runs
        return Status::Ok;
    })));
    ledger_file(id, {{"xp", {{"total", 0}}}});
    const Record dropped = pilot_profile::capture(garage);
    EXPECT_EQ(dropped["avatar"], "helmet");
    EXPECT_EQ(dropped["badge"], "");

    EXPECT_EQ(pilot_profile::capture(Record(3))["avatar"], "helmet") << "not a record: a card of the pilot alone";
}

}  // namespace
}  // namespace velkstra::game
