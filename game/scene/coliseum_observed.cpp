// The Coliseum scene as the diagnostics read it: its arena match's state, the crash trace's
// samples and its start-up fields.
#include <algorithm>
#include <cmath>

#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_snapshot.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/destruction_effects.hpp"
#include "game/scene/coliseum_lab_scene.hpp"

namespace velkstra::game {

namespace {

// One NaN or infinite component is enough to reject the whole vector.
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shared by the trace sample and the ready fields, so both list the models in the same form.
Record models_of(const ArenaMatch& m) {
    Record list = Record::array();
    for (int model : m.models_used()) list.push_back(model);
    return list;
}

}  // namespace

std::optional<std::string> ColiseumLabScene::observed_phase() const {
    // The match exists only once the scene has entered the tree; until then this and the other
    // optional readings are nullopt, meaning unknown rather than zero or false. The explicit
    // optional is needed because a conditional expression cannot mix a plain value with nullopt.
    return match ? std::optional<std::string>(std::string(arena_phase_name(match->phase()))) : std::nullopt;
}
std::optional<int> ColiseumLabScene::observed_round_number() const {
    return match ? std::optional<int>(match->series().number) : std::nullopt;
}
std::optional<bool> ColiseumLabScene::observed_menu_open() const {
    return match ? std::optional<bool>(match->menu_open()) : std::nullopt;
}
std::optional<bool> ColiseumLabScene::observed_paused() const {
    return match ? std::optional<bool>(match->paused()) : std::nullopt;
}
std::optional<double> ColiseumLabScene::observed_countdown() const {
    return match ? std::optional<double>(match->countdown()) : std::nullopt;
}
// A request made before the match exists is dropped, not kept for later.
void ColiseumLabScene::raise_countdown(double seconds) {
    if (match) match->raise_countdown(seconds);
}
std::optional<double> ColiseumLabScene::observed_game_clock() const {
    return match ? std::optional<double>(match->elapsed()) : std::nullopt;
}
std::optional<std::string> ColiseumLabScene::observed_surface() const {
    return match ? std::optional<std::string>(match->surface()) : std::nullopt;
}
std::optional<bool> ColiseumLabScene::observed_local_network() const {
    return match ? std::optional<bool>(match->setup().online) : std::nullopt;
}
std::optional<bool> ColiseumLabScene::observed_render_enabled() const {
    // The view is created only for runs that draw, so its pointer serves as the answer.
    return match ? std::optional<bool>(view != nullptr) : std::nullopt;
}
std::optional<int> ColiseumLabScene::observed_cars() const {
    // Counts slots, including empty ones and cars already removed; observed_alive leaves those
    // out.
    return match ? std::optional<int>(static_cast<int>(match->cars().size())) : std::nullopt;
}
std::optional<int> ColiseumLabScene::observed_alive() const {
    if (!match) return std::nullopt;
    int alive = 0;
    // The removed list may be shorter than the car list, and a slot beyond its end counts as not
    // removed. With four slots, removed = {false, true} and slot 3 empty, slots 0 and 2 remain, so
    // the result is 2.
    for (std::size_t i = 0; i < match->cars().size(); ++i)
        if (match->cars()[i] && !(i < match->removed().size() && match->removed()[i])) ++alive;
    return alive;
}
// Before the match exists this gives an empty list, as the return type has no way to say unknown.
std::vector<int> ColiseumLabScene::observed_models() const { return match ? match->models_used() : std::vector<int>{}; }

Record ColiseumLabScene::observed_trace_sample() const {
    // An empty object, with no keys at all, stands for a match that does not exist yet.
    if (!match) return Record::object();
    const ArenaMatch& m = *match;
    Record broken = Record::array();
    double max_speed = 0.0, max_angular = 0.0;
    for (std::size_t i = 0; i < m.cars().size(); ++i) {
        VehicleBody* car = m.cars()[i];
        // The null test has to come first, since the checks after it read through the pointer.
        const bool gone = !car || (i < m.removed().size() && m.removed()[i]);
        if (gone || !finite(car->global_transform().origin) || !finite(car->linear_velocity()) ||
            !finite(car->angular_velocity())) {
            // Empty and removed slots go into the same list as slots with a NaN or infinite
            // vector. None of them reach the maxima, where an infinite speed would hide the real
            // ones.
            broken.push_back(static_cast<std::int64_t>(i));
            continue;
        }
        max_speed = std::max(max_speed, static_cast<double>(car->linear_velocity().length()));
        max_angular = std::max(max_angular, static_cast<double>(car->angular_velocity().length()));
    }
    Record r = Record::object();
    r["phase"] = std::string(arena_phase_name(m.phase()));
    r["game_seconds"] = m.elapsed();
    r["paused"] = m.paused();
    r["count"] = m.count();
    r["surface"] = m.surface();
    r["models"] = models_of(m);
    r["round"] = m.series().number;
    r["non_finite_slots"] = broken;
    r["max_speed_m_s"] = max_speed;
    r["max_angular_rad_s"] = max_angular;
    // Zero covers three cases: no view, a view without burst effects, and no burst active.
    r["bursts"] = view && view->bursts() ? static_cast<std::int64_t>(view->bursts()->active.size()) : 0;
    return r;
}

Record ColiseumLabScene::observed_ready_fields() const {
    if (!match) return Record::object();
    return Record{{"count", match->count()}, {"models", models_of(*match)}, {"surface", match->surface()},
                  {"rounds", match->series().total}, {"difficulty", match->difficulty()}};
}

}  // namespace velkstra::game
