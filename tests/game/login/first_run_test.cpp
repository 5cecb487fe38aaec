// A first run on a device where the game server cannot be reached: the login screen creates the
// first local pilot, and that pilot's solo King round is credited in its ledger.
#include <gtest/gtest.h>

#include "../round/shell_fixture.hpp"
#include "engine/core/files.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/account_session.hpp"
#include "game/account/login_choice.hpp"
#include "game/account/secure_session.hpp"
#include "game/core/settings_writer.hpp"
#include "game/login/login_screen.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "engine/ui/button.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

TEST(FirstRun, OfflineGuestGetsALocalPilotWhoseRoundIsCredited) {
    profiles::reset_state();
    account_session::reset();
    secure_session::reset();
    // No route to any server: the public host is unset and nothing listens on loopback.
    os::set_user_args({});
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_EQ(profiles::active(), profiles::PENDING);

    auto* service = static_cast<AccountService*>(r.tree.root()->add_child(std::make_unique<AccountService>()));
    auto* screen = LoginScreen::open_if_needed(r.tree.root(), service);
    ASSERT_NE(screen, nullptr);
    r.step(2);
    dynamic_cast<Button*>(screen->find_child("ContinueGuest", true))->pressed.emit();
    r.step(2);
    const auto pilot = profiles::active();
    ASSERT_NE(pilot, profiles::PENDING);
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_EQ(r.tree.root()->find_child(LoginScreen::NODE_NAME, false), nullptr) << "the screen closed";

    // The garage reads the new pilot on the service's `changed`; its next round credits it.
    s.progression_profile_id = pilot;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    r.pin_on_deck(s.round().car());
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 12 * 60));
    const auto report = s.last_progression_report;
    EXPECT_EQ(report.value("error", std::string()), "ok") << report.dump();
    const auto xp = report.value("xp", Record());
    ASSERT_TRUE(xp.is_object()) << report.dump();
    EXPECT_GT(xp.value("gain", 0), 0) << xp.dump();
    const auto ledger = profiles::load_config("achievements_" + pilot + ".cfg");
    ASSERT_TRUE(ledger.loaded());
    EXPECT_EQ(ledger.config.get_record("progress", "data")["local_events"].size(), 1u);

    account_session::reset();
    profiles::reset_state();
}

}  // namespace
}  // namespace velkstra::test_support
