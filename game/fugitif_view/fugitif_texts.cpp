/*
 * Builds the wording of a Fugitif round from plain values, without reading the match or keeping
 * any state. notice and start_signal both take a RoundFacts and choose the first situation that
 * applies, so the order of their tests is the priority on screen. The small helpers at the top
 * share one rounding rule for countdowns and keep unusable numbers out of the text.
 */
#include "game/fugitif_view/fugitif_texts.hpp"

#include <cmath>
#include <cstdio>

#include "game/match/solo_series.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::fugitif_texts {
namespace {

// A head start this close to zero counts as over, so rounding residue cannot hold back the pursuit
// text.
constexpr double EPS = 1e-6;

std::string format(const char* pattern, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Rounds up so that a countdown shows 1 until it ends. The small subtraction absorbs
// floating-point noise: 3.0000000001 gives 3, not 4.
int up(double seconds) { return static_cast<int>(std::ceil(seconds - 1e-9)); }
long long whole(double value) { return std::isfinite(value) ? std::llround(value) : 0; }

}  // namespace

std::string clock(double remaining) {
    // NaN and infinity become 0 before the integer cast, and negative time is raised to 0. For
    // example 61.2 rounds up to 62 and reads 01:02.
    const int total = std::max(0, up(std::isfinite(remaining) ? remaining : 0.0));
    return format("%02d:%02d", total / 60, total % 60);
}

// Waiting hides everything else, and a running countdown comes before the pause text. The capture
// line waits until the head start is over. An empty string means there is nothing to say.
std::string notice(const RoundFacts& f, bool english) {
    if (f.waiting) return english ? "Waiting for the second driver…" : "En attente du deuxième conducteur…";
    if (f.countdown > 0.0) return format(english ? "READY?  %d" : "PRÊTS ?  %d", up(f.countdown));
    if (f.paused) return english ? "Shared pause" : "Pause commune";
    if (f.head_start > EPS) return format(english ? "GO! PURSUIT IN %d s" : "FONCE ! POURSUITE DANS %d s", up(f.head_start));
    if (f.local_hold > 0.01)
        return format(english ? "CAPTURE IN PROGRESS · %.1f / 5 s" : "CAPTURE EN COURS · %.1f / 5 s", f.local_hold);
    return "";
}

StartSignal start_signal(const RoundFacts& f, bool english) {
    StartSignal s;
    // The signal outlives the countdown until race time reaches 4.4 s. With no head start left,
    // 4.0 s still shows the pursuit title and 4.4 s shows nothing.
    const bool starting = f.countdown > 0.0 || f.elapsed < 3.0 + 1.4;
    // Returns the default signal, hidden and with empty texts, so a pause or an open menu takes
    // the title off the screen even during the countdown.
    if (!starting || f.waiting || f.paused || f.menu_open || f.finished) return s;
    s.shown = true;
    if (f.countdown > 0.0) {
        s.title = std::to_string(up(f.countdown));
        s.title_color = Color(1, 1, 1);
        s.hint = english ? "GET READY TO ACCELERATE" : "PRÉPARE-TOI À ACCÉLÉRER";
    } else if (f.head_start > EPS) {
        s.title = english ? "GO!" : "FONCE !";
        s.title_color = Color::hex("#65E3A4");
        s.hint = format(english ? "ACCELERATE · PURSUIT IN %d s" : "ACCÉLÈRE · POURSUITE DANS %d s", up(f.head_start));
    } else {
        s.title = english ? "PURSUIT!" : "POURSUITE !";
        s.title_color = ui_style::ORANGE;
        s.hint = english ? "THE CARS ARE COMING" : "LES VOITURES ARRIVENT";
    }
    return s;
}

std::string defense_started(int cost, bool english) {
    return format(english ? "DEFENCE ACTIVATED · −%d ENERGY" : "DÉFENSE ACTIVÉE · −%d ÉNERGIE", cost);
}
std::string opponent_reconnecting(bool english) { return english ? "Opponent reconnecting…" : "Adversaire en reconnexion…"; }
std::string boost_unsupported(bool english) {
    return english ? "BOOST · SERVER UPDATE REQUIRED" : "BOOST · MISE À JOUR SERVEUR REQUISE";
}
std::string boost_used(bool english) { return english ? "BOOST USED · NEXT ROUND" : "BOOST DÉJÀ UTILISÉ · PROCHAINE MANCHE"; }
std::string energy_wait(double seconds, bool english) {
    return format(english ? "ENERGY · READY IN %.1f s" : "ÉNERGIE · PRÊT DANS %.1f s", seconds);
}

// Speed comes in metres per second and loses its sign, so reversing at -20 reads 72 km/h.
std::string counter_line(bool local, double distance, double speed, bool english) {
    const char* role = local ? (english ? "YOU" : "VOUS") : (english ? "OPPONENT" : "ADVERSAIRE");
    return format("%s · %lld m · %lld km/h", role, whole(distance), whole(std::abs(speed) * 3.6));
}
std::string energy_caption(double energy, bool english) { return format(english ? "DEFENCE  %lld" : "DÉFENSE  %lld", whole(energy)); }
std::string capture_caption(double hold) { return format("CAPTURE  %.1f / 5", hold); }
std::string energy_line(double energy, bool english) {
    return format(english ? "DEFENCE · %lld / 100" : "DÉFENSE · %lld / 100", whole(energy));
}
std::string defenses_line(int count, bool english) {
    return std::string(english ? "DEFENCES · " : "DÉFENSES · ") + (count < 0 ? "—" : std::to_string(count));
}
std::string round_line(int number, int total, bool english) { return format(english ? "ROUND %d / %d" : "MANCHE %d / %d", number, total); }

std::string settings_line(bool duel, int bots, const std::string& level, int rounds, bool english) {
    std::string out = duel ? (english ? "2 trucks" : "2 camions") : (english ? "1 truck" : "1 camion");
    out += format(english ? " · %d pursuers · %s · 2 min" : " · %d poursuivants · %s · 2 min", bots, level.c_str());
    // Only a solo line ends with the number of rounds; a duel's stops at the duration.
    if (!duel) out += " · " + SoloSeries::count_label(rounds, english);
    return out;
}

std::string mirror_caption(int side, int slot, std::string_view locale) {
    // Only the first two characters count, so fr_CA is French; a shorter or empty locale falls
    // back to English.
    const bool french = locale.substr(0, 2) == "fr";
    const char* word = side < 0 ? (french ? "RÉTRO GAUCHE" : "LEFT MIRROR") : (french ? "RÉTRO DROIT" : "RIGHT MIRROR");
    // Slots count from 0 and the caption from 1, so slot 0 reads P1.
    return format("%s · P%d", word, slot + 1);
}

}  // namespace velkstra::game::fugitif_texts
