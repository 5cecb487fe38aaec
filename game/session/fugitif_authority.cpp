/*
 * Runs a Fugitif round on the host by giving each human seat's truck an input source and reading
 * the match back into packets. The match's finished signal triggers finish, and add_to_result
 * supplies the facts, the last snapshot and the match's result. Once the match is gone, state and
 * result become empty objects.
 */
#include "game/session/fugitif_authority.hpp"

#include <utility>

#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {

FugitifAuthority::FugitifAuthority(MatchTransport& link, ModeRound described, int seat, FugitifMatch& match,
                                   std::unique_ptr<InputSource> local)
    : ModeAuthority(link, std::move(described), seat), match_(&match), codec_(&match) {
    rules.max_spacing = MAX_SPACING;
    for (int i = 0; i < round.humans && i < match.rig_count(); ++i)
        match.set_input_source(i, i == local_seat ? std::move(local) : seat_source(i));
    finished_ = match.finished.connect([this](const Record&) { finish(); });
}

// The match may outlive its authority (freed at a frame's end): it must no longer reach it.
FugitifAuthority::~FugitifAuthority() {
    FugitifMatch* m = match_.get();
    if (!m) return;
    m->finished.disconnect(finished_);
    // Uses the constructor's bounds, so trucks it gave no source are left alone.
    for (int i = 0; i < round.humans && i < m->rig_count(); ++i) m->set_input_source(i, nullptr);
}

FugitifMatch* FugitifAuthority::match() const { return match_.get(); }

void FugitifAuthority::start_racing() {
    if (FugitifMatch* m = match()) m->set_waiting(false);
}

Record FugitifAuthority::state() const { return match() ? codec_.snapshot() : Record::object(); }

// Gives one row per member even when the match has fewer: with three members and two player rows,
// the third entry is just {"slot": 2}.
Record FugitifAuthority::facts() const {
    Record out = Record::array();
    const FugitifMatch* m = match();
    const Record rows = m && m->result().contains("players") ? m->result()["players"] : Record::array();
    for (int i = 0; i < static_cast<int>(round.members.size()); ++i) {
        const auto u = static_cast<std::size_t>(i);
        out.push_back(rows.is_array() && u < rows.size() && rows[u].is_object() ? rows[u] : Record{{"slot", i}});
    }
    return out;
}

void FugitifAuthority::add_to_result(Record& packet) const {
    packet["facts"] = facts();
    packet["snapshot"] = state();
    const FugitifMatch* m = match();
    packet["result"] = m ? m->result() : Record::object();
}

}  // namespace velkstra::game
