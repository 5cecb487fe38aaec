/*
 * Checks who counts as the admin, and how the armed lab turns a running game into a saved report.
 * The lab is one node per tree; once armed, it looks at the candidate scenes on its polls and
 * attaches a profiler to one whose phase, pause and rendering allow it. Tests move the fake clock
 * and the tree together, change the fake scene's fields between polls and read the lab's state.
 * The admin digest is shared by the whole process, so the fixture sets and clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/diagnostics/admin_access.hpp"
#include "game/diagnostics/admin_capture.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/profiler.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Session : AccountSession {
    bool valid = true;
    bool expired = false;
    std::string id = "user-1";
    // Padded and in mixed case on purpose, while the fixture hashes the plain lower-case form. It
    // matches only if the address is normalised before it is hashed.
    std::string address = " Admin@Example.org ";
    bool is_valid() const override { return valid; }
    std::string user_id() const override { return id; }
    bool is_expired() const override { return expired; }
    std::string verified_address() const override { return address; }
};

struct Account : AccountSource {
    std::shared_ptr<Session> current = std::make_shared<Session>();
    std::shared_ptr<const AccountSession> verified_session() const override { return current; }
};

// A scene whose observed values are plain fields, so a test can move it from menu to race between
// two polls. It is both the node and its own observer, which is why the profiler's parent can be
// compared with it.
struct GameScene : Node, ObservedScene {
    GameScene() : Node("Arena") {}
    std::string phase = "idle";
    bool paused = false;
    bool renders = true;
    std::string observed_mode() const override { return "coliseum"; }
    Node* observed_node() override { return this; }
    std::optional<std::string> observed_phase() const override { return phase; }
    std::optional<bool> observed_paused() const override { return paused; }
    std::optional<std::string> observed_surface() const override { return "earth"; }
    std::optional<bool> observed_render_enabled() const override { return renders; }
};

struct LabFixture {
    test_support::TempDir dir;
    clock::FakeClock clock;
    Account account;
    SceneTree tree;
    LabFixture() { admin_access::set_admin_digest_for_tests(hash::sha256_hex("admin@example.org")); }
    ~LabFixture() { admin_access::set_admin_digest_for_tests(""); }
    // The fake clock does not advance by itself, so it is moved by the same 0.25 s as the tree.
    // Code that reads the clock and code that adds up deltas then agree on the elapsed time.
    void polls(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_seconds(0.25);
            tree.iteration(0.25);
        }
    }
};

}  // namespace

TEST(AdminAccess, OnlyAValidUnexpiredSessionWithTheAdminsVerifiedAddress) {
    LabFixture f;
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        bool allowed;
    };
    const Case cases[] = {
        {"the admin, trimmed and lower-cased", [](Session&) {}, true},
        {"another address", [](Session& s) { s.address = "player@example.org"; }, false},
        {"no verified address", [](Session& s) { s.address = ""; }, false},
        {"an invalid session", [](Session& s) { s.valid = false; }, false},
        {"an expired session", [](Session& s) { s.expired = true; }, false},
        {"no user id", [](Session& s) { s.id = ""; }, false},
    };
    for (const Case& c : cases) {
        // A fresh session for each case, so that one change cannot hide behind the previous one:
        // each refused case differs from the allowed one in a single field.
        Session s;
        c.change(s);
        EXPECT_EQ(admin_access::allowed(&s), c.allowed) << c.what;
    }
    EXPECT_FALSE(admin_access::allowed(nullptr));
    EXPECT_EQ(AdminCapture::get_or_create(f.tree, NoAccount()), nullptr) << "the stand-in knows no admin";
    admin_access::set_admin_digest_for_tests("");
    // The same default session that the first case of the table accepts, so the refusal comes from
    // the missing digest alone.
    Session admin;
    EXPECT_FALSE(admin_access::allowed(&admin)) << "a build without a digest has no admin";
}

TEST(AdminCapture, ArmedItCapturesTheNextRenderedGameAndKeepsTheReport) {
    LabFixture f;
    AdminCapture* lab = AdminCapture::get_or_create(f.tree, f.account);
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(AdminCapture::get_or_create(f.tree, f.account), lab);
    EXPECT_EQ(lab->report_text(), "Aucune mesure dans cette ouverture du jeu.");
    // Made current before arming, so the lab has to find it by searching the tree and not by
    // seeing it enter.
    auto* scene = static_cast<GameScene*>(f.tree.set_current_scene_now(std::make_unique<GameScene>()));
    ASSERT_TRUE(lab->arm());
    EXPECT_FALSE(lab->arm()) << "already armed";
    EXPECT_EQ(lab->candidate_count(), 1u) << "the scene already in the tree";
    EXPECT_NE(lab->find_child(AdminCapture::STOP_BUTTON), nullptr);
    f.polls(4);
    EXPECT_EQ(lab->state, "armed") << "the menus start nothing";
    // The phase and the pause change together, so the phase no longer holds the capture back and
    // the pause is the one thing left that does.
    scene->phase = "racing";
    scene->paused = true;
    f.polls(4);
    EXPECT_EQ(lab->state, "armed") << "a paused game is not captured";
    scene->paused = false;
    f.polls(1);
    ASSERT_EQ(lab->state, "capturing");
    Profiler* capture = lab->capture();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->parent(), scene);
    // The profiler exists only once capturing has begun, so its output can be silenced no earlier
    // than here.
    capture->output = [](std::string_view, std::string_view) {};
    f.polls(60);  // 15 s: past the warm-up
    lab->disable();
    EXPECT_EQ(lab->state, "off");
    EXPECT_FALSE(lab->last_path.empty());
    EXPECT_EQ(records::get_text(lab->last_report, "stop_reason"), "manual");
    EXPECT_EQ(records::get_text(records::get_record(lab->last_report, "metadata"), "scenario"), "live/admin");
    const std::string text = lab->report_text();
    // A prefix test: the search may match at position 0 only. The label starts with the mode,
    // surface and phase that the fake scene reports. The figures follow from the polls: one frame
    // every 0.25 s is 250 ms a frame, and 1 / 0.25 gives 4 FPS.
    EXPECT_EQ(text.rfind("coliseum/earth/racing/false/solo\nFPS : 4.00 · frame moyenne : 250.00 ms", 0), 0u) << text;
    EXPECT_NE(text.find("JSON local : " + lab->last_path), std::string::npos);
}

TEST(AdminCapture, NeverCapturesAnUnrenderedScene) {
    LabFixture f;
    AdminCapture* lab = AdminCapture::get_or_create(f.tree, f.account);
    auto* scene = static_cast<GameScene*>(f.tree.set_current_scene_now(std::make_unique<GameScene>()));
    scene->renders = false;
    scene->phase = "racing";
    // Arming succeeds although the scene does not render. The condition is applied when polling,
    // so the lab stays armed instead of refusing.
    ASSERT_TRUE(lab->arm());
    f.polls(4);
    EXPECT_EQ(lab->state, "armed");
}

TEST(AdminCapture, AChangedAccountDisablesTheLabAndForgetsItsReport) {
    LabFixture f;
    AdminCapture* lab = AdminCapture::get_or_create(f.tree, f.account);
    auto* scene = static_cast<GameScene*>(f.tree.set_current_scene_now(std::make_unique<GameScene>()));
    scene->phase = "countdown";
    ASSERT_TRUE(lab->arm());
    f.polls(1);
    ASSERT_EQ(lab->state, "capturing");
    lab->capture()->output = [](std::string_view, std::string_view) {};
    auto other = std::make_shared<Session>();
    // Just the user id differs: the address is still the admin's, the session valid. The lab is
    // tied to the account that armed it, so being an admin as well does not keep the capture or
    // its report.
    other->id = "user-2";
    lab->shared_session_changed(other);
    EXPECT_EQ(lab->state, "off");
    // The profiler is still reachable after the lab went off, which this line relies on. It is
    // inactive, not yet gone.
    EXPECT_FALSE(lab->capture()->active) << "the capture was stopped (and saved)";
    EXPECT_TRUE(lab->last_report.is_null());
    EXPECT_EQ(lab->account_id(), "user-2");
    // The same account whose session expires: disabled on the next poll.
    f.account.current->expired = true;
    // Hands the first account back with its session already expired. Arming is refused at once,
    // without a poll in between.
    lab->shared_session_changed(f.account.current);
    EXPECT_FALSE(lab->arm());
}
