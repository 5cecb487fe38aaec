/*
 * Turns statistics records into short display strings, with no state beyond constant tables. The
 * small readers at the top fetch a number as an optional, so a missing or non-finite value travels
 * on as "no value" until `figure` prints it as a dash. `cards` builds on those readers for totals,
 * while `recent` picks single rounds that `recent_state` and `recent_measure` then describe one at
 * a time. Wording goes through `txt` on each call, so a change of language shows at the next
 * rebuild of the text.
 */
#include "game/menu/statistics_view.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"

namespace velkstra::game::statistics_view {

// The position is the meaning: `track_name` uses an integer value as an index here, so inserting
// or reordering entries would rename rounds already stored by index. The French text is also what
// is handed to `translate`, so editing a spelling changes the lookup as well as the display.
const std::vector<std::string_view> TRACKS = {"Docks", "Carrière", "Canyon", "Base Sélène", "Glacier", "Forêt"};

namespace {

// Holds views only, so entries must come from string literals or other storage that outlives the
// table.
struct Named {
    std::string_view id, fr, en;
};

// Track ids as the statistics store keys them (King tracks and Fugitif courses, then arenas).
constexpr Named TRACK_IDS[] = {
    {"earth", "Terre", "Earth"},     {"glacier", "Glacier", "Glacier"}, {"dune", "Dune", "Dune"},
    {"promontoire", "Promontoire", "Promontory"}, {"docks", "Docks", "Docks"}, {"quarry", "Carrière", "Quarry"},
    {"canyon", "Canyon", "Canyon"},  {"moon", "Base Sélène", "Lunar Base"}, {"forest", "Forêt", "Forest"},
};

// Accepts integers and floating-point values alike. Null, text, infinity and NaN all become "no
// value", which keeps them out of divisions and formatted output.
std::optional<double> number_of(const Record& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::int64_t counter(const Record& stats, const char* key) { return records::get_int(stats, key); }

// An absent metric gives no value rather than 0, so the boardings card shows a dash for figures
// that were not recorded and "0" for a recorded zero.
std::optional<double> metric_sum(const Record& stats, std::string_view metric) {
    const Record m = records::get_record(records::get_record(stats, "metrics"), metric);
    if (m.empty()) return std::nullopt;
    return number_of(m.value("sum", Record()));
}

// Divides by the count stored beside the sum, not by the `rounds` counter; the two may differ. A
// sum of 37 over a count of 5 gives 7.4. A zero or negative count gives no value, which also
// avoids the division by zero.
std::optional<double> average(const Record& stats, std::string_view metric) {
    const Record m = records::get_record(records::get_record(stats, "metrics"), metric);
    const std::int64_t count = records::get_int(m, "count");
    const auto sum = number_of(m.value("sum", Record()));
    if (count <= 0 || !sum) return std::nullopt;
    return *sum / static_cast<double>(count);
}

// The filter drives the comparison: each of its fields must be present in the context with an
// equal value, while extra context fields are ignored. An empty or non-object filter therefore
// accepts every round, and a context lacking a filtered field is refused rather than treated as a
// wildcard.
bool context_matches(const Record& context, const Record& filter) {
    if (!filter.is_object()) return true;
    for (const auto& [k, v] : filter.items())
        if (!context.is_object() || !context.contains(k) || context[k] != v) return false;
    return true;
}

}  // namespace

std::string txt(std::string_view fr, std::string_view en) { return std::string(translation::english() ? en : fr); }

// Works in a fixed order: format, drop a negative zero, swap the decimal mark, then add the
// suffix. The suffix comes last so that a point inside it is not turned into a comma.
std::string figure(std::optional<double> value, int decimals, std::string_view suffix) {
    if (!value || !std::isfinite(*value)) return "—";
    char buffer[64];
    // Rounds before printing because printf usually settles exact halves to the even neighbour:
    // 2.5 would print as "2", whereas this gives "3".
    if (decimals <= 0) std::snprintf(buffer, sizeof buffer, "%.0f", std::round(*value));
    else std::snprintf(buffer, sizeof buffer, "%.*f", decimals, *value);
    std::string out = buffer;
    // A small negative such as -0.3 rounds to negative zero, which printf writes with its sign.
    if (out == "-0") out = "0";
    if (!translation::english())
        for (char& c : out)
            if (c == '.') c = ',';
    return out + std::string(suffix);
}

// A track arrives either as an index into TRACKS or as a text id found in TRACK_IDS, and the two
// routes use different translation sources. An index out of range is shown as its number and an
// unlisted id as it stands, so unknown data stays visible; any other type gives an empty string.
std::string track_name(const Record& value) {
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i >= 0 && i < static_cast<std::int64_t>(TRACKS.size())) return translation::translate(std::string(TRACKS[i]));
        return std::to_string(i);
    }
    if (!value.is_string()) return "";
    const std::string id = value.get<std::string>();
    for (const Named& t : TRACK_IDS)
        if (t.id == id) return txt(t.fr, t.en);
    return id;
}

// Both the empty source, which means no filter, and an unrecognised one end at the last line.
std::string source_name(std::string_view value) {
    if (value == "solo") return "Solo";
    if (value == "local") return "Local";
    if (value == "server") return txt("En ligne", "Online");
    return txt("Toutes les parties", "All games");
}

// Tracks are handled before the integer conversion because a track may be a text id. For the other
// fields a recognised number gets a name, and anything else falls through to the plain number or
// text.
std::string filter_name(std::string_view field, const Record& value, std::string_view mode) {
    if (field == "track") return track_name(value);
    const auto n = records::as_integer(value);
    if (field == "vehicle") {
        if (n && *n >= 0 && *n < static_cast<std::int64_t>(vehicle_catalog::NAMES.size()))
            return translation::translate(std::string(vehicle_catalog::NAMES[*n]));
        // Reached for an index outside the catalogue or a non-integer value: with 250 and a
        // shorter catalogue, the label is "Véhicule 250".
        return txt("Véhicule ", "Vehicle ") + (n ? std::to_string(*n) : value.is_string() ? value.get<std::string>() : "");
    }
    if (field == "difficulty" && n && *n >= 0 && *n <= 2) {
        if (*n == 1) return "NORMAL";
        if (*n == 2) return "EXPERT";
        // Only the lowest level has a name that depends on the mode; levels 1 and 2 read the same
        // everywhere.
        return mode == "fugitive" ? txt("DÉBUTANT", "BEGINNER") : txt("FACILE", "EASY");
    }
    if (n) return std::to_string(*n);
    return value.is_string() ? value.get<std::string>() : "";
}

// Requires a positive count, so a "best" left at a starting value before the first recorded round
// is not presented as a record.
std::optional<double> best(const Record& stats, std::string_view metric) {
    const Record m = records::get_record(records::get_record(stats, "metrics"), metric);
    if (m.empty() || records::get_int(m, "count") <= 0) return std::nullopt;
    return number_of(m.value("best", Record()));
}

// Two cards are common to all modes and the mode adds two more; an unrecognised mode gets just the
// first two. The order of the pushes is the order on screen.
std::vector<StatisticsCard> cards(const Record& stats, std::string_view mode, std::string_view variant) {
    const bool solo_fugitive = mode == "fugitive" && variant == "solo";
    const std::int64_t rounds = counter(stats, "rounds");
    std::vector<StatisticsCard> out;
    out.push_back({txt("MANCHES", "ROUNDS"), std::to_string(rounds),
                   rounds < 10 ? txt("Échantillon de moins de 10 manches", "Fewer than 10 rounds")
                               : txt("Manches comptabilisées", "Counted rounds")});
    // Solo Fugitif counts escapes instead of wins, and the label below uses the same flag so that
    // the number and its title agree.
    const std::int64_t successes = counter(stats, solo_fugitive ? "escapes" : "wins");
    std::optional<double> rate;
    // Without rounds the rate stays empty and prints as a dash instead of dividing by zero. For
    // example, 7 successes in 12 rounds give 58.33, shown as "58 %".
    if (rounds > 0) rate = 100.0 * static_cast<double>(successes) / static_cast<double>(rounds);
    out.push_back({solo_fugitive ? txt("ÉVASIONS", "ESCAPES") : txt("VICTOIRES", "WINS"), std::to_string(successes),
                   figure(rate, 0, " %") + txt(" de réussite", " success rate")});
    if (mode == "ramp") {
        out.push_back({txt("MONTÉES / TENTATIVES", "BOARDINGS / ATTEMPTS"),
                       figure(metric_sum(stats, "boardings")) + " / " + figure(metric_sum(stats, "attempts")),
                       txt("Montées validées à la rampe", "Qualified ramp boardings")});
        out.push_back({txt("DÉFENSES / MANCHE", "DEFENSES / ROUND"), figure(average(stats, "defenses"), 1),
                       txt("Actions attribuées", "Attributed actions")});
    } else if (mode == "coliseum") {
        out.push_back({txt("ÉLIMINATIONS / MANCHE", "ELIMINATIONS / ROUND"), figure(average(stats, "eliminations"), 1),
                       txt("Assistances séparées", "Assists counted separately")});
        out.push_back({txt("DÉGÂTS / MANCHE", "DAMAGE / ROUND"), figure(average(stats, "damage"), 1),
                       txt("PV réellement retirés", "Actual health removed")});
    } else if (mode == "fugitive") {
        out.push_back({txt("DISTANCE / MANCHE", "DISTANCE / ROUND"), figure(average(stats, "distance"), 0, " m"),
                       txt("Progression utile uniquement", "Useful forward progress only")});
        out.push_back({txt("DÉFENSES / MANCHE", "DEFENSES / ROUND"), figure(average(stats, "defenses"), 1),
                       txt("Défenses validées", "Validated defenses")});
    }
    return out;
}

std::vector<Record> recent(const Record& ledger, std::string_view mode, std::string_view source,
                           std::string_view variant, const Record& context) {
    std::vector<Record> out;
    const Record list = records::get_list(ledger, "recent");
    // The list is stored oldest first, so it is walked from its end. The limit of 30 counts
    // accepted rounds, not entries examined, so a narrow filter can reach far back in the history.
    for (auto it = list.rbegin(); it != list.rend() && out.size() < 30; ++it) {
        const Record event = records::get_record(*it, "event");
        // An event without a kind counts as a round; entries of another kind are skipped.
        const std::string kind = records::get_text(event, "kind", "round");
        if (kind != "round" || records::get_text(event, "mode") != mode) continue;
        if (!source.empty() && records::get_text(event, "source") != source) continue;
        // An empty variant, like an empty source, removes that test. The mode has no such
        // wildcard.
        if (!variant.empty() && records::get_text(event, "variant") != variant) continue;
        if (!context_matches(records::get_record(event, "context"), context)) continue;
        out.push_back(event);
    }
    return out;
}

// The first match wins, so the order matters: result flags come before the status, and a round
// flagged as won reads as a win even if its status is "abandoned". A round with no flag and no
// special status is a capture in solo Fugitif and a loss elsewhere.
std::string recent_state(const Record& event) {
    const std::string status = records::get_text(event, "status");
    if (records::get_bool(event, "escaped")) return txt("Évasion", "Escape");
    if (records::get_bool(event, "won")) return txt("Victoire", "Win");
    if (records::get_bool(event, "draw")) return txt("Égalité", "Draw");
    if (status == "abandoned") return txt("Abandon", "Abandoned");
    if (status == "interrupted") return txt("Interruption", "Interrupted");
    if (records::get_text(event, "mode") == "fugitive" && records::get_text(event, "variant") == "solo")
        return txt("Capture", "Captured");
    return txt("Défaite", "Loss");
}

std::string recent_measure(const Record& event) {
    struct Measure {
        std::string_view mode, metric, fr, en;
    };
    // Row order within a mode is the display order. The French and English columns are suffixes
    // for `figure`, so they carry their own leading space.
    static constexpr Measure MEASURES[] = {
        {"ramp", "occupied", " s à bord", " s aboard"}, {"ramp", "defenses", " défenses", " defenses"},
        {"coliseum", "damage", " PV", " PV"},           {"coliseum", "eliminations", " éliminations", " eliminations"},
        {"fugitive", "distance", " m", " m"},           {"fugitive", "survival", " s", " s"},
    };
    const std::string mode = records::get_text(event, "mode");
    const Record metrics = records::get_record(event, "metrics");
    std::string out;
    // Collects the metrics of the round's mode that hold a usable number and joins them with a
    // dot. A coliseum round with damage 340 and eliminations 2 gives "340 PV · 2 éliminations" in
    // French; with neither metric the result is a dash.
    for (const Measure& m : MEASURES) {
        if (m.mode != mode || !metrics.contains(m.metric)) continue;
        const auto value = number_of(metrics[std::string(m.metric)]);
        if (!value) continue;
        if (!out.empty()) out += " · ";
        out += figure(value, 0, txt(m.fr, m.en));
    }
    return out.empty() ? "—" : out;
}

std::string backup_status(const Record& ledger) {
    // A missing state reads as "local". That value and any unlisted state reach the final
    // sentence, which mentions only this device and makes no claim about the cloud.
    const std::string state = records::get_text(records::get_record(ledger, "backup"), "state", "local");
    if (state == "synced") return txt("Sauvegarde cloud vérifiée.", "Cloud backup verified.");
    if (state == "conflict")
        return txt("Deux sauvegardes diffèrent. Les deux copies sont conservées.",
                   "Two backups differ. Both copies have been preserved.");
    if (state == "capacity")
        return txt("Sauvegarde cloud trop volumineuse. Les statistiques restent enregistrées sur cet appareil.",
                   "The cloud backup is too large. Statistics remain saved on this device.");
    if (state == "error")
        return txt("Sauvegarde cloud indisponible. Données conservées sur cet appareil.",
                   "Cloud backup unavailable. Data is preserved on this device.");
    return txt("Enregistrées sur cet appareil.", "Saved on this device.");
}

}  // namespace velkstra::game::statistics_view
