/*
 * Builds a pilot's public card from loose, hand-editable records and holds the cards of one match.
 * `capture` checks the id, loads the pilot file and the ledger, and hands both to `from_configs`,
 * which assembles a raw card and passes it through `clean_public`. `freeze` cleans each source
 * again through `with_cosmetics` and stores the seats; `freeze_public` does the same for cards
 * with no local profile behind them. `match_id` and `seats` are written together as the last step
 * of either call, and a non-empty `match_id` is what marks the session frozen. `prepare_result`
 * then reads both to tie a finished match to one seat.
 */
#include "game/progression/pilot_session.hpp"

#include <algorithm>
#include <cmath>

#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/core/badge_ids.hpp"
#include "game/core/pilot_id.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game {
namespace profile_reader {
namespace {

// Decodes one UTF-8 code point at `i`; an invalid byte reads as U+FFFD and advances by one.
char32_t next(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx
    // is 4. A continuation byte or any other pattern gives 0, which is handled as invalid.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // The length test also catches a sequence cut off by the end of the string, so the loop below
    // never reads past it.
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte. For C3 A9, n is 2, C3 & 1F is 3, and (3
    // << 6) | 29 gives E9, the letter é.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + k]);
        // A missing continuation byte consumes the lead byte alone, so the byte that broke the
        // sequence is decoded afresh: C3 41 reads as U+FFFD, then "A".
        if ((cb >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += n;
    return c;
}

void put(std::u32string& out, char32_t c) { out.push_back(c); }

// Inverse of `next`, branching at UTF-8's range limits. The U+FFFD that stands for a bad byte goes
// out as EF BF BD, so a name with invalid bytes comes out with visible replacement marks.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out.push_back(char(c));
        else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000) out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return out;
}

}  // namespace

std::string clean_name(const Record& value, std::string_view fallback) {
    if (!value.is_string()) return std::string(fallback);
    const std::string& s = value.get_ref<const std::string&>();
    // Filtering, trimming and cutting work on code points rather than bytes, so the limit of 18
    // counts an accented letter as one and cannot split a multi-byte sequence.
    std::u32string kept;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = next(s, i);
        if (c < 32 || c == 127 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) continue;
        put(kept, c);
    }
    std::size_t a = 0, b = kept.size();
    while (a < b && kept[a] == U' ') ++a;
    while (b > a && kept[b - 1] == U' ') --b;
    // For a name of spaces alone, `a` has reached `b`, the slice is empty and the fallback is
    // returned.
    kept = kept.substr(a, std::min<std::size_t>(b - a, 18));
    return kept.empty() ? std::string(fallback) : utf8(kept);
}

Record defaults() {
    return Record{{"name", "Pilote"}, {"avatar", "helmet"}, {"paint", "orange"}, {"number", 1}, {"livery", "plain"},
                  {"sticker", "none"}, {"marking", "number"}, {"level", 0}, {"badge", ""}};
}

// Slot 0 gives "P1", number 1, orange; slot 1 gives "P2", number 2, blue. The empty profile id is
// what later makes `local_binding` treat the seat as having nobody to credit.
Record guest(int slot) {
    Record card = defaults();
    card["name"] = "P" + std::to_string(slot + 1);
    card["number"] = slot + 1;
    card["paint"] = slot == 0 ? "orange" : "blue";
    return Record{{"profile_id", ""}, {"public", card}, {"progression", {{"xp", {{"total", 0}}}}}, {"read_status", "guest"}};
}

namespace {

// The fallback covers an absent key or a non-object. A key that is present with a null or a wrong
// type is returned as it stands, so callers still have to clean the value.
Record field(const Record& value, const char* key, const Record& fallback) {
    return value.is_object() && value.contains(key) ? value[key] : fallback;
}

// Membership is decided by the key alone; the value stored under it is not looked at.
bool holds(const Record& progression, const char* map, const std::string& id) {
    return progression.is_object() && progression.contains(map) && progression[map].is_object() && progression[map].contains(id);
}

// The badge when it is one a pilot can hold (the career and weekly catalogue's, or a public card's
// known id), else "".
std::string known_badge(const Record& value) {
    if (!value.is_string()) return "";
    const std::string& id = value.get_ref<const std::string&>();
    // `badge_ids::clean` serves here as a yes/no test and the text returned is the original id.
    // Ids it does not accept are then searched for in the achievement catalogue.
    if (!badge_ids::clean(value).empty()) return id;
    for (const Record& definition : achievements::catalog())
        if (definition.is_object() && definition.value("id", Record()) == value) return id;
    return "";
}

// `owned` null: no ownership test (cards that another device already cleaned against its own
// ledger); the ids are still reduced to known ones.
Record clean_card(const Record& value, const std::function<bool(std::string_view, const std::string&)>& owned) {
    // Starting from the defaults and filling named keys keeps unknown keys of `value` out of the
    // card.
    Record card = defaults();
    card["name"] = clean_name(field(value, "name", Record("Pilote")));
    std::string paint = car_paint::clean(field(value, "paint", Record("orange")));
    // Ownership is asked about the cleaned id, not the raw one, and an unowned paint drops to
    // orange.
    if (owned && !owned("paint", paint)) paint = "orange";
    card["paint"] = paint;
    card["number"] = car_number::clean(field(value, "number", Record(1)), 1);
    for (const char* kind : {"avatar", "livery", "sticker"}) {
        std::string id = store_access::clean(kind, field(value, kind, defaults()[kind]));
        if (owned && !owned(kind, id)) id = marking::default_of(kind);
        card[kind] = id;
    }
    // Must come after the loop: the marking is cleaned against the sticker that survived cleaning
    // and the ownership test, not the one that was asked for.
    card["marking"] = marking::clean(field(value, "marking", Record("")), card["sticker"].get<std::string>());
    const Record level = field(value, "level", Record(0));
    const double l = level.is_number() ? level.get<double>() : 0.0;
    // The finite and range tests come before the cast, since converting an out-of-range double to
    // an integer is undefined. 12.9 becomes 12; 0.5, 2000000 and a non-number become 0.
    card["level"] = std::isfinite(l) && l >= 1 && l <= 1666667 ? static_cast<std::int64_t>(l) : 0;
    card["badge"] = known_badge(field(value, "badge", Record("")));
    return card;
}

}  // namespace

Record clean_public(const Record& value, const Record& progression) {
    Record card = clean_card(value, [&](std::string_view kind, const std::string& id) {
        return store_access::owned(progression, kind, id);
    });
    const std::string badge = card["badge"];
    // `clean_card` has shown that the badge exists; this shows that the pilot has it, either
    // unlocked or retained. A real badge found in neither map is blanked.
    if (!badge.empty() && !holds(progression, "unlocked", badge) && !holds(progression, "retained_badges", badge))
        card["badge"] = "";
    return card;
}

Record from_configs(std::string_view id, const ConfigFile& config, const Record& ledger_in) {
    // Works on a copy, so the repairs below do not reach the caller's ledger.
    Record ledger = ledger_in.is_object() ? ledger_in : Record::object();
    if (!ledger.contains("unlocked") || !ledger["unlocked"].is_object()) ledger["unlocked"] = Record::object();
    const Record xp_value = ledger.contains("xp") && ledger["xp"].is_object() ? ledger["xp"].value("total", Record(0)) : Record(0);
    // The finite test has to precede the clamp, because a NaN would pass through `std::clamp`
    // unchanged and then reach the integer cast.
    const double total = xp_value.is_number() && std::isfinite(xp_value.get<double>()) ? xp_value.get<double>() : 0.0;
    // A total of -5 becomes 0 and 2e9 becomes 1000000000, both of which fit the integer type.
    const std::int64_t xp = static_cast<std::int64_t>(std::clamp(total, 0.0, 1e9));
    // Gathers the parts of the ledger that a source carries along; other ledger keys are left out.
    // The maps become empty objects when absent or malformed, so later lookups need no special
    // case.
    Record progression{{"xp", {{"total", xp}}}, {"unlocked", ledger["unlocked"]}};
    for (const char* key : {"retained_cosmetics", "retained_badges", "retained_pack_levels", "seasons"})
        progression[key] = ledger.contains(key) && ledger[key].is_object() ? ledger[key] : Record::object();
    progression["season_legacy_captured"] =
        ledger.contains("season_legacy_captured") && ledger["season_legacy_captured"].is_boolean() && ledger["season_legacy_captured"].get<bool>();

    // `raw` is still unchecked at this point: values are copied from the file as found, and
    // `clean_public` at the end decides what stays.
    Record raw = defaults();
    raw["name"] = config.get_value("driver", "name", Record("Pilote"));
    raw["avatar"] = config.get_value("identity", "avatar", Record("helmet"));
    raw["badge"] = config.get_value("identity", "badge", Record(""));
    // The cleaning below drops a level above the public maximum; the top of the XP scale shows it.
    raw["level"] = std::min<std::int64_t>(experience::progress(xp).level, 1666667);
    for (const char* key : {"paint", "number", "livery", "sticker", "marking"}) {
        // An unset marking is passed on as "" instead of the default "number", so `marking::clean`
        // can tell that none was chosen and has the sticker at hand.
        const Record fallback = std::string_view(key) == "marking" ? Record("") : defaults()[key];
        // The choice of section is made per key. A pilot who set only a paint in the cosmetics
        // section still gets number, livery, sticker and marking from [driver].
        raw[key] = config.has_section_key(COSMETICS_SECTION, key) ? config.get_value(COSMETICS_SECTION, key)
                                                                  : config.get_value("driver", key, fallback);
    }
    return Record{{"profile_id", std::string(id)}, {"public", clean_public(raw, progression)}, {"progression", progression},
                  {"read_status", "local"}};
}

namespace {

// The pilot's ledger, migrated in memory: the reader never writes a pilot's files.
Record read_ledger(const std::string& pilot) {
    const Record stored =
        profiles::load_config(achievements::path(pilot), achievements::LEDGER_MAX_BYTES).config.get_value("progress", "data", Record::object());
    Record ledger = stored.is_object() ? stored : Record::object();
    // Repaired before the two migration calls, so they receive a ledger whose `unlocked` is an
    // object.
    if (!ledger.contains("unlocked") || !ledger["unlocked"].is_object()) ledger["unlocked"] = Record::object();
    experience::migrate(ledger);
    shared_writer::prepare_season_legacy(ledger);
    return ledger;
}

}  // namespace

Record capture(std::string_view id) {
    const std::string pilot = id.empty() ? profiles::active() : std::string(id);
    // The id is tested before `profile_path` turns it into a file path. With no active pilot,
    // `pilot` is still empty here and the result is a guest.
    if (pilot.empty() || !pilot_id::names_pilot(pilot) || !profiles::listed(pilot)) return guest(0);
    const profiles::LoadedConfig file = profiles::load_config(profiles::profile_path(pilot));
    return from_configs(pilot, file.config, read_ledger(pilot));
}

std::vector<Record> available() {
    std::vector<Record> out;
    // Without the name filter, `capture` would answer a refused id with a guest card, which would
    // then appear in the list as if it were a pilot.
    for (const std::string& id : profiles::ids())
        if (pilot_id::names_pilot(id)) out.push_back(capture(id));
    return out;
}

// The selection is written over the card first and cleaned afterwards. Choosing an unowned paint
// on a blue card therefore gives orange, the default, and not blue again.
Record with_cosmetics(const Record& source, const Record& selection) {
    Record out = source.is_object() ? source : Record::object();
    Record card = out.contains("public") && out["public"].is_object() ? out["public"] : defaults();
    for (const char* key : {"paint", "number", "livery", "sticker", "marking"})
        if (selection.is_object() && selection.contains(key)) card[key] = selection[key];
    const Record progression = out.contains("progression") && out["progression"].is_object() ? out["progression"] : Record::object();
    out["public"] = clean_public(card, progression);
    return out;
}

// An empty id yields {} here, unlike `capture`, where it stands for the active pilot.
Record progression_ledger(std::string_view id) {
    const std::string pilot(id);
    if (pilot.empty() || !pilot_id::names_pilot(pilot) || !profiles::listed(pilot)) return Record::object();
    return read_ledger(pilot);
}

}  // namespace profile_reader

Status PilotSession::freeze(std::string_view match, const Record& sources) {
    if (frozen()) return Status::AlreadyExists;
    if (match.empty() || !sources.is_array() || sources.empty() || sources.size() > 2) return Status::InvalidParameter;
    // Seats are built aside and assigned after the last source has passed, so an error on the
    // second source leaves no half-filled session.
    Record made = Record::array();
    std::vector<std::string> seen;
    for (const auto& source : sources) {
        if (!source.is_object()) return Status::InvalidData;
        const std::string id = records::get_text(source, "profile_id");
        if (!id.empty()) {
            // Only non-empty ids enter `seen`, so two guests may share a match while the same
            // local pilot cannot take both seats.
            if (!pilot_id::names_pilot(id) || std::find(seen.begin(), seen.end(), id) != seen.end()) return Status::InvalidData;
            seen.push_back(id);
        }
        // The empty selection changes nothing and is there to reuse the cleaning. The seat keeps
        // the id and the card; the progression used for the check is not stored.
        const Record card = profile_reader::with_cosmetics(source, Record::object())["public"];
        made.push_back(Record{{"profile_id", id}, {"public", card}});
    }
    match_id = std::string(match);
    seats = made;
    return Status::Ok;
}

Status PilotSession::freeze_public(std::string_view match, const Record& public_pilots,
                                   const std::function<Record(const Record&)>& clean) {
    if (frozen() || match.empty() || !public_pilots.is_array() || public_pilots.size() != 2) return Status::InvalidParameter;
    Record made = Record::array();
    for (const auto& entry : public_pilots) {
        if (!entry.is_object()) return Status::InvalidData;
        // With no progression to consult, the fallback cleaning skips ownership and still reduces
        // ids to known ones. The empty profile id makes `prepare_result` refuse these seats as
        // "guest".
        made.push_back(Record{{"profile_id", ""}, {"public", clean ? clean(entry) : profile_reader::clean_card(entry, {})}});
    }
    match_id = std::string(match);
    seats = made;
    return Status::Ok;
}

// Outside the frozen seats, including before any freeze, the caller gets a guest card for that
// slot rather than an error.
Record PilotSession::public_pilot(int slot) const {
    if (slot >= 0 && slot < static_cast<int>(seats.size())) return seats[static_cast<std::size_t>(slot)]["public"];
    return profile_reader::guest(slot)["public"];
}

// Carries slot and card but leaves out the profile ids kept in the seats.
Record PilotSession::public_roster() const {
    Record out = Record::array();
    for (std::size_t i = 0; i < seats.size(); ++i) out.push_back(Record{{"slot", int(i)}, {"pilot", seats[i]["public"]}});
    return out;
}

// An empty record covers both a slot out of range and a guest, and `prepare_result` reports either
// one as "guest".
Record PilotSession::local_binding(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(seats.size())) return Record::object();
    const std::string id = records::get_text(seats[static_cast<std::size_t>(slot)], "profile_id");
    if (id.empty()) return Record::object();
    return Record{{"profile_id", id}, {"slot", slot}, {"match_id", match_id}};
}

Record PilotSession::prepare_result(const Record& result, int slot, std::string_view mode, std::string_view ruleset,
                                    bool allow_interrupted) const {
    auto refuse = [](const char* reason) { return Record{{"ok", false}, {"reason", reason}}; };
    const Record binding = local_binding(slot);
    if (binding.empty()) return refuse("guest");
    // Id, ruleset and mode must all agree, so a result left over from another match cannot be
    // credited to this seat.
    if (!result.is_object() || records::get_text(result, "id") != match_id ||
        records::get_text(result, "ruleset") != ruleset || records::get_text(result, "mode") != mode)
        return refuse("wrong_match");
    const std::string status = records::get_text(result, "status");
    if (status != "finished" && !(allow_interrupted && status == "interrupted")) return refuse("interrupted");
    if (!result.contains("players") || !result["players"].is_array()) return refuse("invalid_players");
    // Rows are counted instead of stopping at the first match: no row or two rows for the slot
    // both give "invalid_slot". The pointer refers into `result`, which outlives its use in the
    // return.
    const Record* row = nullptr;
    int rows = 0;
    for (const auto& r : result["players"])
        if (r.is_object() && records::as_integer(r.value("slot", Record())) == slot) ++rows, row = &r;
    if (rows != 1) return refuse("invalid_slot");
    const std::string profile = binding["profile_id"];
    // The event id depends on mode, match and profile alone, so preparing the same result twice
    // gives the same id: "fugitive:m42:p7" for match "m42" and profile "p7".
    return Record{{"ok", true},          {"enabled", false}, {"profile_id", profile}, {"slot", slot},
                  {"event_id", std::string(mode) + ":" + match_id + ":" + profile}, {"result", result}, {"player", *row}};
}

}  // namespace velkstra::game
