/*
 * Checks how the client learns that it is out of date and what follows. A newer release passed to
 * offer, or a server reply passed to observe, can make an update pending; activate then turns
 * pending into active, and only from there does blocks close the connected features. gate and
 * observe lead to the notice, through a callback or through a node in the scene tree. The state is
 * global, as are the store feature and the locale, so the fixture puts them back after each test.
 */
#include "game/services/online_requirement.hpp"

#include <gtest/gtest.h>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/services/mobile_policy.hpp"

namespace velkstra::game {
namespace {

class OnlineRequirementTest : public ::testing::Test {
protected:
    void SetUp() override { online_requirement::reset(); }
    void TearDown() override {
        online_requirement::reset();
        // Tests switch the store feature and the locale. Left in place, the feature would make
        // offer ignore releases in later tests, and the texts would no longer be the French ones
        // they expect.
        os::set_feature("qz_google_play", false);
        translation::set_locale("fr");
    }
    static Record release(std::int64_t code) { return Record{{"version_code", code}, {"version_name", "x"}}; }
    static std::int64_t held() { return records::get_int(online_requirement::release(), "version_code"); }
};

// The build itself counts as version 94, so offering 94 leaves nothing pending. After that only a
// higher code replaces the held one: 96 stays when 95 is offered, 97.0 is taken as the integer 97,
// and a record without a code is ignored.
TEST_F(OnlineRequirementTest, HeldReleaseOnlyMovesForward) {
    online_requirement::offer(release(94));
    EXPECT_FALSE(online_requirement::pending());
    online_requirement::offer(release(96));
    EXPECT_EQ(held(), 96);
    online_requirement::offer(release(95));
    EXPECT_EQ(held(), 96);
    online_requirement::offer(Record{{"version_code", 97.0}});
    EXPECT_EQ(held(), 97);
    online_requirement::offer(Record{{"version_name", "no code"}});
    EXPECT_EQ(held(), 97);
    EXPECT_TRUE(online_requirement::pending());

    // A store build never holds a release: only the server can make it pending.
    online_requirement::reset();
    os::set_feature("qz_google_play", true);
    online_requirement::offer(release(120));
    EXPECT_FALSE(online_requirement::pending());
    EXPECT_EQ(mobile_policy::update_mode(), "google_play");
    // The platform argument decides here, even though the Google Play feature is still on.
    EXPECT_EQ(mobile_policy::update_mode("iOS"), "apple_store");
    EXPECT_FALSE(mobile_policy::allows_direct_updates());
}

TEST_F(OnlineRequirementTest, RefusalsPromptAndOnlyUpdateRequiredMakesItPending) {
    struct Case {
        Record value;
        bool refusal, pending;
    };
    // Only the state "update_required" both refuses and makes an update pending; the two reasons
    // refuse without it. The array row holds the right word but is no keyed record, and must be
    // turned down without failing.
    const std::vector<Case> cases = {
        {Record{{"state", "update_required"}}, true, true},
        {Record{{"reason", "build_update_required"}}, true, false},
        {Record{{"reason", "arena_update_required"}}, true, false},
        {Record{{"state", "ok"}, {"reason", "none"}}, false, false},
        {Record::array({"update_required"}), false, false},
    };
    for (const Case& c : cases) {
        // Without the reset, the pending state set by the first row would carry over into all the
        // later ones.
        online_requirement::reset();
        EXPECT_EQ(online_requirement::is_refusal(c.value), c.refusal) << c.value.dump();
        // With no tree there is nothing to prompt, yet the return value still reports the refusal.
        EXPECT_EQ(online_requirement::observe(c.value, nullptr), c.refusal) << c.value.dump();
        EXPECT_EQ(online_requirement::pending(), c.pending) << c.value.dump();
    }
}

TEST_F(OnlineRequirementTest, ActivationBlocksConnectedCapabilitiesButNeverUpdates) {
    EXPECT_FALSE(online_requirement::activate());  // nothing pending
    int shown = 0;
    // With nothing pending, gate lets the caller go on and must not run the callback, which the
    // final count of 2 also proves.
    EXPECT_FALSE(online_requirement::gate([&](bool) { ++shown; }));
    online_requirement::offer(release(95));
    // A startup call would add 100, so a total of 2 means that both gates prompted once and that
    // the first was not given startup. The second gate shows that the prompt repeats and is not
    // used up.
    EXPECT_TRUE(online_requirement::gate([&](bool startup) { shown += startup ? 100 : 1; }));
    EXPECT_TRUE(online_requirement::gate([&](bool) { ++shown; }));
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(online_requirement::blocks("network"));  // pending is not active
    EXPECT_TRUE(online_requirement::activate());
    // activate reports the change, not the state: a second call returns false although the
    // requirement is still active.
    EXPECT_FALSE(online_requirement::activate());
    for (const char* f : {"account", "google", "cloud", "social", "network", "lan"})
        EXPECT_TRUE(online_requirement::blocks(f)) << f;
    // Updates have to stay reachable, or an active requirement would close the way out of itself.
    for (const char* f : {"updates", "solo", "profile_recovery"}) EXPECT_FALSE(online_requirement::blocks(f)) << f;
}

TEST_F(OnlineRequirementTest, PayloadsTextsAndCacheName) {
    const Record mine{{"action", "enqueue"}, {"app_version", 3}};
    // The caller's app_version of 3 is overwritten with the build's 94, in a copy: mine still
    // reads 3 afterwards.
    const Record sent = online_requirement::client_payload(mine);
    EXPECT_EQ(sent["app_version"], 94);
    EXPECT_EQ(sent["action"], "enqueue");
    EXPECT_EQ(mine["app_version"], 3);
    EXPECT_EQ(online_requirement::cache_path(), "verified_update_com.velkstra.myapp_internal.json");
    // Ten characters that cause trouble in file names each become one underscore, so the length
    // stays the same.
    EXPECT_EQ(online_requirement::safe_file_name(R"(a:b/c\d?e*f"g|h%i<j>k)"), "a_b_c_d_e_f_g_h_i_j_k");
    EXPECT_EQ(online_requirement::notice(), "Veuillez mettre à jour votre application pour accéder à ce mode de jeu.");
    translation::set_locale("en_GB");
    EXPECT_EQ(online_requirement::notice(), "Please update your application to access this game mode.");
    // rfind with position 0 can only match at the start, which makes this a prefix test; the rest
    // of the notice is left open.
    EXPECT_EQ(online_requirement::startup_notice().rfind("Your application is out of date.", 0), 0u);
}

// Must be a Node to join the tree and its group, and a RequiredUpdateUi to receive the prompt.
// Every call stores its startup flag, so the list shows both how often and how it was prompted.
class FakeUpdateUi : public Node, public RequiredUpdateUi {
public:
    FakeUpdateUi() : Node("FakeUpdateUi") {}
    void show_required_notice(bool startup) override { calls.push_back(startup); }
    std::vector<bool> calls;
};

TEST_F(OnlineRequirementTest, ObservePromptsTheUpdateUiAfterTheCall) {
    SceneTree tree;
    // The tree owns the node; ui is a plain pointer that is valid only while tree lives.
    auto* ui = tree.root()->add(std::make_unique<FakeUpdateUi>());
    ui->add_to_group(online_requirement::REQUIRED_UPDATE_GROUP);
    EXPECT_TRUE(online_requirement::observe(Record{{"reason", "build_update_required"}}, &tree));
    EXPECT_TRUE(ui->calls.empty());  // deferred
    // One frame runs the deferred call. The single false that follows means one prompt, and not
    // the startup form.
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(ui->calls, std::vector<bool>{false});
}

}  // namespace
}  // namespace velkstra::game
