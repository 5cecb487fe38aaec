// The player's controls of a two-phone duel, each phone with its HUD and pause panel over a
// loopback link: the pause key, the panel's resume, loss of focus and the panel's quit all go
// through the duel session, so the peer hears them; while the host waits for its gone guest its
// panel says so and cannot resume.
#include <gtest/gtest.h>

#include "engine/core/translation.hpp"
#include "game/session/duel_loop_support.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"

namespace velkstra::game {
namespace {

using duel_loop::Duel;
using duel_loop::STEP;

struct PresentedDuel : Duel {
    PresentedDuel() : Duel(true) {
        connect();
        run(60 * 6);  // past the countdown
    }
    ~PresentedDuel() { translation::set_locale("fr"); }
};

TEST(FugitifDuelControls, EachPhonesPauseIsTheDuelsPause) {
    translation::set_locale("fr");
    PresentedDuel d;
    UiHarness& guest = *d.guest.ui;
    UiHarness& host = *d.host.ui;

    // The guest asks; nothing changes on its phone until the host answers.
    guest.key(Key::Escape);
    EXPECT_FALSE(d.guest.match->paused());
    d.wire.pump();
    EXPECT_TRUE(d.host.match->paused());
    EXPECT_TRUE(d.host.session.manual_pause);
    EXPECT_TRUE(d.guest.match->paused());
    EXPECT_TRUE(guest.is_visible("PausePanel"));

    // The guest's panel resumes both.
    ASSERT_TRUE(guest.tap("Resume"));
    d.wire.pump();
    EXPECT_FALSE(d.host.match->paused());
    EXPECT_FALSE(d.guest.match->paused());

    // A guest losing the focus pauses the host too; the host's panel resumes both.
    guest.input().focus_changed.emit(false);
    d.wire.pump();
    EXPECT_TRUE(d.host.match->paused());
    EXPECT_TRUE(d.guest.match->paused());
    ASSERT_TRUE(host.tap("Resume"));
    d.wire.pump();
    EXPECT_FALSE(d.host.match->paused());
    EXPECT_FALSE(d.guest.match->paused());

    // The host's own pause reaches the guest.
    host.key(Key::Escape);
    EXPECT_TRUE(d.host.match->paused());
    d.wire.pump();
    EXPECT_TRUE(d.guest.match->paused());
}

TEST(FugitifDuelControls, WhileTheHostWaitsForItsGuestThePanelSaysSoAndCannotResume) {
    struct Case {
        const char* locale;
        bool host_paused_first;  // the host's player had paused before the guest went silent
        const char* message;
    };
    for (const Case c : {Case{"fr", true, "Adversaire en reconnexion…"}, Case{"en", false, "Opponent reconnecting…"}}) {
        SCOPED_TRACE(c.locale);
        translation::set_locale(c.locale);
        PresentedDuel d;
        UiHarness& host = *d.host.ui;
        if (c.host_paused_first) {
            host.key(Key::Escape);
            d.wire.pump();
            ASSERT_TRUE(d.host.match->paused());
        }
        d.wire.drop_guest = true;
        d.run(int(3.2 / STEP));
        ASSERT_GE(d.host.session.disconnected_at, 0.0);
        EXPECT_TRUE(host.is_visible("PausePanel"));
        EXPECT_EQ(host.text_of("PauseStatus"), c.message);
        EXPECT_TRUE(host.is_disabled("Resume"));
        host.tap("Resume");
        if (!c.host_paused_first) {
            // Asking to resume (which lifts the player's own pause) still waits for the guest.
            host.key(Key::Escape);
            d.host.view->hud->toggle_pause();
        }
        EXPECT_TRUE(d.host.match->paused()) << "no way to run the round without the guest";

        // The guest comes back: the host's player's own pause holds, and can be lifted again.
        d.wire.drop_guest = false;
        d.run(3);
        EXPECT_LT(d.host.session.disconnected_at, 0.0);
        EXPECT_EQ(d.host.match->paused(), c.host_paused_first);
        if (c.host_paused_first) {
            EXPECT_EQ(host.text_of("PauseStatus"), "");
            EXPECT_FALSE(host.is_disabled("Resume"));
            ASSERT_TRUE(host.tap("Resume"));
            d.wire.pump();
            EXPECT_FALSE(d.host.match->paused());
            EXPECT_FALSE(d.guest.match->paused());
        } else {
            EXPECT_FALSE(host.is_visible("PausePanel"));
        }
    }
}

TEST(FugitifDuelControls, QuittingFromThePanelWarnsThePeer) {
    struct Case {
        bool guest_quits;
        const char* leaver_reason;
        const char* peer_reason;
        int abandoned;
    };
    for (const Case c : {Case{true, "left", "opponent_left", 1}, Case{false, "left", "left", 0}}) {
        SCOPED_TRACE(c.guest_quits ? "guest quits" : "host quits");
        translation::set_locale("fr");
        PresentedDuel d;
        duel_loop::Side& leaver = c.guest_quits ? d.guest : d.host;
        duel_loop::Side& peer = c.guest_quits ? d.host : d.guest;
        int leaves = 0;
        leaver.match->leave_requested.connect([&] { ++leaves; });
        leaver.ui->key(Key::Escape);
        d.wire.pump();
        ASSERT_TRUE(leaver.ui->tap("Quit"));
        EXPECT_EQ(leaves, 1);
        EXPECT_EQ(records::get_text(leaver.match->result(), "reason"), c.leaver_reason);
        EXPECT_EQ(records::get_int(leaver.match->result(), "abandoned_slot", -1), c.abandoned);
        // The peer hears it at once instead of waiting for its time-outs.
        d.wire.pump();
        EXPECT_EQ(records::get_text(peer.match->result(), "status"), "interrupted");
        EXPECT_EQ(records::get_text(peer.match->result(), "reason"), c.peer_reason);
        EXPECT_EQ(records::get_int(peer.match->result(), "abandoned_slot", -1), c.abandoned);
    }
}

}  // namespace
}  // namespace velkstra::game
