#include "game/platform/update_panel.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/platform/update_notice.hpp"
#include "game/services/age_access.hpp"
#include "game/services/update_channel.hpp"
#include "signed_manifest_support.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// Used for the channel and for the releases, so a package's address lies on the channel's download
// origin. Requests go to ManifestTransport, so the host is not contacted.
constexpr const char* ORIGIN = "https://updates.velkstra.test";

// Serves one manifest body, counting the requests.
class ManifestTransport : public net::HttpTransport {
public:
    // Runs on the request queue's thread while the test reads or replaces the fields from its own,
    // hence the lock in all three methods. The answer is status 200 even for an empty body.
    Result<net::HttpResponse> send(const net::HttpRequest&) override {
        std::lock_guard lock(mutex);
        ++requests;
        net::HttpResponse r;
        r.status = 200;
        r.body = body;
        return Result<net::HttpResponse>::success(r);
    }
    void serve(std::string text) {
        std::lock_guard lock(mutex);
        body = std::move(text);
    }
    int count() {
        std::lock_guard lock(mutex);
        return requests;
    }
    std::mutex mutex;
    std::string body;
    int requests = 0;
};

// The menu as the panel sees it: it records the pages and navigation asked of it, and its flags
// let a test pretend that a room or a match is open.
class FakeMenu : public Control, public UpdatePanelHost {
public:
    FakeMenu() : Control("Menu") { slot = emplace_child<Control>("UpdateSlot"); }
    void new_page(const std::string& key, std::unique_ptr<Control> page) override {
        pages.push_back(key);
        add(std::move(page));
    }
    // Only records the request; no page is really shown.
    void navigate(const std::string& key) override { shown = key; }
    bool live() const override { return is_live; }
    bool can_resume() const override { return false; }
    Control* update_slot() override { return slot; }
    // Notices are attached to the menu itself, so the fixture looks for them among its direct
    // children.
    Node* notice_target() override { return this; }
    bool room_open() const override { return room; }
    bool room_in_match() const override { return in_match; }

    Control* slot = nullptr;
    std::vector<std::string> pages;
    std::string shown;
    bool is_live = true, room = false, in_match = false;
};

class UpdatePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::use_test_channel(ORIGIN, "");
        age_access::reset();
        online_requirement::reset();
        age_access::select_profile("0123456789abcdef");
        // An adult range is declared so that the age gate by itself does not close the network;
        // refusals seen later then come from the update requirement.
        ASSERT_EQ(age_access::declare_range("35_44"), Status::Ok);
        tree_.service<Input>();
        menu_ = tree_.root()->add(std::make_unique<FakeMenu>());
    }
    void TearDown() override {
        age_access::reset();
        online_requirement::reset();
        update_channel::set_settings(update_channel::defaults());
    }
    UpdatePanel* make_panel() {
        UpdateService::Options options;
        options.transport = transport_;
        auto panel = std::make_unique<UpdatePanel>(options);
        // Attached while the test still owns the panel; the menu takes ownership on the next line
        // and returns the pointer for the tests.
        panel->attach(*menu_);
        return menu_->add(std::move(panel));
    }
    // Frames until the service leaves "checking" (the request runs on the queue's thread).
    void frames(UpdatePanel* panel, int at_least = 2) {
        // The first frames always run, so that a check can begin at all; after that, waiting stops
        // when the status changes or at 500 frames, so a lost answer cannot hang the test. The
        // short sleep gives the other thread time, about a second in all.
        for (int i = 0; i < at_least || (panel->service().status() == "checking" && i < 500); ++i) {
            tree_.iteration(1.0 / 60.0);
            if (i >= at_least) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A dismissed notice stays among the children until the tree frees it, so those marked for
    // deletion are not counted.
    int notices() const {
        int n = 0;
        for (const auto& child : menu_->children())
            if (child->name() == online_requirement::NOTICE_NAME && !child->is_queued_for_deletion()) ++n;
        return n;
    }
    UpdateNotice* notice() const {
        for (const auto& child : menu_->children())
            if (auto* n = dynamic_cast<UpdateNotice*>(child.get()); n && !n->is_queued_for_deletion()) return n;
        return nullptr;
    }
    std::string note(UpdatePanel* panel) const {
        return panel->page()->find_control_as<Label>("UpdatesNote")->text();
    }

    clock::FakeClock clock_;
    test_support::TempDir dir_;
    SceneTree tree_;
    FakeMenu* menu_ = nullptr;
    // Shared with the options given to the service, so the transport lives as long as either side
    // still holds it.
    std::shared_ptr<ManifestTransport> transport_ = std::make_shared<ManifestTransport>();
};

TEST_F(UpdatePanelTest, ANewReleaseIsOfferedThenRequiredWithOneStartupNotice) {
    transport_->serve(test_support::signed_envelope(test_support::test_release(95, ORIGIN)));
    UpdatePanel* panel = make_panel();
    EXPECT_EQ(menu_->pages, std::vector<std::string>{"updates"});
    ASSERT_NE(panel->footer_button(), nullptr);
    EXPECT_EQ(panel->footer_button()->tooltip_text, "MISES À JOUR");
    frames(panel);
    EXPECT_EQ(transport_->count(), 1);
    EXPECT_EQ(panel->service().status(), "available");
    // Version 95 is named 1.95, and 12345678 bytes are shown as 12.3 Mo.
    EXPECT_NE(note(panel).find("Version 1.95 disponible · 12.3 Mo\nNouveaux circuits"), std::string::npos);
    EXPECT_TRUE(panel->alert());
    EXPECT_EQ(panel->footer_button()->tooltip_text, "MISE À JOUR DISPONIBLE");

    // The menu is on screen outside any session: the requirement becomes active, once.
    frames(panel);
    EXPECT_TRUE(online_requirement::active());
    EXPECT_FALSE(age_access::allows("network"));
    EXPECT_FALSE(age_access::allows("lan"));
    // Updates stay allowed while the rest is closed, or the player could not fetch the release
    // that reopens it.
    EXPECT_TRUE(age_access::allows("updates"));
    ASSERT_EQ(notices(), 1);
    EXPECT_TRUE(notice()->startup());
    notice()->dismiss();
    frames(panel, 5);
    EXPECT_EQ(notices(), 0);  // not announced again for the same release

    panel->footer_button()->pressed.emit();
    EXPECT_EQ(menu_->shown, "updates");
}

TEST_F(UpdatePanelTest, AtTheNextStartTheCachedReleaseIsAnnouncedOnceBeforeAnyAnswer) {
    transport_->serve(test_support::signed_envelope(test_support::test_release(95, ORIGIN)));
    UpdatePanel* first = make_panel();
    frames(first);
    ASSERT_TRUE(online_requirement::active());
    // A new process: nothing held, the gate fresh, the same files.
    menu_->queue_free();
    // This frame frees the old menu together with its panel, before the shared state is reset, so
    // the old panel cannot act on the new start.
    tree_.iteration(1.0 / 60.0);
    online_requirement::reset();
    age_access::reset();
    age_access::select_profile("0123456789abcdef");
    // The age range comes back from the files in dir_, with no new declaration.
    ASSERT_TRUE(age_access::restore_declaration());
    menu_ = tree_.root()->add(std::make_unique<FakeMenu>());
    transport_->serve("");  // whatever the server says now, the cached release stands
    UpdatePanel* next = make_panel();
    // Read before any frame has run, so the status can only come from the release kept on disk.
    EXPECT_EQ(next->service().status(), "available");
    tree_.iteration(1.0 / 60.0);
    ASSERT_EQ(notices(), 1);
    EXPECT_TRUE(notice()->startup());
    EXPECT_EQ(notice()->find_child_as<Label>("Message")->text(), online_requirement::startup_notice());
    notice()->dismiss();
    frames(next, 5);
    EXPECT_EQ(notices(), 0);
}

TEST_F(UpdatePanelTest, ASessionHoldsActivationAndTheDownloadsBack) {
    transport_->serve(test_support::signed_envelope(test_support::test_release(95, ORIGIN)));
    // Set before the panel exists, so that the release arrives during a match.
    menu_->room = true;
    menu_->in_match = true;
    UpdatePanel* panel = make_panel();
    frames(panel);
    EXPECT_EQ(panel->service().status(), "available");
    // The release is known but held as pending: it must not cut the network under a running match.
    EXPECT_TRUE(online_requirement::pending());
    EXPECT_FALSE(online_requirement::active());
    EXPECT_EQ(notices(), 0);
    auto* download = panel->page()->find_control_as<Button>("UpdatesDownload");
    EXPECT_TRUE(download->is_visible());
    EXPECT_TRUE(download->disabled());
    const std::string leave = "Quitte la partie ou le salon pour mettre à jour.";
    // Compares the end of the note, since the release's own text comes before this sentence.
    EXPECT_EQ(note(panel).substr(note(panel).size() - leave.size()), leave);
    // A connected page asked for meanwhile is refused, without a notice over the match.
    EXPECT_TRUE(online_requirement::gate([&](bool startup) { panel->show_required_notice(startup); }));
    EXPECT_EQ(notices(), 0);

    // Back in the menu after the room closed: activation and the start-up notice.
    menu_->room = false;
    menu_->in_match = false;
    frames(panel);
    EXPECT_TRUE(online_requirement::active());
    EXPECT_EQ(notices(), 1);
    // The same button, found before the room closed, is enabled again without the page being
    // rebuilt.
    EXPECT_FALSE(download->disabled());
}

TEST_F(UpdatePanelTest, ChecksRunEvery300SecondsAndAtOnceOnReturningToTheForeground) {
    // Version 94 counts as current where 95 was offered above, so the checks go on without a
    // requirement getting in the way.
    transport_->serve(test_support::signed_envelope(test_support::test_release(94, ORIGIN)));
    UpdatePanel* panel = make_panel();
    frames(panel);
    EXPECT_EQ(panel->service().status(), "current");
    EXPECT_EQ(transport_->count(), 1);
    clock_.advance_seconds(299);
    frames(panel);
    EXPECT_EQ(transport_->count(), 1);
    // 299 + 1 reaches the 300 s interval, and exactly 300 is enough for the next check.
    clock_.advance_seconds(1);
    frames(panel);
    EXPECT_EQ(transport_->count(), 2);

    tree_.service<Input>().notify_focus(false);
    // These frames let the panel notice the loss of focus before it returns. The clock has not
    // moved, so the third request is due to the return alone.
    frames(panel);
    tree_.service<Input>().notify_focus(true);
    frames(panel);
    EXPECT_EQ(transport_->count(), 3);
}

TEST_F(UpdatePanelTest, TheFooterPulsesOnlyWhileActive) {
    transport_->serve(test_support::signed_envelope(test_support::test_release(95, ORIGIN)));
    UpdatePanel* panel = make_panel();
    frames(panel);
    ASSERT_TRUE(panel->alert());
    for (int i = 0; i < 10; ++i) tree_.iteration(0.05);
    EXPECT_GT(panel->pulse_time(), 0.0);
    // Half a second of frames moves the pulse on, and its time stays below one period.
    EXPECT_LT(panel->pulse_time(), UpdatePanel::PULSE_PERIOD_S);
    panel->set_application_active(false);
    // Going inactive puts the pulse back to zero at once, and the frame below shows that it stays
    // there.
    EXPECT_EQ(panel->pulse_time(), 0.0);
    tree_.iteration(0.05);
    EXPECT_EQ(panel->pulse_time(), 0.0);
}

TEST_F(UpdatePanelTest, OneNoticeAtATimeInThePlayersLanguage) {
    for (const bool english : {false, true}) {
        translation::set_locale(english ? "en" : "fr");
        UpdateNotice* first = UpdateNotice::attach(*menu_, false);
        ASSERT_NE(first, nullptr);
        // A second notice is refused with null while one is up, even when it is the start-up kind.
        EXPECT_EQ(UpdateNotice::attach(*menu_, true), nullptr);
        EXPECT_EQ(first->find_child_as<Label>("Title")->text(), english ? "UPDATE REQUIRED" : "MISE À JOUR REQUISE");
        EXPECT_EQ(first->find_child_as<Label>("Message")->text(), online_requirement::notice());
        EXPECT_EQ(first->find_child_as<Button>("Ok")->text(), "OK");
        first->find_child_as<Button>("Ok")->pressed.emit();
        // The notice is gone after this frame, which the second pass needs in order to attach its
        // own.
        tree_.iteration(1.0 / 60.0);
        EXPECT_EQ(notices(), 0);
    }
    translation::set_locale("fr");
}

}  // namespace
}  // namespace velkstra::game
