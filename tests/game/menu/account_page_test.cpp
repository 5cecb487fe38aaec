// The account page over the garage's account service: the sign-in states, the pilots, and the
// local activity journal.
#include <gtest/gtest.h>

#include "engine/ui/container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/account_service.hpp"
#include "game/account/login_choice.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/account_menu_page.hpp"
#include "game/account/account_fixture.hpp"
#include "game/menu/menu_fixture.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

// The installed gate comes first, so the garage's service starts under it.
struct GateInstalled {
    // The member initializer runs before the constructor body, so the gate exists when
    // set_access_gate receives it. Tests keep this pointer to change the gate's answer later, as
    // the age test does with band_value.
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    GateInstalled() {
        // Both sessions are process-wide, so whatever an earlier test left is dropped before the
        // service can read it.
        account_session::reset();
        secure_session::reset();
        set_access_gate(gate);
    }
    ~GateInstalled() {
        // Undoes the constructor's steps in reverse, so the next test in the process starts with
        // no gate and no session.
        set_access_gate(nullptr);
        secure_session::reset();
        account_session::reset();
    }
};

// The gate is a base class and not a member because bases are built before members: it is in place
// when f creates the garage and its service. Destruction runs the other way, so the garage is gone
// before the gate is taken out.
struct AccountPageSetup : GateInstalled {
    MenuFixture f;
    AccountService& account() { return *f.garage->store_account; }
    // Puts a session straight into the service, with no sign-in request. It leaves google_linked
    // alone, so the page takes the result for a guest unless the test sets that flag as well.
    void sign_in(const std::string& uid) {
        net::GameServerSession session;
        session.user_id = uid;
        session.token = "t";
        account().session = session;
    }
    // Opens the page and runs two frames before the caller reads it. Service state and journal
    // have to be written before this call; a test that changes them afterwards calls refresh() on
    // the page itself.
    void show() {
        f.garage->navigate("account");
        f.ui.frame();
        f.ui.frame();
    }
    // The file name is derived from uid, so the page finds the journal only when the same uid is
    // signed in. The function returns void because ASSERT_TRUE needs that; a failed assertion
    // leaves this helper but not the test that called it.
    void write_journal(const std::string& uid, const Record& events) {
        ConfigFile file;
        file.set_value("activity", "events", events);
        ASSERT_TRUE(ok(profiles::save_config(file, account_activity::file_name(uid))));
    }
};

TEST(AccountPage, TheJournalShowsTheLastFiveEventsOldestFirst) {
    AccountPageSetup s;
    s.sign_in("u-journal");
    Record events = Record::array();
    const char* actions[] = {"guest_connected", "sign_out", "google_linked", "sign_in", "guest_connected",
                             "sign_out",        "google_sign_in"};
    // Event i lies 6 - i hours before 2026-01-05 00:00:00 UTC, so the array runs from oldest to
    // newest. Of the seven, i = 0 and 1 fall off and i = 2 to 6 are shown.
    for (int i = 0; i < 7; ++i)
        events.push_back(Record{{"action", actions[i]}, {"at", 1767571200LL - (6 - i) * 3600LL}});
    s.write_journal("u-journal", events);
    s.show();
    EXPECT_FALSE(s.f.ui.exists("AccountActivityEmpty"));
    EXPECT_FALSE(s.f.ui.exists("AccountActivity6"));
    EXPECT_EQ(s.f.ui.text_of("AccountActivity1"), "Compte Google associé · 2026-01-04 20:00:00 UTC");
    // An action without a label of its own shows its key.
    EXPECT_EQ(s.f.ui.text_of("AccountActivity2"), "sign_in · 2026-01-04 21:00:00 UTC");
    EXPECT_EQ(s.f.ui.text_of("AccountActivity5"), "Connexion Google · 2026-01-05 00:00:00 UTC");
}

TEST(AccountPage, ActivityLinesFormatTheirTimeInUtc) {
    struct Case {
        Record entry;
        std::string line;
    };
    // The times probe the edges of the conversion: zero is the epoch itself, 951782399 is the last
    // second before the leap day of 2000, and 3661 seconds past midnight is one hour, one minute
    // and one second. The last case also has an action without a label, so its key stands in the
    // line.
    const Case cases[] = {
        {Record{{"action", "guest_connected"}, {"at", 0}}, "Connexion invité · 1970-01-01 00:00:00 UTC"},
        {Record{{"action", "sign_out"}, {"at", 951782399}}, "Déconnexion · 2000-02-28 23:59:59 UTC"},
        {Record{{"action", "email_linked"}, {"at", 1767571200 + 3661}}, "email_linked · 2026-01-05 01:01:01 UTC"},
    };
    // The formatter is called on the class, so no page, garage or gate is needed here.
    for (const Case& c : cases) EXPECT_EQ(AccountMenuPage::activity_line(c.entry), c.line);
}

TEST(AccountPage, SignInStatesShowTheirCardAndButtons) {
    {  // No choice made, no session.
        // Each state gets its own setup in its own block. The destructor at the closing brace
        // resets the shared sessions, so no state leaks into the next block.
        AccountPageSetup s;
        s.show();
        EXPECT_EQ(s.f.ui.text_of("AccountCardTitle"), "CHOISIR MA CONNEXION");
        EXPECT_EQ(s.f.ui.text_of("AccountCardSubtitle"), "Tu joues sans compte Google associé.");
        EXPECT_TRUE(s.f.ui.exists("AccountGoogle"));
        EXPECT_TRUE(s.f.ui.exists("AccountGuest"));
        EXPECT_FALSE(s.f.ui.exists("AccountSignOut"));
        EXPECT_TRUE(s.f.ui.exists("AccountActivityEmpty"));
        EXPECT_EQ(s.f.ui.text_of("AccountPilotsTitle"), "MES PILOTES");
        // The fixture's single pilot is the active one, so the list has no second entry.
        EXPECT_TRUE(s.f.ui.exists("AccountPilotActive"));
        EXPECT_FALSE(s.f.ui.exists("AccountPilot2"));
    }
    {  // A connected guest: no guest button and no sign-out.
        AccountPageSetup s;
        // A session without google_linked is what makes a guest: the Google button stays on offer
        // while the guest button goes.
        s.sign_in("u-guest");
        s.show();
        EXPECT_EQ(s.f.ui.text_of("AccountCardTitle"), "COMPTE INVITÉ");
        EXPECT_TRUE(s.f.ui.exists("AccountGoogle"));
        EXPECT_FALSE(s.f.ui.exists("AccountGuest"));
        EXPECT_FALSE(s.f.ui.exists("AccountSignOut"));
        EXPECT_TRUE(s.f.ui.exists("AccountActivityEmpty"));
    }
    {  // A Google session.
        AccountPageSetup s;
        s.sign_in("u-google");
        // The flag alone turns the same kind of session into a Google account; the address is set
        // separately and shown exactly as the service holds it.
        s.account().google_linked = true;
        s.account().email = "ab***@example.org";
        s.show();
        EXPECT_EQ(s.f.ui.text_of("AccountCardTitle"), "COMPTE GOOGLE");
        EXPECT_EQ(s.f.ui.text_of("AccountCardSubtitle"), "Connecté avec Google");
        EXPECT_EQ(s.f.ui.text_of("AccountCardAddress"), "ab***@example.org");
        // No sign-in mark is installed: the pilot's picture, not an empty white tile.
        EXPECT_FALSE(s.f.ui.exists("AccountGoogleMark"));
        EXPECT_TRUE(s.f.ui.exists("AccountAvatar"));
        EXPECT_TRUE(s.f.ui.exists("AccountSwitch"));
        EXPECT_TRUE(s.f.ui.exists("AccountSignOut"));
        EXPECT_FALSE(s.f.ui.exists("AccountGoogle"));
        EXPECT_FALSE(s.f.ui.exists("AccountGuest"));
        // Signing out asks first, and cancelling changes nothing.
        ASSERT_TRUE(s.f.ui.tap("AccountSignOut"));
        // The dialog is looked up only after a frame has followed the tap, and the same holds for
        // its disappearance after the cancel.
        s.f.ui.frame();
        ASSERT_TRUE(s.f.ui.is_visible("AccountConfirm"));
        EXPECT_EQ(s.f.ui.text_of("AccountConfirmTitle"), "SE DÉCONNECTER");
        ASSERT_TRUE(s.f.ui.tap("AccountConfirmCancel"));
        s.f.ui.frame();
        EXPECT_FALSE(s.f.ui.exists("AccountConfirm"));
        // The session is the proof that cancelling did not sign out: a closed dialog alone would
        // not show it.
        EXPECT_TRUE(s.account().session.has_value());
    }
}

TEST(AccountPage, WhileAgeAccessDeniesTheAccountOnlyTheNoticeShows) {
    AccountPageSetup s;
    // The gate answers before the page is built. A session is signed in as well, to show that
    // being signed in does not bring the identity card back while the age is unknown.
    s.gate->band_value = "unknown";
    s.sign_in("u-young");
    s.show();
    EXPECT_EQ(s.f.ui.text_of("AccountDeviceTitle"), "SUR CET APPAREIL");
    EXPECT_EQ(s.f.ui.text_of("AccountAgeNotice"), "Indique ton âge pour jouer en ligne.");
    EXPECT_FALSE(s.f.ui.exists("AccountIdentity"));
    EXPECT_FALSE(s.f.ui.exists("AccountGoogle"));
    // Without the age access node, no age button anywhere; the footer keeps the privacy button.
    EXPECT_FALSE(s.f.ui.exists("AccountEnterAge"));
    EXPECT_TRUE(s.f.ui.exists("AccountPrivacy"));
    EXPECT_TRUE(s.f.ui.exists("AccountActivityEmpty"));
}

TEST(AccountPage, ARebuildKeepsThePlaceUntilAnotherAccountShows) {
    AccountPageSetup s;
    s.sign_in("u-first");
    s.show();
    // The page object outlives its refreshes, so this pointer is kept for the whole test.
    auto* page = s.f.ui.find_as<AccountMenuPage>("AccountPage");
    ASSERT_NE(page, nullptr);
    // Looked up again at each call, because a refresh or a resize may replace the content and
    // leave an older pointer dangling.
    auto sections = [&] { return dynamic_cast<BoxContainer*>(page->content->find_child("AccountSections", true)); };
    ASSERT_NE(sections(), nullptr);
    EXPECT_FALSE(sections()->vertical());
    // Narrower than 900 px: stacked.
    s.f.ui.resize({844, 390});
    s.f.ui.frame();
    s.f.ui.frame();
    ASSERT_NE(sections(), nullptr);
    EXPECT_TRUE(sections()->vertical());

    // The stacked layout at 390 px of height is taller than its view, which gives the page
    // something to scroll.
    page->scroll->set_scroll_vertical(120);
    s.f.ui.frame();
    // The position is read back instead of taken as 120, since the scroll range may limit it. It
    // has to be above zero, or the later comparison would also pass for a page that jumped to the
    // top.
    const int place = page->scroll->scroll_vertical();
    ASSERT_GT(place, 0);
    // A new message changes what the page shows, so the refresh below has real work to do while
    // the account stays the same.
    s.account().message = "Connexion impossible.";
    page->refresh();
    s.f.ui.frame();
    s.f.ui.frame();
    EXPECT_EQ(s.f.ui.text_of("AccountMessage"), "Connexion impossible.");
    EXPECT_EQ(page->scroll->scroll_vertical(), place);

    // A different user id is the one thing changed here, and it sends the scroll position back to
    // the top.
    s.sign_in("u-second");
    page->refresh();
    s.f.ui.frame();
    s.f.ui.frame();
    EXPECT_EQ(page->account_id, "u-second");
    EXPECT_EQ(page->scroll->scroll_vertical(), 0);
}


// Every text of the page fits its place and lies inside the page, and no two neighbours of a row
// or a column overlap.
void expect_laid_out(const Control& node, float left, float right) {
    // Null for a node that is not a box. Its children are still checked against the page's edges,
    // but may lie over one another, since only a box sets its children side by side.
    const auto* box = dynamic_cast<const BoxContainer*>(&node);
    std::vector<const Control*> shown;
    for (const auto& child : node.children()) {
        const auto* c = dynamic_cast<const Control*>(child.get());
        // A hidden control is skipped with its whole subtree, and it does not count as a neighbour
        // either.
        if (!c || !c->is_visible()) continue;
        shown.push_back(c);
        const Rect2 r = c->global_rect();
        // Half a pixel is allowed for rounding. A label or button narrower than its combined
        // minimum width has no room for its text, which is what "is cut" reports.
        if (dynamic_cast<const Label*>(c) || dynamic_cast<const Button*>(c)) {
            EXPECT_GE(r.position.x, left - 0.5f) << c->name();
            EXPECT_LE(r.end().x, right + 0.5f) << c->name();
            EXPECT_GE(r.size.x + 0.5f, c->get_combined_minimum_size().x) << c->name() << " is cut";
        }
        expect_laid_out(*c, left, right);
    }
    if (!box) return;
    // Compares each shown child with the one before it, so hidden children in between do not break
    // the chain.
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const Rect2 a = shown[i - 1]->global_rect(), b = shown[i]->global_rect();
        // An overlap needs more than half a pixel on both axes. Neighbours in a row that share an
        // edge have an intersection of zero width and pass, however tall it is.
        EXPECT_FALSE(a.intersection(b).size.x > 0.5f && a.intersection(b).size.y > 0.5f)
            << shown[i - 1]->name() << " overlaps " << shown[i]->name();
    }
}

// The service's status line reads in English on an English screen: after a change of session and
// after a failure.
TEST(AccountPage, TheStatusLineOfTheAccountServiceReadsInEnglish) {
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    // The service keeps its message in French, and that text is the key to the translation. The
    // label's displayed_text() gives what the player reads.
    const std::pair<const char*, const char*> lines[] = {
        {"Tu joues en invité.", "You are playing as a guest."},
        {"Connecté avec Google.", "Signed in with Google."},
        {"Compte déconnecté.", "Signed out."},
        {"Connexion réseau indisponible. Tes pilotes et ta connexion sont conservés.",
         "Network unavailable. Your drivers and your sign-in are kept."},
        {"Une connexion est déjà en cours.", "A sign-in is already running."},
    };
    for (const auto& [french, shown] : lines) {
        AccountPageSetup s;
        s.sign_in("u-guest");
        s.account().message = french;
        s.show();
        auto* line = s.f.ui.find_as<Label>("AccountMessage");
        ASSERT_NE(line, nullptr) << french;
        EXPECT_EQ(line->displayed_text(), shown);
    }
    // The locale is process-wide and other tests compare French texts, so it goes back before the
    // catalogue is removed.
    translation::set_locale("fr");
    translation::remove(english.get());
}

TEST(AccountPage, NothingOverlapsOrIsCutInFrenchAndEnglish) {
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    for (const char* locale : {"fr", "en"})
        for (const Vector2 window : {Vector2(1280, 720), Vector2(844, 390)}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(static_cast<int>(window.x)));
            // Set before the setup is built, so the page is created in this language from the
            // start.
            translation::set_locale(locale);
            AccountPageSetup s;
            s.f.ui.resize(window);
            s.sign_in("u-layout");
            s.account().google_linked = true;
            s.account().email = "ab***@example.org";
            s.account().message = "Connexion automatique au prochain lancement.";
            // One journal entry, together with the linked account, address and message above,
            // fills the optional parts of the page so their layout is measured too.
            s.write_journal("u-layout", Record::array({Record{{"action", "google_sign_in"}, {"at", 1767571200LL}}}));
            s.show();
            s.f.ui.frame();
            auto* page = s.f.ui.find_as<AccountMenuPage>("AccountPage");
            ASSERT_NE(page, nullptr);
            ASSERT_NE(page->content, nullptr);
            const Rect2 area = page->scroll->global_rect();
            // Content wider than the scroll area would run out of sight on the right.
            EXPECT_LE(page->content->global_rect().size.x, area.size.x + 0.5f);
            // The scroll bar stands along the right edge.
            expect_laid_out(*page->content, area.position.x, area.end().x - 10);
            if (std::string(locale) == "en") {
                EXPECT_EQ(s.f.ui.find_as<Button>("AccountSignOut")->displayed_text(), "SIGN OUT");
                EXPECT_EQ(s.f.ui.find_as<Button>("AccountPrivacy")->displayed_text(), "PRIVACY AND SAFETY");
                EXPECT_EQ(s.f.ui.find_as<Label>("AccountCardTitle")->displayed_text(), "GOOGLE ACCOUNT");
                EXPECT_EQ(s.f.ui.text_of("AccountActivity1"), "Google sign-in · 2026-01-05 00:00:00 UTC");
            }
        }
    translation::set_locale("fr");
    translation::remove(english.get());
}

}  // namespace
}  // namespace velkstra::test_support
