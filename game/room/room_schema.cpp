/*
 * Checks room messages in two stages and hands back either a rebuilt copy or nothing. Raw bytes go
 * through `parse`, which limits size and nesting before it decodes the JSON; the result goes to
 * `message`, which looks up its type in a table and lets that type's rule copy the accepted fields
 * into a fresh record. `valid` is a second, stricter pass for "room" and "begin": it checks the
 * options first, since the seat count and round count found there set the limits for the player
 * list and the match state. The functions keep no state between calls.
 */
#include "game/room/room_schema.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <unordered_set>

#include "engine/core/utf8.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game::room_schema {

namespace {

using records::field;
bool has(const Record& record, std::string_view key) { return record.is_object() && record.contains(key); }

// The common numeric reader: the range and set checks below go through it, so NaN and infinities
// fail before a comparison is made.
std::optional<double> finite(const Record& value) {
    if (!value.is_number()) return std::nullopt;  // booleans and texts are not numbers
    const double v = value.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool control(char32_t c) { return c < 32 || c == 127; }

// Compares as doubles, so 60 and 60.0 both match an allowed 60, while the text "60" does not.
bool one_of(const Record& value, std::initializer_list<double> allowed) {
    const auto v = finite(value);
    if (!v) return false;
    for (double a : allowed)
        if (*v == a) return true;
    return false;
}

bool text_of(const Record& value, std::initializer_list<std::string_view> allowed) {
    if (!value.is_string()) return false;
    const auto& t = value.get_ref<const std::string&>();
    for (auto a : allowed)
        if (t == a) return true;
    return false;
}

// For optional texts: a missing key passes, but a key that is present must hold text, so an
// explicit null is refused.
bool absent_or_text(const Record& r, std::string_view key, std::size_t limit) {
    return !has(r, key) || text(field(r, key), limit);
}

// Upper bound shared by the seed, epoch and protocol fields. It is one below the largest signed
// 32-bit integer, so a value that passes fits in 32 bits.
constexpr double MAX_SERIAL = 2147483646.0;

}  // namespace

bool number(const Record& value, double low, double high) {
    const auto v = finite(value);
    return v && *v >= low && *v <= high;
}

// Judges the value and not the JSON type: 3 and 3.0 pass, 3.5 fails. Callers therefore read an
// accepted field with get<double>() and cast it afterwards.
bool integer(const Record& value, double low, double high) {
    const auto v = finite(value);
    return v && std::trunc(*v) == *v && *v >= low && *v <= high;
}

// `limit` counts code points, not bytes. With `empty` false, both a zero-length text and one made
// only of spaces are refused, because `blank` starts true and only a character other than a space
// clears it.
bool text(const Record& value, std::size_t limit, bool empty) {
    if (!value.is_string()) return false;
    const auto& t = value.get_ref<const std::string&>();
    // UTF-8 uses at most four bytes per code point, so for a limit of 18 anything over 72 bytes
    // must be too long.
    if (t.size() > limit * 4) return false;  // cheap bound before decoding
    const auto points = utf8::decode(t);
    if (points.size() > limit) return false;
    bool blank = true;
    for (const auto& p : points) {
        // U+FFFD is the replacement character for undecodable bytes; refusing it also refuses a
        // text that contains that character itself.
        if (control(p.value) || p.value == 0xFFFD) return false;
        if (p.value != ' ') blank = false;
    }
    return empty || !blank;
}

// Exactly 32 lower-case hexadecimal digits. Upper case is refused, so one id has a single spelling
// and ids can be compared as plain strings.
bool token(const Record& value) {
    if (!value.is_string()) return false;
    const auto& t = value.get_ref<const std::string&>();
    if (t.size() != 32) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Checks the fields common to the three modes first, then the ones whose type or range depends on
// the mode. Other functions here read "participants" and "rounds" without a new check once this
// has returned true.
bool options(const Record& value) {
    if (!value.is_object()) return false;
    // A missing mode counts as "king"; `valid` applies the same default and has to stay in step.
    // The local copy must outlive `m`, which refers to the string inside it.
    const Record mode = has(value, "mode") ? field(value, "mode") : Record("king");
    if (!text_of(mode, {"king", "coliseum", "fugitif"})) return false;
    const auto& m = mode.get_ref<const std::string&>();
    if (!integer(field(value, "participants"), 1, MAX_PLAYERS)) return false;
    if (!integer(field(value, "difficulty"), 0, 2)) return false;
    // The set is narrower than the range: 4 lies within 1 to 5 but is refused.
    if (!integer(field(value, "rounds"), 1, 5) || !one_of(field(value, "rounds"), {1, 2, 3, 5})) return false;
    if (has(value, "seed") && !integer(field(value, "seed"), 0, MAX_SERIAL)) return false;
    const double participants = field(value, "participants").get<double>();
    // The track is a number from 0 to 5 here and in the last case, but a name in "coliseum", so a
    // track that suits one mode can fail in another.
    if (m == "king") {
        return integer(field(value, "track"), 0, 5) && one_of(field(value, "duration"), {60, 90});
    }
    if (m == "coliseum") {
        return participants >= 2 &&
               text_of(field(value, "track"), {"earth", "glacier", "dune", "promontoire"}) &&
               one_of(field(value, "duration"), {90}) && one_of(field(value, "count"), {6, 8, 10, 12, 15});
    }
    // Only "fugitif" is left, since the mode was limited to three names above. It needs exactly
    // two participants, neither fewer nor more.
    return participants == 2 && integer(field(value, "track"), 0, 5) && one_of(field(value, "duration"), {120}) &&
           one_of(field(value, "bots"), {4, 6});
}

// Checks one seat on its own. Rules that involve the other seats or the mode, such as unique ids,
// are left to `valid`.
bool player(const Record& value) {
    if (!value.is_object()) return false;
    if (!token(field(value, "pid"))) return false;
    if (!text(field(value, "name"), 18, false)) return false;
    if (!integer(field(value, "vehicle"), 0, 13)) return false;
    if (!integer(field(value, "feel"), 0, 2)) return false;
    if (!field(value, "ready").is_boolean() || !field(value, "connected").is_boolean()) return false;
    // The key may be missing or hold the boolean false. A true is refused, and so is the number 0,
    // because JSON values of different types do not compare equal.
    if (has(value, "bot") && field(value, "bot") != Record(false)) return false;
    if (!text(field(value, "paint"), 64, false)) return false;
    for (auto key : {"livery", "sticker", "avatar", "badge"})
        if (!absent_or_text(value, key, 64)) return false;
    if (has(value, "marking") && !text_of(field(value, "marking"), {"none", "number", "sticker"})) return false;
    if (has(value, "number") && !integer(field(value, "number"), 1, 99)) return false;
    if (has(value, "level") && !integer(field(value, "level"), 0, 1666667)) return false;
    return true;
}

// A list of distinct seat numbers in any order, possibly empty. With count 3, [2, 0] passes, [0,
// 0] fails as a duplicate and [3] fails as out of range.
bool indexes(const Record& value, int count) {
    // A negative count is raised to 0 before the cast; otherwise it would wrap to a huge unsigned
    // size and let a list of any length through.
    if (!value.is_array() || value.size() > static_cast<std::size_t>(std::max(count, 0))) return false;
    std::array<bool, 64> seen{};
    for (const auto& e : value) {
        if (!integer(e, 0, count - 1)) return false;
        const auto i = static_cast<std::size_t>(e.get<double>());
        // The bound test must come before the lookup, because `count` is the caller's and may
        // exceed the 64 slots of `seen`.
        if (i >= seen.size() || seen[i]) return false;
        seen[i] = true;
    }
    return true;
}

// The score of one seat for one round. Each amount is bounded on its own, and the telemetry and
// bonus lists are limited in size before they are walked.
bool score(const Record& value) {
    if (!value.is_object()) return false;
    for (auto key : {"hold", "bonus", "earned", "total"})
        if (!number(field(value, key), 0, 1'000'000)) return false;
    if (!integer(field(value, "victory"), 0, 20)) return false;
    const Record& telemetry = field(value, "telemetry");
    if (!telemetry.is_object() || telemetry.size() > 32) return false;
    for (const auto& [key, entry] : telemetry.items()) {
        // Telemetry names are left open, but a value can only be null, a boolean or a bounded
        // number, so no text or nested record gets in this way.
        if (!(entry.is_null() || entry.is_boolean() || number(entry, 0, 10'000'000))) return false;
    }
    const Record& bonuses = field(value, "bonuses");
    if (!bonuses.is_array() || bonuses.size() > 64) return false;
    for (const auto& b : bonuses) {
        if (!b.is_object() || !text(field(b, "kind"), 64)) return false;
        if (has(b, "metric") && !text(field(b, "metric"), 64)) return false;
        if (!number(field(b, "points"), 0, 1'000'000)) return false;
        if (has(b, "shared") && !field(b, "shared").is_boolean()) return false;
    }
    return true;
}

// One score per seat, so the length must equal `count`. `allow_empty` admits an empty list as
// well, which `match_state` uses for "last_round" but not for the rounds in "history".
bool scores(const Record& value, int count, bool allow_empty) {
    if (!value.is_array()) return false;
    if (value.empty() && allow_empty) return true;
    if (value.size() != static_cast<std::size_t>(count)) return false;
    for (const auto& s : value)
        if (!score(s)) return false;
    return true;
}

// Measures a match against the room's options. With 4 participants and 3 rounds, seat numbers run
// from 0 to 3, round numbers from 1 to 3, and the per-seat lists must hold exactly 4 entries.
bool match_state(const Record& value, const Record& settings) {
    if (!value.is_object()) return false;
    const Record& participants = field(settings, "participants");
    const Record& rounds_value = field(settings, "rounds");
    // Checked again here although `valid` has already done so, because this function can be called
    // directly and the casts below need whole numbers in range.
    if (!integer(participants, 1, MAX_PLAYERS) || !integer(rounds_value, 1, 5)) return false;
    const int count = static_cast<int>(participants.get<double>());
    const int rounds = static_cast<int>(rounds_value.get<double>());
    if (!text_of(field(value, "phase"), {"idle", "countdown", "racing", "finished"})) return false;
    if (!integer(field(value, "round_number"), 1, rounds)) return false;
    // Using the same value for both ends of the range turns the check into equality: the target
    // must be the number of rounds in the options.
    if (!integer(field(value, "target_wins"), rounds, rounds)) return false;
    // -1 is accepted beside the seat numbers here and for "champion"; the lists checked by
    // `indexes` do not accept it.
    if (!integer(field(value, "round_winner"), -1, count - 1)) return false;
    if (!integer(field(value, "champion"), -1, count - 1)) return false;
    if (!indexes(field(value, "round_winners"), count) || !indexes(field(value, "champions"), count)) return false;
    const Record& totals = field(value, "scores");
    if (!totals.is_array() || totals.size() != static_cast<std::size_t>(count)) return false;
    for (const auto& s : totals)
        if (!number(s, 0, 1'000'000)) return false;
    const Record& victories = field(value, "victories");
    if (!victories.is_array() || victories.size() != static_cast<std::size_t>(count)) return false;
    for (const auto& v : victories)
        if (!integer(v, 0, rounds)) return false;
    if (!scores(field(value, "last_round"), count, true)) return false;
    const Record& history = field(value, "history");
    // No more entries than rounds, so a match over 3 rounds can carry at most 3 records of past
    // rounds.
    if (!history.is_array() || history.size() > static_cast<std::size_t>(rounds)) return false;
    for (const auto& h : history) {
        if (!h.is_object() || !indexes(field(h, "winners"), count) || !scores(field(h, "scores"), count) ||
            !text(field(h, "reason"), 64) || !number(field(h, "seconds"), 0, 18000))
            return false;
    }
    return true;
}

// The order matters: options come before players, and each player is checked before its fields are
// read, since the typed reads below rely on those checks.
bool valid(const Record& message, std::string_view local_pid, std::string_view known_session) {
    if (!message.is_object()) return false;
    const Record& type = field(message, "type");
    if (!text_of(type, {"room", "begin"})) return false;
    const bool begin = type == "begin";
    // The caller's own id must be well formed too; a malformed one makes the whole check fail.
    if (!token(Record(std::string(local_pid)))) return false;
    const Record& settings = field(message, "options");
    if (!options(settings)) return false;
    const Record& players = field(message, "players");
    if (!players.is_array()) return false;
    const std::size_t count = players.size();
    const auto participants = static_cast<std::size_t>(field(settings, "participants").get<double>());
    // A "room" may list a single player, a "begin" needs two. The list may be shorter than
    // "participants" but not longer: with 3 participants, a "begin" passes with 2 or 3 players.
    if (count < (begin ? 2u : 1u) || count > MAX_PLAYERS || count > participants) return false;
    const bool king = !has(settings, "mode") || field(settings, "mode") == "king";
    std::unordered_set<std::string> pids;
    bool local_listed = false;
    for (const auto& p : players) {
        if (!player(p)) return false;
        const auto& pid = field(p, "pid").get_ref<const std::string&>();
        // The insert reports whether the id was new, so a second seat with the same id fails the
        // message.
        if (!pids.insert(pid).second) return false;
        // `player` accepts vehicles 0 to 13 in general; number 10 is refused only in the "king"
        // mode.
        if (king && field(p, "vehicle").get<double>() == 10) return false;
        if (pid == local_pid) local_listed = true;
    }
    // A message that leaves out the local player is refused, even when its list is otherwise well
    // formed.
    if (!local_listed) return false;
    if (!begin) return true;
    const Record& session = field(message, "session");
    if (!token(session)) return false;
    // An empty `known_session` skips the comparison, so any well-formed session is accepted;
    // otherwise the two must be identical.
    if (!known_session.empty() && session.get_ref<const std::string&>() != known_session) return false;
    if (!integer(field(message, "epoch"), 1, MAX_SERIAL)) return false;
    // The other two modes carry a series id in place of a match state, and their epoch cannot
    // exceed the round count: with 3 rounds, epoch 4 fails. In "king" the epoch has no such limit.
    if (!king) {
        return token(field(message, "series")) &&
               field(message, "epoch").get<double>() <= field(settings, "rounds").get<double>();
    }
    return match_state(field(message, "match"), settings);
}

// ---- the wire gate ----

std::string clean_text(std::string_view value, std::size_t limit) {
    std::string out;
    std::size_t kept = 0;
    // Removed control characters do not use up the limit: with limit 3, the letters a, b, c, d
    // with a newline after the a become "abc".
    for (const auto& p : utf8::decode(value)) {
        if (kept >= limit) break;
        if (control(p.value)) continue;
        // Other characters are copied as their original bytes, but U+FFFD is encoded afresh, so
        // what stood at that place in the input is not carried over.
        out += p.value == 0xFFFD ? utf8::encode(0xFFFD) : std::string(value.substr(p.offset, p.length));
        ++kept;
    }
    return out;
}

namespace {

// Largest nesting depth of the JSON text, counted outside strings; stops early past `limit`.
int nesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // The escape flag is tested first so that an escaped quote does not end the string,
            // while a quote after an escaped backslash does.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

constexpr std::size_t MAX_LIST = 512;
constexpr std::size_t MAX_KEYS = 96;
constexpr std::size_t MAX_FREE_TEXT = 256;
constexpr std::size_t MAX_REASON = 200;

// A free-form record of another module (snapshots, mode packets, match state) bounded as a
// whole: depth, list and record sizes, finite numbers, short keys; texts cut and cleaned, or,
// when `strict` (records that `valid` checks field by field later), refused when they would
// have to be changed.
bool bounded(const Record& value, int depth, Record& out, bool strict) {
    // Plain values count as a level as well: a list at depth 16 passes when empty, but anything
    // inside it would be at depth 17 and fails.
    if (depth > MAX_DEPTH) return false;
    switch (value.type()) {
    case Record::value_t::null:
    case Record::value_t::boolean:
    case Record::value_t::number_integer:
    case Record::value_t::number_unsigned:
        out = value;
        return true;
    case Record::value_t::number_float:
        if (!std::isfinite(value.get<double>())) return false;
        out = value;
        return true;
    case Record::value_t::string:
        if (strict) {
            if (!text(value, MAX_FREE_TEXT)) return false;
            out = value;
        } else {
            out = clean_text(value.get_ref<const std::string&>(), MAX_FREE_TEXT);
        }
        return true;
    case Record::value_t::array: {
        if (value.size() > MAX_LIST) return false;
        out = Record::array();
        for (const auto& e : value) {
            Record item;
            if (!bounded(e, depth + 1, item, strict)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    case Record::value_t::object: {
        if (value.size() > MAX_KEYS) return false;
        out = Record::object();
        for (const auto& [key, e] : value.items()) {
            // Keys are refused rather than cleaned, even when not strict; cutting or stripping
            // them could turn two different keys into the same one.
            if (!text(Record(key), 64, false)) return false;
            Record item;
            if (!bounded(e, depth + 1, item, strict)) return false;
            out[key] = std::move(item);
        }
        return true;
    }
    // Value kinds that JSON text cannot express, such as binary data, are refused.
    default:
        return false;
    }
}

using Rule = bool (*)(const Record& in, Record& out);

// Stores the number as an integer whichever way it was written, so 3.0 goes on as 3.
bool serial_field(const Record& in, Record& out, std::string_view key) {
    if (!integer(field(in, key), 0, MAX_SERIAL)) return false;
    out[std::string(key)] = static_cast<std::int64_t>(field(in, key).get<double>());
    return true;
}

bool free_field(const Record& in, Record& out, std::string_view key, bool required, bool strict = false) {
    if (!has(in, key)) return !required;
    Record copy;
    // Starts at depth 2 because the message object itself is the first level.
    if (!bounded(field(in, key), 2, copy, strict)) return false;
    out[std::string(key)] = std::move(copy);
    return true;
}

// Like `free_field`, but a value that is present must be an object; a list or null fails even when
// the field is optional.
bool free_object(const Record& in, Record& out, std::string_view key, bool required, bool strict = false) {
    if (!has(in, key)) return !required;
    return field(in, key).is_object() && free_field(in, out, key, required, strict);
}

// Cannot fail: a reason that is missing or not text becomes an empty one, so a bad reason does not
// cost the whole message.
bool reason_field(const Record& in, Record& out) {
    const Record& r = field(in, "reason");
    out["reason"] = r.is_string() ? clean_text(r.get_ref<const std::string&>(), MAX_REASON) : std::string();
    return true;
}

// Checks only that this is a short list of objects. The copy is strict, so `valid` later sees the
// texts exactly as they were sent.
bool players_field(const Record& in, Record& out) {
    const Record& players = field(in, "players");
    if (!players.is_array() || players.size() > MAX_PLAYERS) return false;
    for (const auto& p : players)
        if (!p.is_object()) return false;
    return free_field(in, out, "players", true, true);
}

bool rule_hello(const Record& in, Record& out) {
    if (!integer(field(in, "protocol"), 0, MAX_SERIAL) || !text(field(in, "build"), 128)) return false;
    // The limit of 32 entries is tighter than the general one for records; the entries themselves
    // are bounded and cleaned at the end by `free_object`.
    if (!field(in, "profile").is_object() || field(in, "profile").size() > 32) return false;
    const Record& resume = field(in, "resume");
    // Either empty or a full token here, whereas "welcome" must carry a token.
    if (!(resume == "" || token(resume))) return false;
    if (has(in, "key") && !text(field(in, "key"), 64)) return false;
    out["protocol"] = static_cast<std::int64_t>(field(in, "protocol").get<double>());
    out["build"] = field(in, "build");
    out["resume"] = resume;
    if (has(in, "key")) out["key"] = field(in, "key");
    return free_object(in, out, "profile", true);
}
bool rule_welcome(const Record& in, Record& out) {
    if (!text(field(in, "build"), 128) || !token(field(in, "pid")) || !token(field(in, "resume"))) return false;
    for (auto key : {"build", "pid", "resume"}) out[key] = field(in, key);
    return true;
}
bool rule_reject(const Record& in, Record& out) {
    const Record& code = field(in, "code");
    out["code"] = code.is_string() ? clean_text(code.get_ref<const std::string&>(), 64) : std::string();
    return reason_field(in, out);
}
bool rule_room(const Record& in, Record& out) {
    return players_field(in, out) && free_object(in, out, "options", true, true);
}
bool rule_ready(const Record& in, Record& out) {
    if (!field(in, "value").is_boolean()) return false;
    out["value"] = field(in, "value");
    return true;
}
// Accepts the message but copies nothing, so only the type goes on and any extra fields are
// dropped.
bool rule_empty(const Record&, Record&) { return true; }
// Looser than `valid`: the session may be any short text, and "series" and "match" are optional,
// because which of them is needed depends on the mode.
bool rule_begin(const Record& in, Record& out) {
    if (!text(field(in, "session"), 64) || !serial_field(in, out, "epoch")) return false;
    out["session"] = field(in, "session");
    if (has(in, "series")) {
        if (!text(field(in, "series"), 64)) return false;
        out["series"] = field(in, "series");
    }
    return players_field(in, out) && free_object(in, out, "options", true, true) &&
           free_object(in, out, "match", false, true);
}
bool rule_epoch(const Record& in, Record& out) { return serial_field(in, out, "epoch"); }
bool rule_go(const Record& in, Record& out) {
    if (!field(in, "paused").is_boolean()) return false;
    out["paused"] = field(in, "paused");
    return serial_field(in, out, "epoch");
}
bool rule_input(const Record& in, Record& out) {
    // Rewritten from the packet it reads: only the checked fields go on.
    const std::optional<InputPacket> packet = InputPacket::valid(in);
    if (!packet) return false;
    out["seq"] = packet->seq;
    out["input"] = packet->input.to_record();
    return !has(in, "epoch") || serial_field(in, out, "epoch");
}
bool rule_pause(const Record& in, Record& out) {
    // The host's order carries epoch and value; a guest's request carries neither.
    if (has(in, "epoch") && !serial_field(in, out, "epoch")) return false;
    if (has(in, "value")) {
        if (!field(in, "value").is_boolean()) return false;
        out["value"] = field(in, "value");
    }
    return true;
}
// Fractions and negative values are allowed, and the stamp goes on unchanged.
bool rule_stamp(const Record& in, Record& out) {
    if (!number(field(in, "stamp"), -1e12, 1e12)) return false;
    out["stamp"] = field(in, "stamp");
    return true;
}
bool rule_result(const Record& in, Record& out) {
    if (!serial_field(in, out, "epoch") || !text(field(in, "id"), 80)) return false;
    out["id"] = field(in, "id");
    const Record& names = field(in, "names");
    if (!names.is_array() || names.size() > MAX_PLAYERS) return false;
    Record cleaned = Record::array();
    // An entry that is not text becomes an empty name instead of being skipped, so the names after
    // it keep their positions.
    for (const auto& n : names) cleaned.push_back(n.is_string() ? clean_text(n.get_ref<const std::string&>(), 18) : "");
    out["names"] = std::move(cleaned);
    return free_object(in, out, "match", true) && free_field(in, out, "snapshot", false);
}
bool rule_free(const Record& in, Record& out) {
    // Snapshot and auxiliary records: every field bounded, their own module checks the shapes.
    for (const auto& [key, value] : in.items()) {
        // `message` has already written the type, so it is not copied again.
        if (key == "type") continue;
        if (!free_field(in, out, key, true)) return false;
    }
    // The count includes "type", which leaves room for 95 other fields.
    return in.size() <= MAX_KEYS;
}
bool rule_mode_packet(const Record& in, Record& out) {
    if (!serial_field(in, out, "epoch") || !free_object(in, out, "packet", true)) return false;
    // A mode round's input packet is checked here as the round checks it.
    const Record& packet = field(in, "packet");
    return !(packet.value("type", "") == "input" && !InputPacket::valid(packet));
}

// The Fugitif duel's messages: a ruleset name always, the match id when given, every other field
// bounded as a free record (the duel checks its own fields before use); its input packet also
// checked as the duel checks it.
bool rule_fugitif(const Record& in, Record& out) {
    if (!text(field(in, "ruleset"), 64, false)) return false;
    if (has(in, "match") && !text(field(in, "match"), 64)) return false;
    // Copies "ruleset" and "match" along with the rest, which is why the checks above write
    // nothing to `out`.
    return rule_free(in, out);
}
// Unlike `rule_input`, this uses the packet check only as a test: the other fields are kept,
// bounded by `rule_free`.
bool rule_fugitif_input(const Record& in, Record& out) { return InputPacket::valid(in) && rule_fugitif(in, out); }

struct TypeRule {
    std::string_view type;
    Rule rule;
};

// The size must match the number of entries. Too small does not compile; too large leaves an entry
// with an empty name and a null rule, which a message with an empty type would match and call.
constexpr std::array<TypeRule, 31> RULES = {{
    {"hello", rule_hello},       {"welcome", rule_welcome},   {"reject", rule_reject},
    {"room", rule_room},         {"ready", rule_ready},       {"preparing", rule_empty},
    {"begin", rule_begin},       {"loaded", rule_epoch},      {"go", rule_go},
    {"input", rule_input},       {"snapshot", rule_free},     {"race_aux", rule_free},
    {"pause", rule_pause},       {"ping", rule_stamp},        {"pong", rule_stamp},
    {"heartbeat", rule_empty},   {"result", rule_result},     {"lobby", reason_field},
    {"closed", rule_empty},      {"leave", rule_empty},       {"mode_packet", rule_mode_packet},
    {"wire_capabilities", rule_free},
    {"fugitif_hello", rule_fugitif},     {"fugitif_welcome", rule_fugitif}, {"fugitif_ready", rule_fugitif},
    {"fugitif_begin", rule_fugitif},     {"fugitif_leave", rule_fugitif},
    {"fugitif_input", rule_fugitif_input}, {"fugitif_snapshot", rule_fugitif}, {"fugitif_pause", rule_fugitif},
    {"fugitif_result", rule_fugitif},
}};

}  // namespace

Record parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > MAX_PACKET) return {};
    // Has to run before the JSON parser, so that text nested deeper than the limit never reaches
    // it.
    if (nesting(bytes, MAX_DEPTH) > MAX_DEPTH) return {};
    auto parsed = records::parse_json(bytes, MAX_PACKET);
    if (!parsed || !parsed->is_object() || !field(*parsed, "type").is_string()) return {};
    return std::move(*parsed);
}

Record message(const Record& value) {
    if (!value.is_object()) return {};
    const Record& type = field(value, "type");
    if (!type.is_string()) return {};
    for (const auto& r : RULES) {
        if (type.get_ref<const std::string&>() != r.type) continue;
        // Starting from a new object means a field goes on only if the rule copies it. Success
        // yields at least "type", so callers can tell it from the empty record of a failure.
        Record out = Record::object();
        out["type"] = type;
        if (!r.rule(value, out)) return {};
        return out;
    }
    return {};
}

}  // namespace velkstra::game::room_schema
