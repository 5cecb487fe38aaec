// The garage's first-run login: the screen opens over a garage with no pilot, the guest's choice
// waits for the age screen of the age access node, the first pilot closes it, and an account
// change that leaves no login choice opens it again.
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "game/account/login_choice.hpp"
#include "game/language/language.hpp"
#include "game/login/login_screen.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/age_screen.hpp"
#include "game/services/age_access.hpp"
#include "menu_fixture.hpp"

namespace velkstra::game {
namespace {

struct GarageLogin : ::testing::Test {
    GarageLogin() { age_access::reset(); }
    ~GarageLogin() override { age_access::reset(); }

    // The global nodes as the program makes them, over the fixture's garage.
    AccessController* start(test_support::MenuFixture& s) {
        EXPECT_TRUE(Language::save("fr"));
        s.tree.service<Input>();
        s.tree.add_global(std::make_unique<Language>(false));
        auto* access = static_cast<AccessController*>(
            s.tree.add_global(std::make_unique<AccessController>([] { return login_choice::mode(); })));
        s.garage->open(Record{{"name", "Testeur"}}, false);
        frames(s);
        return access;
    }
    static void frames(test_support::MenuFixture& s, int n = 4) {
        for (int i = 0; i < n; ++i) s.ui.frame();
    }
};

TEST_F(GarageLogin, AGuestAnswersTheAgeScreenThenGetsTheFirstPilot) {
    test_support::MenuFixture s(false);
    AccessController* access = start(s);
    ASSERT_NE(s.garage->login_screen, nullptr);
    EXPECT_EQ(access->screen(), nullptr) << "no age question before the login choice";

    ASSERT_TRUE(s.ui.tap("ContinueGuest"));
    frames(s);
    AgeScreen* age = access->screen();
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(profiles::active(), profiles::PENDING) << "the pilot waits for the answer";
    EXPECT_NE(s.garage->login_screen, nullptr);

    age->find_child_as<Button>("AgeRange_25_34")->pressed.emit();
    age->confirm_button()->pressed.emit();
    frames(s);
    EXPECT_EQ(s.garage->login_screen, nullptr);
    EXPECT_EQ(s.garage->find_child(LoginScreen::NODE_NAME, false), nullptr);
    const std::string pilot = profiles::active();
    EXPECT_NE(pilot, profiles::PENDING);
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_EQ(age_access::profile(), pilot);
    EXPECT_EQ(age_access::band(), "older");
    EXPECT_EQ(access->screen(), nullptr);

    // Forgetting the login choice (an account change) brings the screen back, once.
    ASSERT_TRUE(ok(login_choice::choose("none")));
    s.garage->store_account->changed.emit();
    frames(s);
    LoginScreen* again = s.garage->login_screen;
    ASSERT_NE(again, nullptr);
    s.garage->store_account->changed.emit();
    frames(s);
    EXPECT_EQ(s.garage->login_screen, again);
}

TEST_F(GarageLogin, APlayerPastTheLoginSeesNoScreen) {
    test_support::MenuFixture s;
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    start(s);
    EXPECT_EQ(s.garage->login_screen, nullptr);
    EXPECT_EQ(s.garage->find_child(LoginScreen::NODE_NAME, false), nullptr);
    EXPECT_TRUE(s.ui.tap("HomePlay"));
}

}  // namespace
}  // namespace velkstra::game
