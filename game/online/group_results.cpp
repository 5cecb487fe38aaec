/*
 * Turns the group's state and the round's result into button captions, the keep-or-leave decision
 * and the timed request of the next round.
 */
#include "game/online/group_results.hpp"

namespace velkstra::game::group_results {

Buttons buttons(bool complete, const Group& group, bool english) {
    const auto txt = [english](const char* fr, const char* en) { return std::string(english ? en : fr); };
    Buttons out;
    if (!complete) out.next = txt("MANCHE SUIVANTE…", "NEXT ROUND…");
    else if (group.leader) out.next = txt("REJOUER ENSEMBLE", "PLAY TOGETHER AGAIN");
    else out.next = txt("EN ATTENTE DU CHEF", "WAITING FOR LEADER");
    // A new search while the group is launching or queued would race the one under way.
    out.next_disabled = !(complete && group.leader && !group.busy && group.phase != "preparing" && group.phase != "queued");
    out.menu = complete && group.leader ? txt("MODIFIER LA PARTIE", "CHANGE GAME") : txt("QUITTER LE GROUPE", "LEAVE GROUP");
    return out;
}

bool keeps_group(const std::string& reason, bool result_held, bool complete, bool leader) {
    return reason.empty() && result_held && complete && leader;
}

bool NextRound::due(double now, std::int64_t round, bool result_held, bool group_live) {
    // Before the deadline the wait stays armed, so a session can keep asking: armed at 100.0, it
    // answers false until 108.0.
    if (round_ < 0 || now < at_) return false;
    const bool same = round_ == round;
    // The round is compared before this line because disarming overwrites it with -1.
    round_ = -1;
    return same && result_held && group_live;
}

}  // namespace velkstra::game::group_results
