/*
 * Drives the login screen as a player would, inside a live node tree with an account service and a
 * local game server. The usual path is open(), then a press emitted on a button found by node
 * name, then frames run until the screen or the service has reacted. Results are read from three
 * places: the screen's phase and labels, the server's request log, and the stored profiles and
 * login choice. Where a test needs a given service state, it sets the service's fields and emits
 * its changed signal. Tests that need pixels attach a headless renderer before they open the
 * screen.
 */
#include "game/login/login_screen.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "../account/account_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/device_identity.hpp"
#include "game/account/account_rosters.hpp"
#include "game/account/login_choice.hpp"
#include "support/gl_test.hpp"
#include "game/localization/english_screens_support.hpp"

namespace velkstra::test_support {
namespace {

// Keeps the open screen in a Handle because the screen can remove itself: after a finished guest
// login the handle tests false, where a plain pointer would dangle. The helpers look nodes up by
// name through that handle, so they may be called only while the screen is alive.
class LoginScreenTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        service = add_service();
        // Two frames pass before a test body starts, so the service has already been through its
        // first frames when a screen is opened on it.
        run_frames(2);
    }

    LoginScreen* open() {
        auto screen = std::make_unique<LoginScreen>();
        // The service and the settled listener are set before the screen joins the tree, so both
        // are in place for whatever it does on entering.
        screen->service = service;
        screen->settled.connect([this] { settled = true; });
        // The tree takes ownership here; the pointer returned to the test and the handle only
        // refer to the node.
        auto* added = static_cast<LoginScreen*>(tree->root()->add_child(std::move(screen)));
        handle = added;
        run_frames(1);
        return added;
    }
    LoginScreen* screen() const { return handle.get(); }
    // Null when no node has the name or the node is not a button. The tests dereference the result
    // at once, so the names they pass must match the screen's nodes.
    Button* button(const char* name) const {
        return dynamic_cast<Button*>(screen()->find_child(name, true));
    }
    // False for a hidden control, for one under a hidden parent and for a name that is not there.
    // A negative check therefore does not prove that the node exists.
    bool shown(const char* name) const {
        auto* c = dynamic_cast<Control*>(screen()->find_child(name, true));
        return c && c->is_visible_in_tree();
    }
    std::string text(const char* name) const {
        auto* l = dynamic_cast<Label*>(screen()->find_child(name, true));
        // The marker keeps a missing label apart from a label whose text is empty.
        return l ? l->text() : std::string("<none>");
    }

    LocalGameServer server;
    AccountService* service = nullptr;
    Handle<LoginScreen> handle;
    bool settled = false;
};

TEST(LoginScreenLayout, CompactAndColumnThresholds) {
    struct Case {
        float w, h;
        bool compact, two_columns;
        int title, status, margin;
    };
    // The second and third cases sit one unit apart on both axes, at the edges: 880x541 is roomy
    // with two columns, 879x540 is compact with one. 1100x400 shows that the two answers are
    // separate, since it is compact by its height yet keeps two columns. Title size and margin
    // follow compact. The status size does not: it is 29 in the compact 1100x400 case and 23 in
    // the roomy 880x541 one.
    for (const auto& c : {Case{1280, 720, false, true, 54, 29, 32}, Case{880, 541, false, true, 54, 23, 32},
                          Case{879, 540, true, false, 40, 23, 20}, Case{1100, 400, true, true, 40, 29, 20}}) {
        const auto l = LoginScreen::layout_for(c.w, c.h);
        EXPECT_EQ(l.compact, c.compact) << c.w << "x" << c.h;
        EXPECT_EQ(l.two_columns, c.two_columns) << c.w << "x" << c.h;
        EXPECT_EQ(l.title_size, c.title);
        EXPECT_EQ(l.status_size, c.status);
        EXPECT_EQ(l.margin, c.margin);
    }
}

TEST_F(LoginScreenTest, GuestWayCreatesTheFirstPilotAndSignsInOnce) {
    ASSERT_EQ(profiles::active(), profiles::PENDING);
    open();
    EXPECT_EQ(screen()->phase, "choice");
    EXPECT_TRUE(shown("ContinueGuest"));
    EXPECT_TRUE(shown("ContinueGoogle"));
    EXPECT_FALSE(shown("RetryLogin"));
    EXPECT_FALSE(shown("LoginDamaged")) << "a first start asks without a word";
    button("ContinueGuest")->pressed.emit();
    run_frames(2);
    EXPECT_TRUE(settled);
    EXPECT_FALSE(handle) << "the screen removed itself";
    const auto pilot = profiles::active();
    ASSERT_NE(pilot, profiles::PENDING);

    // Waits for the session and for an idle service together, so the checks below read the stored
    // choice, the activity and the owner after the login work is over.
    ASSERT_TRUE(run_until([&] { return service->session.has_value() && !service->busy; }));
    const auto logins = server.requests("/v2/account/authenticate/device");
    // Exactly one request: the press and the service must not each start a login of their own.
    ASSERT_EQ(logins.size(), 1u);
    const auto uid = service->session->user_id;
    // The server's log keeps no device id: its accounts show which id the login sent.
    EXPECT_EQ(server.state()["devices"].value(files::read_file(user("nakama_guest_v2_device_id.txt")).bytes, ""), uid);
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_EQ(login_choice::read().get_text("login", "uid"), uid);
    EXPECT_EQ(account_activity::entries(uid).size(), 1u);
    EXPECT_EQ(service->message, "Tu joues en invité.");
    EXPECT_EQ(profiles::active(), pilot) << "the first pilot moved with the roster to the account";
    EXPECT_EQ(profiles::owner(), uid);
}

// A login choice asked again because the kept one (and its backup) could not be read says why.
TEST_F(LoginScreenTest, AChoiceAskedAgainAfterDamageSaysWhy) {
    // The file exists with its section but holds no choice. That counts as damage, unlike the
    // first start in the guest test, where no warning is shown.
    files::write_file(user(std::string(login_choice::FILE)), "[login]\n");
    open();
    EXPECT_EQ(screen()->phase, "choice");
    EXPECT_TRUE(shown("LoginDamaged"));
    EXPECT_EQ(text("LoginDamaged"), LoginScreen::DAMAGED);
}

TEST_F(LoginScreenTest, FailedGoogleWayOffersRetryAndBackThenALocalPilot) {
    server.stop();
    // Marks the empty roster as intended. With this flag the screen also offers to create a local
    // pilot, which the end of this test depends on.
    ASSERT_TRUE(profiles::update_registry([](ConfigFile& r) {
        r.set_value("pilots", "empty_intentional", true);
        return Status::Ok;
    }) == Status::Ok);
    open();
    EXPECT_TRUE(shown("CreateFirstPilot")) << "an empty roster is known";
    button("ContinueGoogle")->pressed.emit();
    ASSERT_TRUE(run_until([&] { return screen()->phase == "error"; }));
    EXPECT_EQ(text("LoginStatusTitle"), "Connexion Google impossible.");
    EXPECT_EQ(text("LoginMessage"), "Cette version ne peut pas ouvrir la connexion Google. Mets le jeu à jour.");
    EXPECT_TRUE(shown("RetryLogin"));
    EXPECT_TRUE(shown("BackToLoginChoice"));
    EXPECT_TRUE(shown("LoginAssurance"));
    EXPECT_FALSE(shown("ContinueGuest"));

    button("RetryLogin")->pressed.emit();
    // The phase already read "error" before this press, so the phase alone could not tell the
    // retry's end from the first failure. Waiting for choosing to drop as well means that Back is
    // pressed when no attempt is running.
    ASSERT_TRUE(run_until([&] { return screen()->phase == "error" && !screen()->choosing; }));
    button("BackToLoginChoice")->pressed.emit();
    EXPECT_EQ(screen()->phase, "choice");
    ASSERT_TRUE(shown("CreateFirstPilot"));
    button("CreateFirstPilot")->pressed.emit();
    run_frames(2);
    EXPECT_NE(profiles::active(), profiles::PENDING);
    EXPECT_EQ(profiles::ids().size(), 1u);
    // No login choice yet: the garage opens the screen again, now offering the two ways only.
    EXPECT_EQ(login_choice::mode(), "none");
}

TEST_F(LoginScreenTest, RememberedGoogleAccountWithoutSessionAsksToSignInAgain) {
    // The profiles are moved to the account and the choice is stored, but no session is ever given
    // to the service. This is the state of a returning player whose sign-in is gone, so the screen
    // opens straight in its error phase.
    ASSERT_TRUE(ok(profiles::switch_account("u-google", false, true)));
    ASSERT_TRUE(ok(login_choice::choose("google", "u-google", "ab***@mail.test")));
    open();
    EXPECT_EQ(screen()->phase, "error");
    EXPECT_EQ(text("LoginStatusTitle"), "Connexion Google impossible.");
    EXPECT_EQ(text("LoginMessage"), "Reconnecte-toi avec Google.");
    EXPECT_FALSE(shown("BackToLoginChoice")) << "a remembered account has no other way back";
    EXPECT_FALSE(shown("LoginChoiceGroup"));
    button("RetryLogin")->pressed.emit();
    ASSERT_TRUE(run_until([&] { return !screen()->choosing; }));
    EXPECT_EQ(screen()->operation, "google") << "the retry starts a new Google sign-in";
    // The log is asked for the common start of the API paths: neither opening the screen nor the
    // retry sent the game server a request.
    EXPECT_TRUE(server.requests("/v2/").empty());
}

TEST_F(LoginScreenTest, PressesWaitWhileAnyAccountNodeAuthenticates) {
    auto* other = add_service();
    run_frames(1);
    // The slowed answer keeps the other node's login in flight while the two presses below are
    // made; with a quick answer they could land after it and be accepted.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/account/authenticate"}, {"kind", "slow"}, {"delay", 0.5}}));
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    // Leaves the other node without a session, so its authenticate call has to go to the server.
    other->shared_session_changed(std::nullopt, "");
    open();
    // Stays empty until the callback runs, so the wait below ends on any answer, a refused login
    // included.
    std::optional<bool> answer;
    other->authenticate([&](bool v) { answer = v; });
    ASSERT_TRUE(other->busy);
    // Calls the screen directly instead of pressing buttons, so the refusal is shown to come from
    // continue_with itself and not from a disabled button.
    screen()->continue_with("guest");
    screen()->continue_with("google");
    EXPECT_FALSE(screen()->choosing);
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    EXPECT_EQ(server.requests("/v2/account/authenticate").size(), 1u) << "only the other node signed in";
    EXPECT_EQ(profiles::active(), profiles::PENDING) << "the ignored guest press created no pilot";
}

TEST_F(LoginScreenTest, OpensOnlyWhileTheLoginIsUnsettledAndOnce) {
    Node* garage = tree->root();
    auto* first = LoginScreen::open_if_needed(garage, service);
    ASSERT_NE(first, nullptr);
    auto* paddock = dynamic_cast<TextureRect*>(first->find_child("LoginPaddock", true));
    ASSERT_NE(paddock, nullptr);
    EXPECT_TRUE(paddock->texture) << "the paddock picture is drawn with the interface art";
    // The second call hands back the screen that is already open, so a caller may ask repeatedly
    // without stacking screens.
    EXPECT_EQ(LoginScreen::open_if_needed(garage, service), first) << "never two at once";
    first->queue_free();
    run_frames(1);
    // A pilot without a login choice, then a choice without a pilot: still needed.
    const auto id = profiles::create_default();
    ASSERT_TRUE(ok(profiles::finish_onboarding(id)));
    EXPECT_TRUE(LoginScreen::needed());
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    // A finished pilot alone was not enough one step earlier. With the guest choice added the
    // login is settled, and open_if_needed then returns null instead of a node.
    EXPECT_FALSE(LoginScreen::needed());
    EXPECT_EQ(LoginScreen::open_if_needed(garage, service), nullptr);
}

TEST_F(LoginScreenTest, TheIllustrationShowsALitCarOverThePaddock) {
    std::string why;
    auto renderer = headless_renderer(1280, 720, &why);
    if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
    attach_ui(*tree, *renderer);
    open();
    auto* view = dynamic_cast<TextureRect*>(screen()->find_child("LoginArtSpace", true));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(screen()->find_child("LoginCar", true), nullptr);
    run_frames(3);
    const auto frame = renderer->capture_frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->save_png(picture_path("login_pictures", "login_1280x720.png")));
    // The car's paint shows inside the view's rect, over the paddock picture.
    const Rect2 r = view->global_rect();
    ASSERT_TRUE(r.has_area());
    int orange = 0;
    // Samples every third pixel on both axes, one in nine, so more than 40 hits stand for roughly
    // 360 orange pixels or more.
    for (int y = int(r.position.y); y < int(r.end().y); y += 3)
        for (int x = int(r.position.x); x < int(r.end().x); x += 3) {
            const Rgba8 p = pixel(*frame, x, y);
            // Strong red with middling green and little blue. The upper green bound keeps yellow
            // and white out, the lower one pure red.
            if (p.r > 180 && p.g > 60 && p.g < 150 && p.b < 90) ++orange;
        }
    EXPECT_GT(orange, 40) << "the orange car is drawn";
}

TEST_F(LoginScreenTest, ChildBandsCloseTheGoogleWayOnly) {
    for (const char* band : {"under12", "twelve_pending"}) {
        // Set before open(), since each pass judges the buttons of a newly opened screen.
        gate->band_value = band;
        open();
        EXPECT_TRUE(button("ContinueGoogle")->disabled()) << band;
        EXPECT_FALSE(button("ContinueGuest")->disabled()) << band;
        screen()->queue_free();
        run_frames(1);
    }
}

TEST_F(LoginScreenTest, RosterFailureIsShownAsAConnectionHint) {
    open();
    service->google_linked = true;
    // The stage still says "loading", but a notice beside it means that the load failed. No frame
    // runs between the signal and the checks, so the screen must update inside the changed
    // handler. It shows its own hint instead of the service's text.
    service->pilot_sync_stage = "loading";
    service->pilot_sync_notice = "Sauvegarde des pilotes indisponible. Tes données locales sont conservées.";
    service->changed.emit();
    EXPECT_EQ(screen()->phase, "error");
    EXPECT_EQ(text("LoginStatusTitle"), "Impossible de charger tes pilotes.");
    EXPECT_EQ(text("LoginMessage"), "Vérifie ta connexion, puis réessaie.");
}

// The status row's glyph: the activity glyph turns while the screen works, the error glyph
// stands upright; both are drawn, in the row's orange, at the phone and the desktop sizes, in
// French and in English.
TEST_F(LoginScreenTest, TheStatusGlyphTurnsWhileWorkingAndStandsOnAnError) {
    const struct {
        int w, h;
        bool english;
    } sizes[] = {{1280, 720, false}, {844, 390, false}, {1280, 720, true}, {844, 390, true}};
    for (const auto& c : sizes) {
        const std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.english ? "_en" : "_fr");
        std::string why;
        auto renderer = headless_renderer(c.w, c.h, &why);
        if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
        // Optionals let the French passes build neither helper, while in the English passes both
        // last until the end of the loop body, after the screen's words have been checked.
        std::optional<EnglishWords> words;
        std::optional<EnglishLocale> english;
        if (c.english) {
            words.emplace();
            words->install_english();
            english.emplace();
        }
        attach_ui(*tree, *renderer);
        open();
        auto* icon = dynamic_cast<LoginStatusIcon*>(screen()->find_child("LoginStatusIcon", true));
        ASSERT_NE(icon, nullptr);
        // Runs two frames before it counts, which also gives the glyph time to turn, so the angle
        // to compare with must be read before the call. It counts every pixel, and a failed
        // capture gives -1, which fails both thresholds.
        const auto orange_in_icon = [&] {
            run_frames(2);
            const auto frame = renderer->capture_frame();
            if (!frame) return -1;
            const Rect2 r = icon->global_rect();
            int orange = 0;
            for (int y = int(r.position.y); y < int(r.end().y); ++y)
                for (int x = int(r.position.x); x < int(r.end().x); ++x) {
                    const Rgba8 p = pixel(*frame, x, y);
                    if (p.r > 180 && p.g > 50 && p.g < 130 && p.b < 80) ++orange;
                }
            return orange;
        };
        service->busy = true;
        service->changed.emit();
        ASSERT_EQ(screen()->phase, "connecting") << tag;
        EXPECT_FALSE(icon->error);
        const float before = icon->angle;
        EXPECT_GT(orange_in_icon(), 60) << tag << ": the activity glyph is drawn";
        EXPECT_TRUE(renderer->capture_frame()->save_png(picture_path("login_pictures", "login_connecting_" + tag + ".png")));
        EXPECT_NE(icon->angle, before) << tag << ": it turns";

        // The working state is dropped and the failure set before a single signal, so the screen
        // goes from connecting to error in one update.
        service->busy = false;
        service->google_linked = true;
        service->pilot_sync_stage = "loading";
        service->pilot_sync_notice = "Sauvegarde des pilotes indisponible. Tes données locales sont conservées.";
        service->changed.emit();
        ASSERT_EQ(screen()->phase, "error") << tag;
        EXPECT_TRUE(icon->error);
        const float still = icon->angle;
        EXPECT_GT(orange_in_icon(), 200) << tag << ": the error glyph's disc is drawn";
        EXPECT_TRUE(renderer->capture_frame()->save_png(picture_path("login_pictures", "login_error_" + tag + ".png")));
        EXPECT_EQ(icon->angle, still) << tag << ": it stands still";
        if (words) words->check(screen(), tag);

        // The service belongs to the fixture and outlives the pass. Its failure fields are put
        // back, or the next screen would open on this pass's error.
        screen()->queue_free();
        service->google_linked = false;
        service->pilot_sync_stage = "";
        service->pilot_sync_notice = "";
        run_frames(1);
    }
}

}  // namespace
}  // namespace velkstra::test_support
