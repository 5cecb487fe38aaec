// Reaches into a Fugitif round's state, for the tests that set up what play would take long to
// reach (a result, a round without its pursuers, a later clock).
#pragma once

#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {

struct FugitifMatchProbe {
    static FugitifSetup& setup(FugitifMatch& m) { return m.setup_; }
    static Record& result(FugitifMatch& m) { return m.result_; }
    static PilotSession& pilots(FugitifMatch& m) { return m.pilots_; }
    static double& countdown(FugitifMatch& m) { return m.countdown_; }
    static double& elapsed(FugitifMatch& m) { return m.elapsed_; }
    static MatchPhase& phase(FugitifMatch& m) { return m.phase_; }
    // Leaves the pursuers without their drivers (their bodies stay in the round).
    static void clear_drivers(FugitifMatch& m) { m.bots_.clear(); }
    // Keeps the first `count` pursuers in the round; the others stay frozen where they started
    // and no deck hold counts them.
    static void keep_pursuers(FugitifMatch& m, std::size_t count) {
        m.bots_.resize(count);
        m.pursuer_bodies_.resize(count);
        m.drives_.resize(count);
        m.targets_.resize(count);
        m.locks_.resize(count);
    }
};

}  // namespace velkstra::game
