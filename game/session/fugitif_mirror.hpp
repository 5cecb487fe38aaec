// FugitifMirror: a guest's mirror of a Fugitif round (see mode_mirror.hpp) over a FugitifMatch
// without authority: it takes the host's duel snapshots, blends toward the last one on every
// frame, and ends its match with the host's result, which must carry the match's result.
#pragma once

#include "engine/core/object.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/session/mode_mirror.hpp"

namespace velkstra::game {

class FugitifMatch;

class FugitifMirror : public ModeMirror {
public:
    FugitifMirror(MatchTransport& transport, ModeRound round, FugitifMatch& match, std::unique_ptr<InputSource> local);

    FugitifMatch* match() const;
    void frame(double delta) override;
    // The guest's own pause: its replica stops and its trucks show idle pedals.
    void pause(bool value);

protected:
    bool restore(const Record& state) override;
    bool accepts_result(const Record& packet) const override;
    void apply_result(const Record& packet) override;
    void start_racing() override;

private:
    Handle<FugitifMatch> match_;
    DuelSnapshot codec_;
};

}  // namespace velkstra::game
