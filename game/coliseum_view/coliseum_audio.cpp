/*
 * Plays one round's music, engine loop and impact sound by reacting to two match signals and by
 * polling the match every frame. Entering the tree starts the cues and connects the signals; from
 * then on follow_scene adjusts pause and pitch until the results fade takes over the music and
 * engine players.
 */
#include "game/coliseum_view/coliseum_audio.hpp"

#include <algorithm>

#include "engine/audio/audio_stream_player.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

ColiseumAudio::ColiseumAudio(ArenaMatch& s)
    : ModeAudio("ColiseumAudio", {"music", "fx", "engine"}, RepeatGuard::SendAway), scene(&s) {
    may_draw = [this] { return scene && scene->combat().winner == Combat::RUNNING; };
}

void ColiseumAudio::enter_tree() {
    // Read before the base class runs: a player that already exists marks a re-entry, which must
    // not restart the cues or connect the signals twice.
    const bool first = player(MUSIC) == nullptr;
    ModeAudio::enter_tree();
    if (!first) return;
    next_song();
    play("engine", ENGINE_CUE, gain_fx() * ENGINE_GAIN);
    scene->impact.connect(this, [this](const std::vector<ImpactEvent>& events) { on_impact(events); });
    scene->finished.connect(this, [this](int) { on_finished(); });
    set_process(true);
    follow_scene();
}

void ColiseumAudio::on_impact(const std::vector<ImpactEvent>& events) {
    const double now = scene->elapsed();
    if (now - last_hit < IMPACT_GAP) return;
    for (const ImpactEvent& e : events) {
        if (e.environment && e.kind == "boundary_scrape") continue;
        if (e.a != scene->spectated() && e.b != scene->spectated()) continue;
        play("fx", IMPACT_CUE, gain_fx() * IMPACT_GAIN);
        // Stamped only when a sound plays, so skipped events do not use up the gap.
        last_hit = now;
        return;
    }
}

void ColiseumAudio::on_finished() { start_results({"engine", "music"}); }

void ColiseumAudio::follow_scene() {
    if (!scene) return;
    const bool paused = scene->paused();
    // Once the results fade runs it owns the music and engine players.
    if (!results_started()) {
        if (AudioStreamPlayer* m = player(MUSIC)) m->set_stream_paused(paused);
        if (AudioStreamPlayer* e = player("engine")) e->set_stream_paused(paused || scene->countdown() > 0.0);
    }
    if (AudioStreamPlayer* fx = player("fx")) fx->set_stream_paused(paused);
    const int slot = scene->spectated();
    if (!scene->cars().empty() && slot >= 0 && slot < static_cast<int>(scene->cars().size()) && scene->cars()[slot]) {
        const double speed = scene->cars()[slot]->linear_velocity().length();
        const double u = std::clamp(speed / TOP_PITCH_SPEED, 0.0, 1.0);
        // Pitch rises linearly from 0.75 at rest to 1.5 at TOP_PITCH_SPEED and stays there: a
        // speed of 9 gives u = 0.5 and a pitch of 1.125.
        if (AudioStreamPlayer* e = player("engine")) e->set_pitch_scale(static_cast<float>(0.75 + (1.5 - 0.75) * u));
    }
}

}  // namespace velkstra::game
