// The words of a Fugitif round on screen, as pure functions of the facts they show, so the HUD,
// the results screen, the garage and the tests share one wording. `english` picks the English
// form; callers decide it at the moment they write (the in-round rule: the locale begins with
// "en"; the mirrors' captions: French only when it begins with "fr").
#pragma once

#include <string>
#include <string_view>

#include "engine/math/color.hpp"

namespace velkstra::game::fugitif_texts {

// "%02d:%02d" of the whole seconds left, rounded up: 119.2 s reads 02:00, 0.4 s reads 00:01.
std::string clock(double remaining);

// What the notice line and the start signal read from.
struct RoundFacts {
    bool waiting = false;       // a duel waits for its second driver
    double countdown = 0.0;     // seconds of start countdown left
    bool paused = false;
    bool menu_open = false;
    bool finished = false;
    double elapsed = 0.0;       // race time since the countdown
    double head_start = 0.0;    // seconds of head start left
    double local_hold = 0.0;    // seconds the local deck has been held
};

std::string notice(const RoundFacts& f, bool english);

struct StartSignal {
    bool shown = false;
    std::string title;
    Color title_color;
    std::string hint;
};
StartSignal start_signal(const RoundFacts& f, bool english);

// The feedback line's texts.
std::string defense_started(int cost, bool english);
std::string boost_unsupported(bool english);
std::string boost_used(bool english);
std::string energy_wait(double seconds, bool english);
// The pause panel's message while a duel's host waits for its gone guest.
std::string opponent_reconnecting(bool english);

// The local panel and the per-slot lines.
std::string counter_line(bool local, double distance, double speed, bool english);
std::string energy_caption(double energy, bool english);
std::string capture_caption(double hold);
std::string energy_line(double energy, bool english);
// `count` < 0: no count known, the line ends in "—".
std::string defenses_line(int count, bool english);
std::string round_line(int number, int total, bool english);

// The truck garage's settings line, e.g. "1 camion · 6 poursuivants · EXPERT · 2 min · 3 manches".
std::string settings_line(bool duel, int bots, const std::string& level, int rounds, bool english);

// The rear views' caption: "RÉTRO GAUCHE · P1" ...
std::string mirror_caption(int side, int slot, std::string_view locale);

}  // namespace velkstra::game::fugitif_texts
