/*
 * Describes the online modes and decides whether capabilities, assignments and vehicles fit them.
 * Mode gates look the id up through `definition`, and its null for an unknown id is what makes
 * them answer false. Build, mode and rules tags are compared as exact text, so a changed tag on
 * one side alone closes the gate. `supported` is the base check that the arena and bot gates add
 * their own lists to, while `rules` is the one place that describes the older build.
 */
#include "game/online/modes.hpp"

#include <algorithm>
#include <cmath>

#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game::modes {

namespace {

// Built on the first call and kept for the whole run, so the pointers `definition` hands out stay
// valid. The values are positional, with the most humans before the fewest: a field added to
// `ModeDefinition` needs its value at the same position in every row.
const std::array<ModeDefinition, 3>& table() {
    static const std::array<ModeDefinition, 3> rows{{
        {KING, true, 6, 1, 6, 15, 60, "king-online-v4-forest-glacier-draft", std::nullopt, "king-online-v3-canyon",
         Record::array({0, 1, 2, 3, 4, 5})},
        {COLISEUM, true, 6, 1, 10, 5, static_cast<int>(coliseum_config::MATCH_SECONDS), coliseum_config::RULES_VERSION,
         30, "coliseum-120s-v2-boundary", Record::array({"earth", "glacier", "dune", "promontoire"})},
        {FUGITIF, true, 2, 2, 10, 5, 120, "qz-fugitif-v8-impact", std::nullopt, "qz-fugitif-v7-pedals",
         Record::array({"docks_duel"})},
    }};
    return rows;
}

// A list field of the capabilities record; anything else counts as an empty list.
bool list_holds_text(const Record& record, std::string_view key, std::string_view wanted) {
    const Record list = records::get_list(record, key);
    // The kind is tested before `get_ref`, so an entry that is not text is passed over instead of
    // being read as a string.
    return std::any_of(list.begin(), list.end(),
                       [&](const Record& v) { return v.is_string() && v.get_ref<const std::string&>() == wanted; });
}

}  // namespace

const ModeDefinition* definition(std::string_view mode) {
    for (const ModeDefinition& row : table())
        if (row.id == mode) return &row;
    return nullptr;
}

std::string canonical(std::string_view mode) {
    if (mode == "ramp") return std::string(KING);
    if (mode == "fugitive") return std::string(FUGITIF);
    return std::string(mode);
}

std::string menu_id(std::string_view mode) {
    if (mode == KING) return "ramp";
    if (mode == FUGITIF) return "fugitive";
    return std::string(mode);
}

std::string title(std::string_view mode) {
    if (mode == KING) return "VIVO ZA DOV ORIR";
    if (mode == COLISEUM) return "COLISEUM";
    if (mode == FUGITIF) return "FUGITIF";
    return {};
}

// Any build other than COMPAT_BUILD gets the current rules, an unknown tag included.
Record rules(std::string_view mode, std::string_view build) {
    const ModeDefinition* row = definition(mode);
    if (!row) return Record::object();
    const bool compat = build == COMPAT_BUILD;
    Record out = Record::object();
    out["global_ready"] = row->global_ready;
    out["max_humans"] = row->max_humans;
    out["min_humans"] = row->min_humans;
    out["vehicles"] = row->vehicles;
    out["fill_after_seconds"] = row->fill_after_seconds;
    out["match_seconds"] = row->match_seconds;
    out["rules_version"] = std::string(compat ? row->compat_rules : row->rules_version);
    // A mode without overtime has no such key at all, whereas the older Coliseum below carries it
    // with the value 0.
    if (row->overtime_seconds) out["overtime_seconds"] = *row->overtime_seconds;
    out["tracks"] = row->tracks;
    // Runs last because it overwrites values copied from the row. Fields not named here, such as
    // `vehicles` at 10, stay the same under both builds.
    if (compat && mode == COLISEUM) {
        // The older Coliseum: two minutes on the first two arenas, no overtime.
        out["match_seconds"] = 120;
        out["tracks"] = Record::array({"earth", "glacier"});
        out["overtime_seconds"] = 0;
    }
    return out;
}

// COMPAT_BUILD is not a known build here, although `rules` can describe it.
bool known_build(std::string_view build) { return build == BUILD; }

bool can_search(std::string_view mode) {
    const ModeDefinition* row = definition(mode);
    return row && row->global_ready;
}

// Only the current rules tag passes; `compat_rules` is not consulted. In capabilities, `rules` is
// a record from mode id to tag, unlike the single text in an assignment.
bool supported(const Record& capabilities, std::string_view mode) {
    const ModeDefinition* row = definition(mode);
    if (!row || records::get_text(capabilities, "build") != BUILD) return false;
    if (!list_holds_text(capabilities, "modes", mode)) return false;
    const Record rules_of = records::get_record(capabilities, "rules");
    return records::get_text(rules_of, mode) == row->rules_version;
}

bool accepts(const Record& value, std::string_view expected) {
    if (!can_search(expected)) return false;
    // A value without a mode counts as King: an empty record passes for "king" and fails for
    // "coliseum". A `mode` that is present but not text gets no such default and fails below.
    if (!value.is_object() || !value.contains("mode")) return expected == KING;
    const Record& mode = value["mode"];
    return mode.is_string() && mode.get_ref<const std::string&>() == expected;
}

bool accepts_assignment(const Record& value) {
    return accepts_assignment(value, std::vector<std::string>(ORDER.begin(), ORDER.end()));
}

bool accepts_assignment(const Record& value, const std::vector<std::string>& allowed) {
    if (records::get_text(value, "build") != BUILD) return false;
    const std::string mode = records::get_text(value, "mode");
    const ModeDefinition* row = definition(mode);
    // An absent mode reads as empty text, finds no row and stops here, before `row` is used.
    if (!row || std::find(allowed.begin(), allowed.end(), mode) == allowed.end()) return false;
    return records::get_text(value, "rules") == row->rules_version;
}

bool online_model(int vehicle) {
    const std::vector<int>& models = vehicle_catalog::online_models();
    return std::find(models.begin(), models.end(), vehicle) != models.end();
}

bool supports_vehicle(const Record& capabilities, int vehicle) {
    // The catalogue is asked first, so a vehicle barred from online play stays barred even when
    // the capabilities list it.
    if (!online_model(vehicle)) return false;
    const Record list = records::get_list(capabilities, "vehicles");
    return std::any_of(list.begin(), list.end(), [&](const Record& v) {
        const auto number = records::as_number(v);
        return number && *number == static_cast<double>(vehicle);
    });
}

// Only arenas with a requirement of their own are gated. Every other pair ends in true without a
// look at the capabilities, so true does not mean that the mode itself is supported.
bool supports_arena(const Record& capabilities, std::string_view mode, const Record& track) {
    const bool text = track.is_string();
    if (mode == COLISEUM && text && track.get_ref<const std::string&>() == "dune")
        return supported(capabilities, COLISEUM) && list_holds_text(capabilities, "dune_modes", COLISEUM);
    if (mode == KING || mode == FUGITIF) {
        const auto number = records::as_number(track);
        // The index is truncated before the comparison, so 3.0 and 3.5 both count as track 3.
        if (number && std::trunc(*number) == 3.0)
            return supported(capabilities, mode) && list_holds_text(capabilities, "selene_v3_modes", mode);
    }
    // Depends on the position in FEATURES: entry 0 must stay "coliseum_promontoire_v1", or this
    // gate would ask for another feature.
    if (mode == COLISEUM && text && track.get_ref<const std::string&>() == "promontoire")
        return supported(capabilities, COLISEUM) && list_holds_text(capabilities, "features", FEATURES[0]);
    return true;
}

// Difficulty is granted per mode: being listed in `bot_modes` is not enough if the mode fails
// `supported`.
bool supports_bot_difficulty(const Record& capabilities, std::string_view mode) {
    return supported(capabilities, mode) && list_holds_text(capabilities, "bot_modes", mode);
}

}  // namespace velkstra::game::modes
