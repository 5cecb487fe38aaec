/*
 * Decides whether a launch record may start a round, including one whose vehicle is lent by the
 * weekly challenge, and builds the result record of a finished or abandoned round. valid asks
 * local_loan when the vehicle is not otherwise available, and both forms of local_loan end in
 * lent, which compares the ticket with the one the installed service holds. That service is a
 * single pointer shared by the whole process; while it is null, nothing is lent.
 */
#include "game/coliseum/coliseum_preparation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra::game::coliseum_launch {

namespace cfg = coliseum_config;

// Gives back an owned string, so the result does not depend on the caller's view staying alive.
std::string clean_surface(std::string_view value) {
    return cfg::valid_surface(value) ? std::string(value) : std::string("earth");
}

namespace {

// An integer field, its default when absent; nothing when present but not an integer.
std::optional<std::int64_t> integer_or(const Record& value, const char* key, std::int64_t fallback) {
    if (!value.contains(key)) return fallback;
    return records::as_integer(value[key]);
}

}  // namespace

bool valid(const Record& value) {
    if (!value.is_object()) return false;
    const auto difficulty = integer_or(value, "difficulty", 1);
    if (!difficulty || *difficulty < 0 || *difficulty > 2) return false;
    const auto rounds = integer_or(value, "rounds", 1);
    if (!rounds || std::find(SoloSeries::COUNTS.begin(), SoloSeries::COUNTS.end(), *rounds) == SoloSeries::COUNTS.end())
        return false;
    if (value.contains("surface") && (!value["surface"].is_string() || !cfg::valid_surface(value["surface"].get<std::string>())))
        return false;
    if (!value.contains("mode") || value["mode"] != "coliseum") return false;
    if (!value.contains("count")) return false;
    const auto count = records::as_integer(value["count"]);
    if (!count || !cfg::valid_count(static_cast<int>(*count))) return false;
    const auto duration = integer_or(value, "duration_seconds", 90);
    if (!duration || *duration != 90) return false;
    // A record built under other rules is refused, while one without a version is taken as
    // current.
    if (value.contains("rules_version") && value["rules_version"] != cfg::RULES_VERSION) return false;
    if (!value.contains("profile") || !value["profile"].is_object()) return false;
    const Record& profile = value["profile"];
    const auto vehicle = profile.contains("vehicle") ? records::as_integer(profile["vehicle"]) : std::nullopt;
    // The range is tested before the loan, so a ticket cannot bring in an id outside the model
    // tables. It also keeps the conversion to int below exact.
    if (!vehicle || *vehicle < 0 || *vehicle >= cfg::MODEL_COUNT) return false;
    // The loan is looked up only when the vehicle is not available, so an ordinary launch does not
    // need the weekly service here.
    if (!vehicle_trials::available(static_cast<int>(*vehicle)) && !local_loan(value)) return false;
    if (records::get_text(profile, "profile_id").empty()) return false;
    if (!value.contains("ledger") || !value["ledger"].is_object()) return false;
    return true;
}

namespace {

// Not owned: whoever installs the service keeps it alive until another one, or null, is set.
WeeklyService* weekly_ = nullptr;

}  // namespace

void set_weekly_service(WeeklyService* service) { weekly_ = service; }
WeeklyService* weekly_service() { return weekly_; }

// Rows are written in slot order, so a row's position is its slot, and slot 0 is the player whose
// summary stands beside them.
Record weekly_result(const ArenaMatch& arena, bool abandoned) {
    const Combat& c = arena.combat();
    const bool has_player = c.count() > 0;
    // Replaces NaN and infinity by 0, so that the measures in the rows are ordinary numbers.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    Record rows = Record::array();
    for (int slot = 0; slot < c.count(); ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        Record victims = Record::array();
        if (i < c.credited_victims.size())
            for (int v : c.credited_victims[i]) victims.push_back(v);
        // The length tests let a list that is shorter than the number of cars read as zeros.
        // Health below zero is written as 0: -3.5 becomes 0.
        rows.push_back({{"distance", i < arena.distances().size() ? finite(arena.distances()[i]) : 0.0},
                        {"damage", i < c.dealt.size() ? finite(c.dealt[i]) : 0.0},
                        {"kills", i < c.kills.size() ? c.kills[i] : 0},
                        {"assists", i < c.assists.size() ? c.assists[i] : 0},
                        {"health", std::max(0.0, finite(c.health[i]))},
                        {"survival", i < c.survived.size() ? finite(c.survived[i]) : 0.0},
                        {"victims", victims}});
    }
    Record eliminated = Record::array();
    for (int slot : c.eliminated) eliminated.push_back(slot);
    // A time that is negative or not finite counts as 0 before it is rounded to hundredths: 12.34
    // seconds gives 1234.
    const double elapsed = std::isfinite(arena.elapsed()) ? std::max(0.0, arena.elapsed()) : 0.0;
    // Abandoning forces won and draw to false and replaces the finish reason, but winner keeps the
    // value held by the combat. Read it together with abandoned, not alone.
    return Record{{"version", 1},
                  {"mode", "coliseum"},
                  {"elapsed_cs", static_cast<std::int64_t>(std::llround(elapsed * 100.0))},
                  {"finish_reason", abandoned ? std::string("abandoned") : c.finish_reason},
                  {"participants", rows},
                  {"eliminated", eliminated},
                  {"ticket", records::get_text(arena.weekly_ticket(), "ticket")},
                  {"abandoned", abandoned},
                  {"won", !abandoned && c.winner == 0},
                  {"draw", !abandoned && c.winner == Combat::DRAW},
                  {"winner", c.winner},
                  {"eliminations", has_player ? c.kills[0] : 0},
                  {"damage", has_player ? c.dealt[0] : 0.0},
                  {"survival", has_player ? c.survived[0] : 0.0},
                  {"elapsed", arena.elapsed()}};
}

namespace {

// The loan holds only for the ticket active at the time of the call, in this mode and for the same
// vehicle. A record carrying an earlier ticket fails once the service has moved on to a different
// one.
bool lent(const Record& weekly_local, const Record& profile) {
    if (!weekly_) return false;
    const Record ticket = weekly_->active_ticket();
    // The null test is needed because a null weekly_local would otherwise equal the null ticket of
    // a service with no attempt running.
    if (ticket.is_null() || weekly_local != ticket) return false;
    if (!weekly_->accepts_local(ticket)) return false;
    const Record preset = records::get_record(ticket, "preset");
    if (records::get_text(preset, "mode") != "coliseum") return false;
    const auto lent = records::as_integer(preset.value("vehicle", Record()));
    const auto driven = records::as_integer(profile.value("vehicle", Record()));
    // Both ids must be present as integers before they are compared: a preset of 10 lends vehicle
    // 10 and refuses a profile with 3.
    return lent && driven && *lent == *driven;
}

}  // namespace

bool local_loan(const Record& value) {
    if (!value.is_object() || !value.contains("weekly_local")) return false;
    return lent(value["weekly_local"], records::get_record(value, "profile"));
}

// The service is asked again on each call, so the answer for the same kept preparation can turn
// false once its ticket is no longer active.
bool local_loan(const ColiseumPreparation& kept) {
    return !kept.weekly_ticket.is_null() && lent(kept.weekly_ticket, kept.profile);
}

}  // namespace velkstra::game::coliseum_launch
