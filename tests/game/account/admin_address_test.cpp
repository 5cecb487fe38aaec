// The admin check against real sign-ins on the local game server: it keys on the full address
// the server verified, which two accounts sharing a masked form ("le***@mail.test") do not share.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "account_fixture.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/login_choice.hpp"
#include "game/diagnostics/admin_access.hpp"

namespace velkstra::test_support {
namespace {

class AdminAddressTest : public GoogleAccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_google_service());
        admin_access::set_admin_digest_for_tests(admin_access::address_digest("Lea.Martin@mail.test"));
    }
    void TearDown() override {
        admin_access::set_admin_digest_for_tests("");
        AccountTest::TearDown();
    }
    bool allowed() const { return admin_access::allowed(svc->verified_session().get()); }
};

TEST_F(AdminAddressTest, OnlyTheAccountWithTheFullAddressPassesNotOneWithTheSameMaskedForm) {
    ASSERT_TRUE(google_sign_in("g-other", "lea.other@mail.test")) << svc->message;
    EXPECT_EQ(svc->email, "le***@mail.test");
    EXPECT_EQ(svc->verified_address(), "lea.other@mail.test");
    EXPECT_FALSE(allowed()) << "same masked form, another account";
    sign_out();

    ASSERT_TRUE(google_sign_in("g-admin", "lea.martin@mail.test")) << svc->message;
    EXPECT_EQ(svc->email, "le***@mail.test");
    EXPECT_TRUE(allowed());

    // A second node joining the shared session sees the same verified address.
    auto* other = add_service();
    run_frames(2);
    ASSERT_TRUE(other->session);
    EXPECT_TRUE(admin_access::allowed(other->verified_session().get()));

    // A resumed session (refresh from the saved one) is verified again by the server.
    gate->publish();
    EXPECT_FALSE(allowed()) << "no session while suspended";
    ASSERT_TRUE(run_until([&] { return svc->session && !account_session::auth_busy(); }));
    EXPECT_TRUE(allowed());

    sign_out();
    EXPECT_FALSE(allowed());
    EXPECT_EQ(svc->verified_address(), "");
}

TEST_F(AdminAddressTest, AGuestNeverPasses) {
    ASSERT_TRUE(svc->choose_guest());
    ASSERT_TRUE(run_until([&] { return svc->session && !svc->busy; }));
    EXPECT_FALSE(svc->google_linked);
    EXPECT_EQ(svc->verified_address(), "");
    EXPECT_FALSE(allowed());
    // Not even with an empty admin digest configured as the digest of "".
    admin_access::set_admin_digest_for_tests(admin_access::address_digest(""));
    EXPECT_FALSE(allowed());
}

TEST_F(AdminAddressTest, TheFullAddressIsInNoFileTheServiceWrites) {
    ASSERT_TRUE(google_sign_in("g-admin", "lea.martin@mail.test")) << svc->message;
    ASSERT_TRUE(allowed());
    EXPECT_EQ(login_choice::address(svc->session->user_id), "le***@mail.test");
    int files_seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files_seen;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("lea.martin"), std::string::npos) << entry.path();
    }
    EXPECT_GT(files_seen, 0);
    EXPECT_EQ(plugin->kept.find("lea.martin"), std::string::npos) << "nor in the saved session";
}

}  // namespace
}  // namespace velkstra::test_support
