/*
 * Keeps the state of one preparation attempt and turns it into rows for display. begin or
 * restart_from hands out the token that later updates must carry, and each change that is taken
 * emits `changed`. Progress is not stored as a position: current_index derives it from the
 * confirmed steps each time. A failure or a cancellation blocks further completions and details
 * until a new token is made.
 */
#include "game/room/progress_model.hpp"

#include <array>
#include <cassert>

namespace velkstra::game {

namespace {

struct Step {
    std::string_view id, french, english;
};
struct Plan {
    std::string_view name;
    std::array<Step, ProgressModel::STEPS> steps;
};

// The step ids are the keys of `confirmed` and `details` and the names callers pass in, so
// renaming one breaks its callers. Ids are looked up within the current plan only: "admission" is
// refused while "global" runs.
constexpr std::array<Plan, 3> PLANS = {{
    {"global",
     {{{"service", "Connexion au service de jeu", "Connecting to the game service"},
       {"players", "Recherche de pilotes", "Finding drivers"},
       {"connection", "Connexion à la course", "Connecting to the race"},
       {"loading", "Chargement du circuit", "Loading the track"},
       {"start", "Synchronisation du départ", "Synchronizing the start"}}}},
    {"local_host",
     {{{"room", "Ouverture du salon", "Opening the room"},
       {"players", "Préparation des pilotes", "Getting drivers ready"},
       {"launch", "Lancement par l’hôte", "Host starts the race"},
       {"loading", "Chargement du circuit", "Loading the track"},
       {"start", "Synchronisation du départ", "Synchronizing the start"}}}},
    {"local_guest",
     {{{"room", "Connexion au salon", "Connecting to the room"},
       {"admission", "Validation par l’hôte", "Host approval"},
       {"launch", "Lancement par l’hôte", "Host starts the race"},
       {"loading", "Chargement du circuit", "Loading the track"},
       {"start", "Synchronisation du départ", "Synchronizing the start"}}}},
}};

const Plan* find_plan(std::string_view name) {
    for (const auto& p : PLANS)
        if (p.name == name) return &p;
    return nullptr;
}

int position(const Plan& plan, std::string_view id) {
    for (int i = 0; i < ProgressModel::STEPS; ++i)
        if (plan.steps[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
}

}  // namespace

std::int64_t ProgressModel::begin(std::string_view plan) {
    assert(find_plan(plan) && "unknown preparation plan");
    // Where asserts are compiled out, an unknown plan leaves the running attempt untouched and
    // returns its token.
    if (!find_plan(plan)) return generation;
    ++generation;
    mode = std::string(plan);
    confirmed.clear();
    details.clear();
    error.clear();
    cancelled = false;
    changed.emit();
    return generation;
}

// `mode` must name a known plan, since the lookup is dereferenced unchecked; begin stores no other
// name. With "players" confirmed but not "service" the index stays 0, and confirming "service"
// then moves it straight to 2.
int ProgressModel::current_index() const {
    const Plan& plan = *find_plan(mode);
    for (int i = 0; i < STEPS; ++i)
        if (!confirmed.count(std::string(plan.steps[static_cast<std::size_t>(i)].id))) return i;
    return STEPS;
}

bool ProgressModel::is_complete() const { return current_index() == STEPS; }

bool ProgressModel::accepts(std::int64_t token, std::string_view id) const {
    // Generation 0 means that nothing has begun, so a token of 0 is refused although it equals the
    // counter.
    return token == generation && generation != 0 && !cancelled && error.empty() && position(*find_plan(mode), id) >= 0;
}

bool ProgressModel::complete(std::int64_t token, std::string_view id) {
    if (!accepts(token, id)) return false;
    // A repeated confirmation succeeds without a signal, so listeners do not redraw for nothing.
    if (confirmed.count(std::string(id))) return true;
    confirmed[std::string(id)] = true;
    changed.emit();
    return true;
}

bool ProgressModel::set_detail(std::int64_t token, std::string_view id, std::string_view text) {
    if (!accepts(token, id)) return false;
    auto& stored = details[std::string(id)];
    if (stored == text) return true;
    stored = std::string(text);
    changed.emit();
    return true;
}

bool ProgressModel::fail(std::int64_t token, std::string_view reason) {
    // accepts() is not used here, so a second failure with the same token replaces the reason of
    // the first.
    if (token != generation || generation == 0 || cancelled || is_complete()) return false;
    // An empty `error` means no failure everywhere in this class, so a missing reason has to
    // become a text.
    error = reason.empty() ? std::string("Connexion interrompue.") : std::string(reason);
    changed.emit();
    return true;
}

// A failed attempt can still be cancelled; its error text is kept, and rows() then shows the state
// "cancelled".
bool ProgressModel::cancel(std::int64_t token) {
    if (token != generation || generation == 0 || is_complete()) return false;
    cancelled = true;
    changed.emit();
    return true;
}

// Earlier confirmations survive: in "global", restarting from "connection" (index 2) clears steps
// 2 to 4 and keeps "service" and "players". An id outside the plan returns -1 before anything
// changes, so the old token stays good.
std::int64_t ProgressModel::restart_from(std::string_view id) {
    const Plan& plan = *find_plan(mode);
    const int at = position(plan, id);
    if (at < 0) return -1;
    ++generation;
    for (int i = at; i < STEPS; ++i) {
        const std::string step(plan.steps[static_cast<std::size_t>(i)].id);
        confirmed.erase(step);
        details.erase(step);
    }
    error.clear();
    cancelled = false;
    changed.emit();
    return generation;
}

Record ProgressModel::rows(std::string_view language) const {
    const Plan& plan = *find_plan(mode);
    const int current = current_index();
    Record out = Record::array();
    for (int i = 0; i < STEPS; ++i) {
        const Step& s = plan.steps[static_cast<std::size_t>(i)];
        // The order of the tests sets the priority: cancelled wins over error. A step confirmed
        // ahead of the current one still reads "pending", and at index 5 each row is "done".
        std::string state = i < current ? "done" : i > current ? "pending" : cancelled ? "cancelled" : !error.empty() ? "error" : "active";
        std::string detail;
        // The error takes the place of the current step's stored detail; the other rows keep
        // theirs.
        if (i == current && !error.empty()) detail = error;
        else if (const auto it = details.find(std::string(s.id)); it != details.end()) detail = it->second;
        // Any language but "en" gives the French label.
        out.push_back({{"id", s.id}, {"label", language == "en" ? s.english : s.french}, {"state", state}, {"detail", detail}});
    }
    return out;
}

}  // namespace velkstra::game
