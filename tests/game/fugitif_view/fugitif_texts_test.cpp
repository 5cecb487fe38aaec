// The words of a Fugitif round: the clock's rounding, the notice line's order of precedence, the
// start signal's phases, the garage's settings line and the mirrors' own language rule.
#include <gtest/gtest.h>

#include "game/fugitif_view/fugitif_texts.hpp"

namespace velkstra::game {
namespace {

namespace t = fugitif_texts;

// Seconds are rounded up before they are split into minutes: 61.5 becomes 62 and reads 01:02, and
// 0.4 still reads 00:01. So 00:00 appears only once no time is left, and a negative rest such as
// -3.0 is shown as zero.
TEST(FugitifTexts, ClockRoundsTheSecondsLeftUp) {
    const struct {
        double remaining;
        const char* shown;
    } cases[] = {{120.0, "02:00"}, {119.2, "02:00"}, {61.5, "01:02"}, {60.0, "01:00"}, {0.4, "00:01"}, {0.0, "00:00"}, {-3.0, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(t::clock(c.remaining), c.shown) << c.remaining;
}

// Most cases also set the fact of a state further down the list, so a row passes only if the order
// is kept: waiting carries a countdown, the countdown carries a pause, the pause carries a head
// start and the head start carries a hold.
TEST(FugitifTexts, NoticeTakesTheFirstStateThatHolds) {
    t::RoundFacts waiting;
    waiting.waiting = true;
    waiting.countdown = 3.0;
    t::RoundFacts counting;
    counting.countdown = 4.2;
    counting.paused = true;
    t::RoundFacts paused;
    paused.paused = true;
    paused.head_start = 2.0;
    t::RoundFacts head;
    head.head_start = 2.3;
    head.local_hold = 1.0;
    t::RoundFacts held;
    // The hold is shown to one decimal, so 2.46 reads 2.5.
    held.local_hold = 2.46;
    t::RoundFacts barely;
    // A hold just above zero must leave the line empty. Testing for greater than zero alone would
    // announce a capture here.
    barely.local_hold = 0.005;
    const struct {
        const char* what;
        t::RoundFacts facts;
        const char* fr;
        const char* en;
    } cases[] = {
        {"waiting", waiting, "En attente du deuxième conducteur…", "Waiting for the second driver…"},
        {"countdown", counting, "PRÊTS ?  5", "READY?  5"},
        {"paused", paused, "Pause commune", "Shared pause"},
        {"head start", head, "FONCE ! POURSUITE DANS 3 s", "GO! PURSUIT IN 3 s"},
        {"capture", held, "CAPTURE EN COURS · 2.5 / 5 s", "CAPTURE IN PROGRESS · 2.5 / 5 s"},
        {"nothing", barely, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t::notice(c.facts, false), c.fr) << c.what;
        EXPECT_EQ(t::notice(c.facts, true), c.en) << c.what;
    }
}

TEST(FugitifTexts, StartSignalCountsGoesAndAnnouncesThePursuit) {
    // The same facts are changed in place from phase to phase, so a value set earlier stays until
    // it is overwritten. The countdown, for example, remains 0 from the second phase to the end.
    t::RoundFacts f;
    f.countdown = 0.2;
    t::StartSignal s = t::start_signal(f, false);
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.title, "1");
    EXPECT_EQ(s.hint, "PRÉPARE-TOI À ACCÉLÉRER");

    f.countdown = 0.0;
    f.elapsed = 0.5;
    // The hint rounds up as the clock does: 2.5 s of head start reads 3 s.
    f.head_start = 2.5;
    s = t::start_signal(f, false);
    EXPECT_EQ(s.title, "FONCE !");
    EXPECT_EQ(s.hint, "ACCÉLÈRE · POURSUITE DANS 3 s");
    EXPECT_EQ(s.title_color, Color::hex("#65E3A4"));

    // With the head start used up, the signal stays for a while to announce the pursuit. It still
    // shows at 3.5 s and is gone at 4.4 s.
    f.elapsed = 3.5;
    f.head_start = 0.0;
    s = t::start_signal(f, true);
    EXPECT_EQ(s.title, "PURSUIT!");
    EXPECT_EQ(s.hint, "THE CARS ARE COMING");

    f.elapsed = 4.4;
    EXPECT_FALSE(t::start_signal(f, false).shown) << "gone 1.4 s into the pursuit";
    // These two values put the round back in its head start, when the signal would show, so the
    // open menu alone accounts for its absence.
    f.elapsed = 1.0;
    f.head_start = 2.0;
    f.menu_open = true;
    EXPECT_FALSE(t::start_signal(f, false).shown) << "hidden under the pause menu";
}

// The first argument selects the duel, whose line drops the round count even though 3 is passed. A
// count of one takes the singular, as in "1 manche".
TEST(FugitifTexts, GarageSettingsLine) {
    EXPECT_EQ(t::settings_line(false, 6, "EXPERT", 3, false), "1 camion · 6 poursuivants · EXPERT · 2 min · 3 manches");
    EXPECT_EQ(t::settings_line(false, 4, "NORMAL", 1, true), "1 truck · 4 pursuers · NORMAL · 2 min · 1 round");
    EXPECT_EQ(t::settings_line(true, 8, "NORMAL", 3, false), "2 camions · 8 poursuivants · NORMAL · 2 min");
}

// The side is -1 for left and 1 for right. The slot counts from zero, so slot 1 reads P2. A
// regional locale such as fr_CA counts as French.
TEST(FugitifTexts, MirrorCaptionsAreFrenchOnlyForAFrenchLocale) {
    EXPECT_EQ(t::mirror_caption(-1, 1, "fr"), "RÉTRO GAUCHE · P2");
    EXPECT_EQ(t::mirror_caption(1, 1, "fr_CA"), "RÉTRO DROIT · P2");
    EXPECT_EQ(t::mirror_caption(-1, 0, "en"), "LEFT MIRROR · P1");
    // Another language reads English here, where the HUD's own rule would pick French.
    EXPECT_EQ(t::mirror_caption(1, 0, "de"), "RIGHT MIRROR · P1");
}

// The cost is written with a true minus sign rather than a hyphen, so the expected strings must
// keep that character. A count of -1 reads as a dash, and the wait keeps one decimal: 1.26 gives
// 1.3.
TEST(FugitifTexts, DefenceFeedback) {
    EXPECT_EQ(t::defense_started(50, false), "DÉFENSE ACTIVÉE · −50 ÉNERGIE");
    EXPECT_EQ(t::defense_started(40, true), "DEFENCE ACTIVATED · −40 ENERGY");
    EXPECT_EQ(t::energy_wait(1.26, false), "ÉNERGIE · PRÊT DANS 1.3 s");
    EXPECT_EQ(t::defenses_line(-1, false), "DÉFENSES · —");
    EXPECT_EQ(t::defenses_line(2, true), "DEFENCES · 2");
}

}  // namespace
}  // namespace velkstra::game
