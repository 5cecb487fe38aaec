// The pilots page asks the signed-in account how many pilots it holds on the game server (the
// local one on loopback): three there, or a further page of them, refuse a new pilot even with
// room on the device; a sign-out drops the answer.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/account/account_fixture.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/pilots_page.hpp"

namespace velkstra::game {
namespace {

struct PilotCapacity : test_support::AccountTest {
    test_support::LocalGameServer server;
    UiHarness ui{*tree, {1280, 720}};
    GarageMenu* garage = nullptr;
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        garage = static_cast<GarageMenu*>(tree->root()->add_child(std::make_unique<GarageMenu>()));
        garage->open(Record{{"name", "Testeur"}}, false);
        // The friends service's background refresh would back the pilot up on the server as
        // well; this test counts only the pilots it stores there.
        tree->iteration(1.0 / 60.0);
        if (Node* social = tree->root()->find_child("PilotSocial", false)) tree->root()->remove_child(social);
        AccountService* account = garage->store_account;
        ASSERT_TRUE(account->choose_guest());
        ASSERT_TRUE(run_until([&] { return account->session.has_value() && !account->busy; }));
        if (profiles::ids().empty()) profiles::select(profiles::create_default());
    }
    PilotsPages& page() { return *garage->progression_pages; }
    // Shows the pilots page and waits for the account's answer.
    void visit() {
        garage->navigate("profiles");
        ASSERT_TRUE(run_until([&] { return !page().checking_capacity; }));
    }
    void store_on_server(const std::string& id) {
        std::optional<Record> reply;
        garage->store_account->call_rpc("qz_online", Record{{"action", "save"}, {"pilot", id}, {"base", ""}, {"data", Record::object()}},
                                        [&](Record r) { reply = std::move(r); });
        ASSERT_TRUE(run_until([&] { return reply.has_value(); }));
        ASSERT_TRUE(records::get_bool(*reply, "ok")) << reply->dump();
    }
};

TEST_F(PilotCapacity, AFullAccountRefusesANewPilot) {
    visit();
    EXPECT_FALSE(page().account_full);
    EXPECT_FALSE(page().create->disabled());
    EXPECT_EQ(page().status->text(), "Sauvegardes sur ce téléphone.");

    for (const char* id : {"p_a", "p_b"}) store_on_server(id);
    ASSERT_TRUE(server.control(Record{{"op", "config"}, {"page_size", 1}}));
    visit();
    EXPECT_TRUE(page().account_full) << "a further page counts as full";
    EXPECT_TRUE(page().create->disabled());
    EXPECT_EQ(page().status->text(), "Ce compte possède déjà 3 pilotes. Retrouve un pilote existant.");

    ASSERT_TRUE(server.control(Record{{"op", "config"}, {"page_size", 50}}));
    visit();
    EXPECT_FALSE(page().account_full) << "two pilots on one page leave room";
    store_on_server("p_c");
    visit();
    EXPECT_TRUE(page().account_full);
    EXPECT_TRUE(page().create->disabled());

    // A failed list leaves the last answer standing.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"action", "list"}, {"kind", "down"}}));
    visit();
    EXPECT_TRUE(page().account_full);
}

TEST_F(PilotCapacity, ASignOutDropsTheAnswerInFlight) {
    for (const char* id : {"p_a", "p_b", "p_c"}) store_on_server(id);
    ASSERT_TRUE(server.control(
        Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"action", "list"}, {"kind", "slow"}, {"delay", 0.5}}));
    garage->navigate("profiles");
    EXPECT_TRUE(page().checking_capacity);
    EXPECT_EQ(page().status->text(), "Vérification des pilotes du compte…");
    EXPECT_TRUE(page().create->disabled()) << "no creation while the account is asked";
    bool signed_out = false;
    garage->store_account->sign_out([&] { signed_out = true; });
    ASSERT_TRUE(run_until([&] { return signed_out; }));
    run_frames(60);
    ASSERT_TRUE(run_until([&] { return !page().checking_capacity; }));
    EXPECT_FALSE(page().account_full) << "the signed-out account's answer is dropped";
}

}  // namespace
}  // namespace velkstra::game
