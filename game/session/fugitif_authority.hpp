// FugitifAuthority: the host authority of a Fugitif round (see mode_authority.hpp) over a
// FugitifMatch the owner built, with authority and waiting for the go. Seat i drives truck i;
// its defences come in the seat's input as request counts. Snapshots carry the duel's snapshot
// record, at least 15 times a second; the result carries the match's player rows as facts (one
// per slot), the final snapshot and the match's result.
#pragma once

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/session/mode_authority.hpp"

namespace velkstra::game {

class FugitifMatch;

class FugitifAuthority : public ModeAuthority {
public:
    FugitifAuthority(MatchTransport& transport, ModeRound round, int local_seat, FugitifMatch& match,
                     std::unique_ptr<InputSource> local);
    ~FugitifAuthority() override;

    static constexpr double MAX_SPACING = 1.0 / 15.0;

    FugitifMatch* match() const;
    Record facts() const;
    /// The duel's snapshot record now.
    Record duel_snapshot() const { return codec_.snapshot(); }

protected:
    Record state() const override;
    void add_to_result(Record& packet) const override;
    void start_racing() override;

private:
    Handle<FugitifMatch> match_;
    mutable DuelSnapshot codec_;
    ConnectionId finished_ = 0;
};

}  // namespace velkstra::game
