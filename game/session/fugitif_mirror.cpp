#include "game/session/fugitif_mirror.hpp"

#include <cmath>
#include <utility>

#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {

FugitifMirror::FugitifMirror(MatchTransport& link, ModeRound described, FugitifMatch& m, std::unique_ptr<InputSource> local)
    : ModeMirror(link, std::move(described), std::move(local)), match_(&m), codec_(&m) {}

FugitifMatch* FugitifMirror::match() const { return match_.get(); }

void FugitifMirror::start_racing() {
    if (FugitifMatch* m = match()) m->set_waiting(false);
}

void FugitifMirror::frame(double delta) {
    ModeMirror::frame(delta);
    // The replica blends toward the last snapshot at a rate of 25 per second.
    if (racing && match()) codec_.interpolate(1.0 - std::exp(-25.0 * delta));
}

void FugitifMirror::pause(bool value) {
    FugitifMatch* m = match();
    if (!m) return;
    m->show_mirrored_pause(value);
}

bool FugitifMirror::restore(const Record& state) { return match() && codec_.accept_snapshot(state); }

bool FugitifMirror::accepts_result(const Record& packet) const {
    return ModeMirror::accepts_result(packet) && packet.contains("result") && packet["result"].is_object() &&
           !packet["result"].empty();
}

void FugitifMirror::apply_result(const Record& packet) {
    if (FugitifMatch* m = match()) m->finish(packet["result"]);
}

}  // namespace velkstra::game
